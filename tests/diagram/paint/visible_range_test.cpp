#include "diagram/paint/visible_range.h"

#include "diagram/array_values.h"
#include "diagram/diagram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

Arry Doubles(std::initializer_list<double> v) {
  Arry a;
  double *p = NewDoubles(a, static_cast<uint32_t>(v.size()));
  for (double x : v)
    *p++ = x;
  return a;
}

// A grid of nx x ny values f(i, j), x first (a column of ny values per x).
template <class F> Arry Grid(uint32_t nx, uint32_t ny, F f) {
  const uint32_t counts[2] = {nx, ny};
  Arry a(ArrDouble, 2, counts);
  double *p = reinterpret_cast<double *>(a.Data());
  for (uint32_t i = 0; i < nx; ++i)
    for (uint32_t j = 0; j < ny; ++j)
      *p++ = f(i, j);
  return a;
}

std::vector<double> Values(const Arry &a) {
  DoubleValues v(a);
  std::vector<double> out;
  for (uint32_t i = 0; i < v.Count(); ++i)
    out.push_back(v[i]);
  return out;
}

using V = std::vector<double>;

TEST(ClipAxisArray, InterpolatingAndSpanCuts) {
  struct Case {
    V data;
    double low, high;
    bool span;
    uint32_t start, count;
    double f, g;
    V kept;
  } cases[] = {
      {{0, 1, 2, 3}, 0.5, 2.5, false, 0, 4, 0.5, 0.5, {0.5, 1, 2, 2.5}},
      {{0, 1, 2, 3}, 0.5, 2.5, true, 1, 2, 0, 0, {1, 2}},
      {{0, 1, 2, 3}, 1, 2, false, 1, 2, 0, 0, {1, 2}}, // limits on data points
      {{0, 1, 2, 3}, -1, 5, false, 0, 4, 0, 0, {0, 1, 2, 3}},
      {{3, 2, 1, 0}, 0.5, 2.75, false, 0, 4, 0.75, 0.5, {2.75, 2, 1, 0.5}}, // descending
      {{0, 1, 2, 3}, 0.25, 0.75, false, 0, 2, 0.75, 0.75, {0.25, 0.75}},    // between two points
  };
  for (const Case &c : cases) {
    Arry a;
    double *p = NewDoubles(a, static_cast<uint32_t>(c.data.size()));
    std::copy(c.data.begin(), c.data.end(), p);
    AxisClip clip;
    EXPECT_EQ(ClipAxisArray(a, c.low, c.high, clip, c.span), c.count) << c.low;
    EXPECT_EQ(clip.start, c.start);
    EXPECT_EQ(clip.count, c.count);
    EXPECT_DOUBLE_EQ(clip.f, c.f);
    EXPECT_DOUBLE_EQ(clip.g, c.g);
    EXPECT_EQ(Values(a), c.kept) << c.low << " " << c.high;
  }
  // Nothing inside: 0, in both modes.
  for (bool span : {false, true}) {
    Arry a = Doubles({0, 1, 2});
    AxisClip clip;
    EXPECT_EQ(ClipAxisArray(a, 5, 6, clip, span), 0u);
  }
}

TEST(ClipAxisArray, CompanionsAndGridsTakeTheCutWithInterpolatedEdges) {
  Arry x = Doubles({0, 1, 2, 3});
  AxisClip clip;
  ASSERT_EQ(ClipAxisArray(x, 0.5, 2.5, clip, false), 4u);
  Arry z = Doubles({0, 10, 20, 30});
  Arry shared;
  shared.CopyFrom(z, Arry::CopyShare);
  ApplyAxisClip(shared, clip, true);
  EXPECT_EQ(Values(shared), (V{5, 10, 20, 25}));
  EXPECT_EQ(Values(z), (V{0, 10, 20, 30})); // made unique: the original is untouched

  // A grid cut in X only: every row interpolates its first and last value.
  Arry grid = Grid(4, 2, [](uint32_t i, uint32_t j) { return 10.0 * i + 100.0 * j; });
  AxisClip clips[2] = {clip, AxisClip{0, 2, 1, 0, 0}};
  ApplyGridClip(grid, clips, true);
  EXPECT_EQ(Values(grid), (V{5, 105, 10, 110, 20, 120, 25, 125}));
}

