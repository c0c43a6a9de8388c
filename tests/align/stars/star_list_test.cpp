/*
 * Exercises StarList as a container and StarFitter on single stars. Three builds the list that the
 * StarList tests share: peaks fall from 0.5 to 0.3, so it starts out in sorted order, and
 * positions count from the centre of a frame with halves 50 and 40. That list goes to a table and
 * back, and is copied, sorted, summarised, limited to a sub-field and distorted. The fitter test
 * draws its own pixel planes and needs no list.
 */
#include "align/stars/star_fit.h"
#include "align/stars/star_list.h"
#include "base/array/arry.h"
#include "base/text/new_str.h"
#include "image/geometry/poly_transform.h"
#include "image/geometry/sub_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

StarList Three() {
  std::vector<StarRec> s(3);
  for (int i = 0; i < 3; ++i) {
    s[i].x = 10.0 * i - 10;
    s[i].y = -5.0 * i;
    s[i].peak = 0.5 - 0.1 * i;
    s[i].fwhm = 3;
    s[i].eccentricity = 0.1;
    s[i].sortKey = -s[i].peak;
  }
  StarList l;
  l.SetStars(s, 3, 4);
  l.axis[0].half = 50;
  l.axis[1].half = 40;
  return l;
}

} // namespace

TEST(StarList, TablesRoundTrip) {
  StarList l = Three();
  Arry table;
  l.ToTable(table, 1);
  ASSERT_EQ(table.DimSize(0), 3u);
  ASSERT_EQ(table.DimSize(1), 17u);
  StarList back;
  // FromTable counts planes from 1 and keeps 0 for the average of all, so plane 1 of ToTable is
  // read back as 2.
  EXPECT_EQ(back.FromTable(table, 2), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].x, l[i].x);
    EXPECT_EQ(back[i].y, l[i].y);
    EXPECT_EQ(back[i].peak, l[i].peak);
    EXPECT_EQ(back[i].sortKey, -l[i].peak);
  }
  // All planes averaged: the two empty planes count as zero.
  EXPECT_EQ(back.FromTable(table, 0), 3);
  EXPECT_DOUBLE_EQ(back[0].fwhm, 1.0);
  // One column short of the 17: the table is refused, and the stars read before are gone as well.
  const uint32_t counts[2] = {3, 16};
  EXPECT_EQ(back.FromTable(Arry(ArrDouble, 2, counts), 1), 0);
  EXPECT_EQ(back.Count(), 0);
}

TEST(StarList, CopySortAndStatistics) {
  StarList big = Three(), small;
  big.Allocate(5);
  small = Three();
  // The copy takes over the source's capacity of 4 and does not keep the larger 5.
  big = small;
  EXPECT_EQ(big.Count(), 3);
  EXPECT_EQ(big.Capacity(), 4);
  StarList l = Three();
  // NaN compares false with everything, so a plain < would give the sort no consistent order.
  l[1].sortKey = NAN;
  l.SortByPeak();
  EXPECT_TRUE(std::isnan(l[2].sortKey)); // a key that is no number goes last
  StarList m = Three();
  EXPECT_EQ(m.ComputeStats(true), 3);
  EXPECT_DOUBLE_EQ(m.meanFwhm, 3);
  EXPECT_DOUBLE_EQ(m.drift, 0.5 * 0.1 * 3);
  NewStr text("");
  m.AppendStats(text, false);
  // The drift of 0.15 is printed with one decimal, as 0.2.
  EXPECT_STREQ(text.text, "Stern-Mittel: FWHM=3, Exz.=0.1 (0°), Deform.: 0, Drift: 0.2");
}

TEST(StarList, SubFieldAndDistortion) {
  StarList l = Three(); // absolute x 40, 50, 60; y 40, 35, 30
  SubField f;
  f.axis[0] = {45, 20, 1};
  f.axis[1] = {0, 100, 1};
  // The x range starts at 45 and holds 20 columns, so the stars at 50 and 60 are in and the one at
  // 40 is out.
  EXPECT_EQ(l.SetSubField(&f), 2);
  SubField g;
  ASSERT_TRUE(l.GetSubField(g));
  EXPECT_EQ(g.axis[0].start, 45);
  EXPECT_EQ(g.axis[0].count, 20u);
  int32_t pos = 3;
  ASSERT_NE(l.PrevInSubField(pos), nullptr);
  EXPECT_EQ(pos, 2);
  // The search looks below pos; only star 0 is left there, outside the sub-field, so pos runs down
  // to −1.
  pos = 1;
  EXPECT_EQ(l.PrevInSubField(pos), nullptr);
  EXPECT_EQ(pos, -1);
  EXPECT_EQ(l.SetSubField(nullptr), 3);
  EXPECT_FALSE(l.GetSubField(g));

  PolyTransform t;
  t.order = 1;
  EXPECT_FALSE(l.ApplyDistortion(t));
  t.order = 4;
  t.cx[3] = 0.01; // x' = x + 0.01 x²
  ASSERT_TRUE(l.ApplyDistortion(t));
  EXPECT_DOUBLE_EQ(l[0].x, -10 + 1);
  // The bounds must follow the moved stars: 10 + 0.01 · 100 = 11.
  EXPECT_DOUBLE_EQ(l.maxX, 10 + 1);
  EXPECT_FALSE(l.ApplyDistortionBlock(nullptr));
}

TEST(StarFit, EllipseDirectionAndRejections) {
  // Elongated Gaussians: the long axis along x reads 0 (or π), along y π/2.
  struct Case {
    double sx, sy, angle;
  } cases[] = {{3.0, 1.8, 0.0}, {1.8, 3.0, std::numbers::pi / 2}};
  for (const Case &c : cases) {
    const int W = 31, H = 31;
    std::vector<uint16_t> p(W * H);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const double dx = x - 15.2, dy = y - 14.9;
        p[y * W + x] =
            uint16_t(1000 + 20000 * std::exp(-dx * dx / (c.sx * c.sx) - dy * dy / (c.sy * c.sy)));
      }
    StarFitter f;
    StarRec s;
    ASSERT_TRUE(f.FitStar(s, p.data(), W, H, 15, 15, 21000, 1000, 6, 65535));
    // Relative to pixel (15, 15), both the start point and the middle of the plane: 15.2 − 15 and
    // 14.9 − 15.
    EXPECT_NEAR(s.x, 0.2, 0.05);
    EXPECT_NEAR(s.y, -0.1, 0.05);
    EXPECT_GT(s.eccentricity, 0.4);
    // An axis has no direction, so angles are compared modulo π: 3.1 against 0 differs by only
    // −0.04.
    const double d = std::remainder(s.angle - c.angle, std::numbers::pi);
    EXPECT_NEAR(d, 0, 0.1) << c.sx;
  }
  // Fewer than 9 values inside the plane and below the cut-off.
  std::vector<uint16_t> flat(9 * 9, 5000);
  StarFitter f;
  StarRec s;
  // A cut-off of 100 excludes every value of 5000. The next call lifts the cut-off but passes 0 in
  // place of the 3.
  EXPECT_FALSE(f.FitStar(s, flat.data(), 9, 9, 4, 4, 5000, 1000, 3, 100));
  EXPECT_FALSE(f.FitStar(s, flat.data(), 9, 9, 4, 4, 5000, 1000, 0, 65535));
}
