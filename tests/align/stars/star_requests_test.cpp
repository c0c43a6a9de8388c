#include "align/stars/star_list.h"
#include "align/stars/star_requests.h"
#include "align/stars/synthetic_field.h"
#include "base/array/arry.h"
#include "image/pixels/drgb16.h"
#include "stack/accum/work_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int kW = 160, kH = 120;

double At(const Arry &t, int row, int column) {
  const int32_t index[2] = {row, column};
  return *reinterpret_cast<const double *>(t.ElementPtr(index, 1));
}

// Keeps only the channels of mask (bit 0 red, 1 green, 2 blue); the others become 0.
void KeepChannels(Arry &image, int mask) {
  for (int x = 0; x < static_cast<int>(image.DimSize(0)); ++x)
    for (int y = 0; y < static_cast<int>(image.DimSize(1)); ++y) {
      char *e = synth::PixelAt(image, x, y);
      dRGB16 p = dRGB16::Load(e);
      for (int c = 0; c < 3; ++c)
        if (!(mask & (1 << c)))
          p.w[c] = 0;
      p.Store(e);
    }
}

std::vector<synth::Star> FewStars() {
  return {{40.3, 30.6, 20000, 3.0}, {100.7, 80.2, 30000, 3.5}, {70.1, 55.4, 25000, 3.2}};
}

// The row whose position lies nearest (x, y).
int NearestRow(const Arry &t, double x, double y) {
  int best = -1;
  double d = 1e300;
  for (int r = 0; r < static_cast<int>(t.DimSize(0)); ++r) {
    const double e = std::hypot(At(t, r, 0) - x, At(t, r, 1) - y);
    if (e < d) {
      d = e;
      best = r;
    }
  }
  return best;
}

} // namespace

TEST(FindStarsInImage, PositionsCountRowsFromTheTopUnlessAskedAndCentreOnRequest) {
  const Arry image = synth::Render(kW, kH, FewStars(), {.noise = false});
  struct Case {
    int p1;
    double dx, dy; // expected offsets from the absolute position, rows from the bottom
    bool flip;
  } cases[] = {{2, 0, 0, false}, {0, 0, 0, true}, {3, -kW / 2, -kH / 2, false}};
  for (const Case &c : cases) {
    FindStarsParams p;
    p.p[1] = c.p1;
    Arry table;
    ASSERT_EQ(FindStarsInImage(table, image, p, nullptr, 0), 3) << c.p1;
    for (const synth::Star &s : FewStars()) {
      const double y = c.flip ? (kH - 1) - s.y : s.y + c.dy;
      const int row = NearestRow(table, s.x + c.dx, y);
      ASSERT_GE(row, 0);
      EXPECT_NEAR(At(table, row, 0), s.x + c.dx, 0.05) << c.p1;
      EXPECT_NEAR(At(table, row, 1), y, 0.05) << c.p1;
    }
  }
}

TEST(FindStarsInImage, APlaneWithoutStarsTakesTheReferenceWidthAndScaledPeak) {
  // Stars in green only: green becomes the reference, red and blue are measured at its
  // positions, find nothing, and are completed from green.
  Arry image = synth::Render(kW, kH, FewStars(), {.background = 200, .noise = false});
  KeepChannels(image, 2);
  FindStarsParams p;
  p.p[1] = 2;
  p.p[8] = 0.5;
  Arry table;
  ASSERT_EQ(FindStarsInImage(table, image, p, nullptr, 0), 3);
  for (int r = 0; r < 3; ++r) {
    const double greenPeak = At(table, r, 7), greenFwhm = At(table, r, 8);
    EXPECT_GT(greenPeak, 10000);
    for (int plane : {0, 2}) {
      EXPECT_DOUBLE_EQ(At(table, r, 2 + 5 * plane + 1), greenFwhm) << plane;
      EXPECT_DOUBLE_EQ(At(table, r, 2 + 5 * plane), std::min(65535.0, 0.5 * greenPeak)) << plane;
    }
  }
  // Independent search with association: the red plane finds no stars either.
  p.p[0] = 0x80;
  Arry assoc;
  ASSERT_EQ(FindStarsInImage(assoc, image, p, nullptr, 0), 3);
  EXPECT_DOUBLE_EQ(At(assoc, 0, 8), At(assoc, 0, 3));
}

TEST(FindStarsInImage, NoStarsEmptyTheTableAndAnImageOfOtherRankFails) {
  Arry blank;
  CreateRGB16Image(blank, 40, 30);
  Arry table(ArrDouble, 5);
  EXPECT_EQ(FindStarsInImage(table, blank, FindStarsParams{}, nullptr, 0), 0);
  EXPECT_EQ(table.Data(), nullptr);
  Arry line(ArrDouble, 10);
  EXPECT_EQ(FindStarsInImage(table, line, FindStarsParams{}, nullptr, 0), -1);
}