TEST(CurveDataRange, IndicesFollowCutsAndThinning) {
  // A point list of 10 thinned to at most 4: step 3, kept 0, 3, 6, 9.
  Arry x = Doubles({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), y = Doubles({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
       z = Doubles({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  CurveDataRange range;
  range.mode = RangeIndex0;
  range.Build(x, y, z, 4);
  EXPECT_EQ(Values(x), (V{0, 3, 6, 9}));
  EXPECT_EQ(range.clip[0].step, 3u);
  EXPECT_EQ(range.DataIndex(0, 3), 9);
  EXPECT_EQ(range.DataIndex(1, 2), 6);

  CurveDataRange cut;
  cut.mode = 0;
  Arry x2 = Doubles({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), y2 = Doubles({0}), z2 = Doubles({0});
  cut.Build(x2, y2, x2, 4);
  // Without index arrays the clip maps back: i * step + start.
  EXPECT_EQ(cut.mode & RangeCut0, RangeCut0);
  EXPECT_EQ(cut.DataIndex(0, 3), 3 * 3 + 0);

  // A companion channel is gathered through the index array.
  Arry channel = Doubles({0, 10, 20, 30, 40, 50, 60, 70, 80, 90});
  range.ApplyToChannel(0, channel);
  EXPECT_EQ(Values(channel), (V{0, 30, 60, 90}));

  // The hit test's found indices become data indices.
  range.MapFoundIndex(2, 1);
  EXPECT_EQ(range.clip[0].start, 6u);
  EXPECT_EQ(range.clip[0].count, 3u);
}

TEST(CurveDataRange, GridEdgesAndTheItemPass) {
  // X = {0, 1, 2, 3} cut to [0.5, 2.5]; Y = {0, 1, 2} cut to [0, 2] (no interpolation).
  Arry x = Doubles({0, 1, 2, 3}), y = Doubles({0, 1, 2});
  CurveDataRange range;
  range.mode = RangeIndex0 | RangeIndex1;
  ASSERT_EQ(ClipAxisArray(x, 0.5, 2.5, range.clip[0], false), 4u);
  ASSERT_EQ(ClipAxisArray(y, 0, 2, range.clip[1], false), 3u);
  Arry z = Grid(4, 3, [](uint32_t i, uint32_t j) { return 10.0 * i + j; });
  range.Build(x, y, z, 0);
  EXPECT_EQ(Values(z), (V{5, 6, 7, 10, 11, 12, 20, 21, 22, 25, 26, 27}));

  Arry ix, iy, iz;
  ix.CopyFrom(x, 0), iy.CopyFrom(y, 0), iz.CopyFrom(z, 0);
  ASSERT_TRUE(range.CutPartialEdges(ix, iy, iz));
  EXPECT_EQ(Values(ix), (V{1, 2}));
  EXPECT_EQ(Values(iz), (V{10, 11, 12, 20, 21, 22}));
  ASSERT_TRUE(range.DropEdgeCells());
  EXPECT_EQ(range.DataIndex(0, 0), 1);
  EXPECT_EQ(range.DataIndex(0, 1), 2);

  // A visible part of a single column: the item pass has nothing to draw.
  Arry x1 = Doubles({0, 1, 2, 3}), y1 = Doubles({0, 1});
  CurveDataRange one;
  ASSERT_GT(ClipAxisArray(x1, 0.9, 1.1, one.clip[0], false), 0u);
  ASSERT_EQ(ClipAxisArray(y1, 0, 1, one.clip[1], false), 2u);
  Arry z1 = Grid(4, 2, [](uint32_t i, uint32_t) { return double(i); });
  one.Build(x1, y1, z1, 0);
  EXPECT_FALSE(one.CutPartialEdges(x1, y1, z1));
  EXPECT_FALSE(one.DropEdgeCells());
}

TEST(ThinOutPoints, GridStepsKeepTheProductWithinTheLimit) {
  Arry x, y;
  NewDoubles(x, 100);
  NewDoubles(y, 50);
  Arry z = Grid(100, 50, [](uint32_t i, uint32_t j) { return double(i + j); });
  CurveDataRange range;
  range.clip[0].count = 100, range.clip[1].count = 50;
  Arry *arrays[3] = {&x, &y, &z};
  EXPECT_EQ(ThinOutPoints(arrays, 3, &range, 0), 1);
  // g = floor(sqrt(4999 / 1000 + 1)) = 2; X (the longer) and then Y step on to 3.
  const int32_t step = ThinOutPoints(arrays, 3, &range, 1000);
  EXPECT_EQ(step, 3);
  EXPECT_EQ(x.Length(), 34u);
  EXPECT_EQ(y.Length(), 17u);
  EXPECT_LE(static_cast<uint64_t>(x.Length()) * y.Length(), 1000u);
  EXPECT_EQ(z.DimSize(0), x.Length());
  EXPECT_EQ(z.DimSize(1), y.Length());
  EXPECT_EQ(range.clip[0].count, x.Length());
}

} // namespace

#include "diagram/support/plot_file.h"

namespace {

TEST(VisibleCurveData, AGridEndsAtTheAxisLimitAndThePointListIsThinned) {
  Diagram d(Diag3D);
  plotfile::AddAxes(d, 1);
  d.GetAxis(0, 0)->min = 0.5, d.GetAxis(0, 0)->max = 2.5;
  d.GetAxis(1, 0)->min = 0, d.GetAxis(1, 0)->max = 1;
  d.GetAxis(2, 0)->min = 0, d.GetAxis(2, 0)->max = 100;
  // Z = 10 x + y, a NaN at x = 3 that lies outside.
  Curve *c = d.AddCurveFromArrays(plotfile::Values({0, 1, 2, 3}), plotfile::Values({0, 1}),
                                  plotfile::Grid(4, 2), 1, true, false);
  ASSERT_NE(c, nullptr);
  {
    Arry *z = c->GetDataArray(2);
    double *p = reinterpret_cast<double *>(z->FirstElementPtr());
    for (int i = 0; i < 8; ++i)
      p[i] = i == 7 ? NAN : 10.0 * (i / 2) + i % 2;
  }
  c->lineMode3D = 3;
  CurveDataRange range;
  range.mode = RangeIndex0 | RangeIndex1;
  Arry arrays[3];
  ASSERT_EQ(d.VisibleCurveData(*c, range, arrays), 4u);
  EXPECT_EQ(Values(arrays[0]), (V{0, 0.25, 0.75, 1}));
  const V z = Values(arrays[2]);
  ASSERT_EQ(z.size(), 8u);
  EXPECT_DOUBLE_EQ(z[0], 0.05); // 5 of 100
  EXPECT_DOUBLE_EQ(z[6], 0.25); // 25
  EXPECT_LT(z[7], -1e290);      // the NaN's neighbour stays far below
  EXPECT_EQ(range.DataIndex(0, 3), 3);
  // The curve's own data are untouched.
  EXPECT_EQ(Values(*c->GetDataArray(0)), (V{0, 1, 2, 3}));

  // Span mode (3-D line mode 0) keeps only the points inside.
  c->lineMode3D = 0;
  CurveDataRange span;
  Arry spanArrays[3];
  EXPECT_EQ(d.VisibleCurveData(*c, span, spanArrays), 2u);

  // A 2-D point list thinned to the point limit; the index array is the kept ramp.
  Diagram flat(Diag2D);
  plotfile::AddAxes(flat, 1);
  flat.maxPoints = 3;
  Curve *line =
      flat.AddCurveFromArrays(plotfile::Values({0, 0.2, 0.4, 0.6, 0.8, 1}),
                              plotfile::Values({1, 2, 3, 4, 5, 6}), nullptr, 1, true, false);
  CurveDataRange thin;
  thin.mode = RangeIndex0;
  Arry flatArrays[3];
  ASSERT_EQ(flat.VisibleCurveData(*line, thin, flatArrays), 3u);
  EXPECT_EQ(Values(flatArrays[0]), (V{0, 0.4, 0.8}));
  EXPECT_EQ(thin.DataIndex(0, 2), 4);
}

} // namespace