namespace {

Arry StarTable(const std::vector<std::vector<double>> &rows) {
  const uint32_t counts[2] = {static_cast<uint32_t>(rows.size()), StarList::kTableColumns};
  Arry t(ArrDouble, 2, counts);
  t.SetZero();
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const int32_t index[2] = {static_cast<int32_t>(r), static_cast<int32_t>(c)};
      *reinterpret_cast<double *>(t.ElementPtr(index, 1)) = rows[r][c];
    }
  return t;
}

uint16_t Word(const Arry &image, int x, int y, int c) {
  return dRGB16::Load(synth::PixelAt(image, x, y)).w[c];
}

} // namespace

TEST(PaintStarsInto, FixedWidthCapAndSkippedRows) {
  Arry image;
  CreateRGB16Image(image, 30, 20);
  dRGB16::Make(65000, 0, 0).Store(synth::PixelAt(image, 20, 10));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Rows from the bottom (q1 bit 1); red only; FWHM 3 for every star.
  const Arry table = StarTable({
      {10, 10, 1000, 2},
      {20, 10, 1000, 2},
      {nan, 5, 1000, 2},
      {5, 5, nan, 2},
  });
  PaintStarsParams p;
  p.q[0] = 1;
  p.q[1] = 2;
  p.q[2] = -3;
  ASSERT_TRUE(PaintStarsInto(image, table, p));
  EXPECT_EQ(p.q[0], 2); // the rows without position or peak are not counted
  EXPECT_EQ(Word(image, 10, 10, 0), 1000);
  // exp(-ln 16 r² / F²) of the peak one pixel from the centre.
  EXPECT_EQ(Word(image, 10, 10 + 1, 0), static_cast<uint16_t>(1000 * std::pow(0.5, 4.0 / 9.0)));
  EXPECT_EQ(Word(image, 20, 10, 0), 65535);
  EXPECT_EQ(Word(image, 10, 10, 1), 0);
  EXPECT_EQ(Word(image, 5, 5, 0), 0);
}

TEST(TransformImageByArray, ShiftInTableCoordinatesAndInTheAlignmentsOwn) {
  const std::vector<synth::Star> star = {{40, 30, 30000, 3}};
  const Arry source = synth::Render(80, 60, star, {.background = 0, .noise = false});
  Arry shift(ArrDouble, 4);
  double *s = reinterpret_cast<double *>(shift.Data());
  s[0] = 5;
  s[1] = 3;
  s[2] = 0;
  s[3] = 0;
  // Table coordinates (rows from the top): out(p) = source(p + (5, 3)). The star sits in row 29
  // from the top, so it moves to row 26 from the top, 33 from the bottom.
  Arry out;
  ASSERT_EQ(TransformImageByArray(out, &source, shift, 0), 0);
  EXPECT_EQ(Word(out, 35, 33, 0), Word(source, 40, 30, 0));
  // The alignment's own coordinates count rows from the bottom.
  ASSERT_EQ(TransformImageByArray(out, &source, shift, 1), 0);
  EXPECT_EQ(Word(out, 35, 27, 0), Word(source, 40, 30, 0));
  // Inverted: the other way.
  ASSERT_EQ(TransformImageByArray(out, &source, shift, 2), 0);
  EXPECT_EQ(Word(out, 45, 27, 0), Word(source, 40, 30, 0));
  EXPECT_EQ(TransformImageByArray(out, nullptr, shift, 0), 255);
}

TEST(MatchStarTables, RecoversAShiftAndFailsWithoutStars) {
  const std::vector<synth::Star> stars = synth::RandomStars(30, 400, 300, 5);
  std::vector<std::vector<double>> a, b;
  for (const synth::Star &s : stars) {
    a.push_back({s.x, s.y, s.amplitude, s.fwhm, 0, 0, 0});
    b.push_back({s.x + 12, s.y + 7, s.amplitude, s.fwhm, 0, 0, 0});
  }
  Arry result;
  ASSERT_EQ(MatchStarTables(result, StarTable(a), StarTable(b), 1, 1, 5), 0);
  ASSERT_EQ(result.Count(), 23u);
  const double *m = reinterpret_cast<const double *>(result.Data());
  EXPECT_NEAR(m[1], 12, 1e-6);
  EXPECT_NEAR(m[9], 7, 1e-6);
  EXPECT_EQ(m[21], 30);

  Arry untouched(ArrDouble, 3);
  EXPECT_EQ(MatchStarTables(untouched, Arry(), StarTable(b), 1, 1, 5), -1);
  EXPECT_EQ(untouched.Count(), 3u);
}
