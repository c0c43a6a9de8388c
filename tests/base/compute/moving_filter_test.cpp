/*
 * Checks the moving mean and median filters by recomputing each output with slow code written
 * straight from the window definition, and by comparing with small results worked out by hand.
 * Data starts in a Grid, which reaches a filter either through a cursor over its own storage or as
 * a copy in an Arry. The filter classes overwrite their input, so a test keeps the original values
 * for the reference calculation; MedianFilter3x3 instead writes to a second plane and is compared
 * with the in-place median. A filter is constructed first, which fixes its window, and Run then
 * does the work and reports whether the window was large enough.
 */
#include "base/compute/moving_filter.h"

#include "base/text/any_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// A test image: cols x rows values, x fastest.
template <class T> struct Grid {
  int cols = 0, rows = 0;
  std::vector<T> v;
  // Values start as zero. The product is formed in size_t so that it cannot overflow int.
  Grid(int c, int r) : cols(c), rows(r), v(static_cast<size_t>(c) * r) {}
  T &at(int x, int y) { return v[static_cast<size_t>(y) * cols + x]; }
  // Coordinates outside the grid take the nearest edge value, which is how the reference code
  // replicates borders. The grid must not be empty, because std::clamp needs its lower bound not
  // to exceed the upper one.
  T clamped(int x, int y) const {
    x = std::clamp(x, 0, cols - 1);
    y = std::clamp(y, 0, rows - 1);
    return v[static_cast<size_t>(y) * cols + x];
  }
  // The cursor points into v, so the grid must outlive any filter that uses it and v must not be
  // resized meanwhile. Both strides are in bytes: one element along x, one full row along y.
  Arr2DIter Cursor() {
    Arr2DIter it;
    it.InitRaw(reinterpret_cast<char *>(v.data()), cols, rows, sizeof(T),
               static_cast<int64_t>(sizeof(T)) * cols);
    return it;
  }
};

// The values of the window at (x, y) straight from the definition: columns
// x-(w-1)/2 .. x+w/2, rows from y-above, borders replicated.
template <class T>
std::vector<T> WindowAt(const Grid<T> &g, int x, int y, int w, int h, int above) {
  // An even width leans right: w = 4 covers x-1 .. x+2, while w = 3 covers x-1 .. x+1. The caller
  // picks the vertical placement through above, since mean and median differ there.
  std::vector<T> out;
  for (int dy = 0; dy < h; ++dy)
    for (int dx = 0; dx < w; ++dx)
      out.push_back(g.clamped(x - (w - 1) / 2 + dx, y - above + dy));
  return out;
}

// Passing (h - 1) / 2 puts the extra row of an even height below: h = 2 covers rows y and y+1.
template <class T> T NaiveMean(const Grid<T> &g, int x, int y, int w, int h, int rounding) {
  // The double sum is exact for the integer grids: the largest window in kShapes has 195 values,
  // so even 32-bit inputs stay far below 2^53.
  double s = 0;
  for (T v : WindowAt(g, x, y, w, h, (h - 1) / 2))
    s += static_cast<double>(v);
  double m = s / (static_cast<double>(w) * h);
  if (rounding < 0)
    m = std::floor(m);
  if (rounding > 0)
    m = std::ceil(m);
  // With rounding 0 a double mean is returned unchanged, while an integer type truncates it in
  // this cast, so 5/3 becomes 1.
  return static_cast<T>(m);
}

template <class T> T NaiveMedian(const Grid<T> &g, int x, int y, int w, int h, int count, int tie) {
  // Unlike the mean, h / 2 puts the extra row above: h = 2 covers rows y-1 and y. The sort needs
  // its special comparison because plain < is not a valid ordering once NaN is present; here all
  // NaN rank as equal to each other.
  std::vector<T> v = WindowAt(g, x, y, w, h, h / 2);
  // NaN after every number.
  std::sort(v.begin(), v.end(), [](T a, T b) { return a < b || (a == a && b != b); });
  const int n = w * h;
  // An odd n has one middle value. For n = 4 a tie of 0 or less picks v[1], and a positive tie
  // picks v[2].
  if (count <= 1)
    return v[n % 2 ? (n - 1) / 2 : (tie <= 0 ? n / 2 - 1 : n / 2)];
  // Averages a values around the middle. When n - a is odd, the extra dropped value comes from the
  // top: n = 9 and count = 4 give s = 2, so v[2] .. v[5]. A count of 1000 becomes 8 and averages
  // v[0] .. v[7]. n must be at least 2, or a would be 0 and the division would fail.
  const int a = std::min(count, n - 1), s = (n - a) / 2;
  if constexpr (std::is_floating_point_v<T>) {
    double sum = 0;
    for (int i = 0; i < a; ++i)
      sum += v[s + i];
    return sum / a;
  } else {
    // Several 32-bit values can exceed 32 bits when added, hence the wider sum. The division
    // truncates.
    uint64_t sum = 0;
    for (int i = 0; i < a; ++i)
      sum += v[s + i];
    return static_cast<T>(sum / a);
  }
}

template <class T> void ExpectSame(T got, T want, const char *what, int x, int y) {
  if constexpr (std::is_floating_point_v<T>) {
    // NaN is unequal to itself, so it needs a test of its own.
    if (std::isnan(want)) {
      EXPECT_TRUE(std::isnan(got)) << what << " at " << x << "," << y;
      return;
    }
    // The tolerance below grows with want; for an infinite want it would be infinite too and
    // accept a finite result.
    if (std::isinf(want)) {
      EXPECT_EQ(got, want) << what << " at " << x << "," << y;
      return;
    }
    // The filter may add values in another order than the reference, so the last digits can
    // differ. The 1 + keeps some tolerance when want is near 0.
    EXPECT_NEAR(got, want, 1e-9 * (1 + std::fabs(want))) << what << " at " << x << "," << y;
  } else {
    EXPECT_EQ(got, want) << what << " at " << x << "," << y;
  }
}

// A 2-D double array of cols x rows (dimension 0 the columns) and its values.
Arry DoubleArray(const Grid<double> &g) {
  // Each call builds a separate array, so filtering it leaves the grid available as the unfiltered
  // reference.
  const uint32_t counts[2] = {static_cast<uint32_t>(g.cols), static_cast<uint32_t>(g.rows)};
  Arry a(ArrDouble, 2, counts);
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.cols; ++x) {
      const int32_t idx[2] = {x, y};
      const double v = g.clamped(x, y);
      std::memcpy(a.ElementPtr(idx, 1), &v, 8);
    }
  return a;
}

double At(const Arry &a, int x, int y) {
  const int32_t idx[2] = {x, y};
  double v;
  std::memcpy(&v, a.ElementPtr(idx, 1), 8);
  return v;
}

// The same seed and range repeat the same data within a build. Integers lie in 0 .. range-1, so
// range must not be 0 for them; doubles spread over both signs, from -range to range.
template <class T> Grid<T> RandomGrid(int cols, int rows, uint32_t seed, uint32_t range) {
  Grid<T> g(cols, rows);
  std::mt19937 rng(seed);
  for (T &x : g.v) {
    if constexpr (std::is_floating_point_v<T>)
      x = std::uniform_real_distribution<double>(-1.0, 1.0)(rng) * range;
    else
      x = static_cast<T>(rng() % range);
  }
  return g;
}

// Data size first, then the requested window, which may be larger than the data.
struct Shape {
  int cols, rows, w, h;
};
// Odd and even windows, windows wider than the data, single rows and columns;
// small windows (up to 49 values, the sorting network) and large ones (the
// incremental window), runs of outputs longer than one vector of lanes.
const Shape kShapes[] = {
    {9, 7, 3, 3},     {9, 7, 2, 2},   {10, 8, 4, 3},  {10, 8, 3, 4},  {12, 9, 5, 5},  {12, 9, 6, 2},
    {5, 4, 9, 9},     {7, 1, 3, 3},   {1, 6, 3, 3},   {16, 11, 1, 5}, {16, 11, 7, 1}, {70, 9, 7, 7},
    {40, 30, 15, 13}, {30, 20, 8, 7}, {25, 25, 7, 8}, {9, 60, 3, 20}, {80, 5, 50, 1}};

template <class T> void CheckMedianAgainstDefinition(uint32_t range) {
  // Read together with ties by index: lower median, upper median, mean of 4, mean of 9, and a
  // count beyond every window so that the limit applies. The reference ignores tie once count
  // exceeds 1.
  const int counts[] = {0, 0, 4, 9, 1000};
  const int ties[] = {0, 1, 0, 1, 0};
  uint32_t seed = 1;
  for (const Shape &s : kShapes) {
    for (int c = 0; c < 5; ++c) {
      Grid<T> g = RandomGrid<T>(s.cols, s.rows, seed++, range);
      // Run replaces the values in g, so the reference must read from this copy.
      const Grid<T> orig = g;
      BasicMedianFilter<T> f(g.Cursor(), s.w, s.h, 0);
      // The reference window has to shrink as the filter's does: 9x9 requested on 5x4 data means
      // 5x4, which is 20 values per window.
      const int w = std::min(s.w, s.cols), h = std::min(s.h, s.rows);
      if (w * h < 3) {
        EXPECT_FALSE(f.Run(counts[c], ties[c]));
        continue;
      }
      ASSERT_TRUE(f.Run(counts[c], ties[c]));
      for (int y = 0; y < s.rows; ++y)
        for (int x = 0; x < s.cols; ++x)
          ExpectSame(g.at(x, y), NaiveMedian(orig, x, y, w, h, counts[c], ties[c]), "median", x, y);
    }
  }
}

template <class T> void CheckMeanAgainstDefinition(uint32_t range) {
  // The median check uses seeds 1 to 85 (17 shapes times 5 counts), so starting at 100 gives the
  // mean different data.
  uint32_t seed = 100;
  for (const Shape &s : kShapes) {
    // Covers floor, no extra rounding and ceiling in turn.
    for (int rounding = -1; rounding <= 1; ++rounding) {
      Grid<T> g = RandomGrid<T>(s.cols, s.rows, seed++, range);
      const Grid<T> orig = g;
      BasicMeanFilter<T> f(g.Cursor(), s.w, s.h, 0);
      const int w = std::min(s.w, s.cols), h = std::min(s.h, s.rows);
      if (w * h < 3) {
        EXPECT_FALSE(f.Run(rounding));
        continue;
      }
      ASSERT_TRUE(f.Run(rounding));
      for (int y = 0; y < s.rows; ++y)
        for (int x = 0; x < s.cols; ++x)
          ExpectSame(g.at(x, y), NaiveMean(orig, x, y, w, h, rounding), "mean", x, y);
    }
  }
}

} // namespace

TEST(MovingFilter, MedianMatchesDefinitionForEveryKind) {
  CheckMedianAgainstDefinition<double>(1000);
  CheckMedianAgainstDefinition<uint16_t>(65536);
  CheckMedianAgainstDefinition<uint16_t>(4); // many equal values
  CheckMedianAgainstDefinition<uint32_t>(0xFFFFFFFFu);
}

TEST(MovingFilter, MeanMatchesDefinitionForEveryKind) {
  CheckMeanAgainstDefinition<double>(1000);
  CheckMeanAgainstDefinition<uint16_t>(65536);
  CheckMeanAgainstDefinition<uint32_t>(0xFFFFFFFFu);
}

TEST(MovingFilter, SingleRowUsesItsNeighboursAndCountsBordersTwice) {
  // 3x3 requested on one row: a window 3 wide and 1 high.
  const double row[] = {1, 2, 6, 3};
  // The border value enters twice: at x = 0 the window is {1,1,2} with mean 4/3 and median 1, at x
  // = 3 it is {6,3,3} with mean 4 and median 3.
  const double means[] = {4.0 / 3, 3, 11.0 / 3, 4};
  const double medians[] = {1, 2, 3, 3};
  // A one-dimensional array of four values must give the same results as a 4x1 array.
  for (int rank = 1; rank <= 2; ++rank) {
    const uint32_t counts[2] = {4, 1};
    Arry a(ArrDouble, rank, counts), b(ArrDouble, rank, counts);
    std::memcpy(a.Data(), row, sizeof row);
    std::memcpy(b.Data(), row, sizeof row);
    MeanFilter mean(a, 3, 3);
    EXPECT_EQ(mean.Width(), 3);
    EXPECT_EQ(mean.Height(), 1);
    ASSERT_TRUE(mean.Run(0));
    MedianFilter median(b, 3, 3);
    ASSERT_TRUE(median.Run(0, 0));
    for (int x = 0; x < 4; ++x) {
      EXPECT_DOUBLE_EQ(reinterpret_cast<double *>(a.Data())[x], means[x]) << rank << " " << x;
      EXPECT_EQ(reinterpret_cast<double *>(b.Data())[x], medians[x]) << rank << " " << x;
    }
  }
}

TEST(MovingFilter, EvenSizesPlaceTheExtraRowBelowForMeanAboveForMedian) {
  // Rows 0, 10, 100, 1000 (constant along x), window 2x2.
  Grid<double> g(2, 4);
  const double rowValue[] = {0, 10, 100, 1000};
  for (int y = 0; y < 4; ++y)
    g.at(0, y) = g.at(1, y) = rowValue[y];
  struct Case {
    const char *what;
    int kind; // 0 mean, 1 median
    int tie;
    double want[4];
  };
  // Each row supplies two equal values, so v[1] is the smaller row and v[2] the larger. For y = 1
  // the median sees {0,0,10,10}, giving 0 or 10, while the mean takes rows 10 and 100 and gives
  // 55. The repeated border row gives the mean 1000 at y = 3 and the medians 0 at y = 0.
  const Case cases[] = {
      {"mean: rows y, y+1", 0, 0, {5, 55, 550, 1000}},
      {"median lower: rows y-1, y", 1, 0, {0, 0, 10, 100}},
      {"median upper: rows y-1, y", 1, 1, {0, 10, 100, 1000}},
  };
  for (const Case &c : cases) {
    Arry a = DoubleArray(g);
    if (c.kind == 0)
      ASSERT_TRUE(MeanFilter(a, 2, 2).Run(0));
    else
      ASSERT_TRUE(MedianFilter(a, 2, 2).Run(0, c.tie));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 2; ++x)
        EXPECT_EQ(At(a, x, y), c.want[y]) << c.what << " row " << y;
  }
}

TEST(MovingFilter, EvenWidthReachesOneColumnRightForBoth) {
  // Columns 0, 10, 100 (constant along y), window 2x2: columns x, x+1.
  Grid<double> g(3, 3);
  const double colValue[] = {0, 10, 100};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      g.at(x, y) = colValue[x];
  // At x = 0 the window is {0,0,10,10}: mean 5, lower 0, upper 10. At x = 2 the right neighbour is
  // column 2 again, so everything is 100. Rows are equal, so the vertical placement has no effect
  // here.
  const double mean[] = {5, 55, 100}, lower[] = {0, 10, 100}, upper[] = {10, 100, 100};
  Arry a = DoubleArray(g), b = DoubleArray(g), c = DoubleArray(g), d = DoubleArray(g);
  ASSERT_TRUE(MeanFilter(a, 2, 2).Run(0));
  ASSERT_TRUE(MedianFilter(b, 2, 2).Run(0, 0));
  ASSERT_TRUE(MedianFilter(c, 2, 2).Run(0, 1));
  // count 2 on N = 4: the mean of v[1] and v[2].
  ASSERT_TRUE(MedianFilter(d, 2, 2).Run(2, 0));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(At(a, x, y), mean[x]);
      EXPECT_EQ(At(b, x, y), lower[x]);
      EXPECT_EQ(At(c, x, y), upper[x]);
      EXPECT_EQ(At(d, x, y), mean[x]);
    }
}

TEST(MovingFilter, WindowsUnderThreeValuesAreRefused) {
  Grid<double> g = RandomGrid<double>(5, 5, 7, 100);
  struct Case {
    int w, h;
    bool runs;
  };
  // Three values are the smallest window that runs: 3x1 is accepted, 2x1 is not. Zero and negative
  // sizes are refused by Run, not by the constructor.
  const Case cases[] = {{2, 2, true},  {1, 2, false},  {2, 1, false}, {1, 1, false},
                        {0, 5, false}, {-3, 5, false}, {3, 1, true}};
  for (const Case &c : cases) {
    Arry a = DoubleArray(g), b = DoubleArray(g);
    EXPECT_EQ(MeanFilter(a, c.w, c.h).Run(0), c.runs) << c.w << "x" << c.h;
    EXPECT_EQ(MedianFilter(b, c.w, c.h).Run(0, 0), c.runs) << c.w << "x" << c.h;
    // A refused Run must leave the data as it was.
    if (!c.runs)
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
          EXPECT_EQ(At(a, x, y), g.at(x, y));
          EXPECT_EQ(At(b, x, y), g.at(x, y));
        }
  }
  uint16_t px[4] = {1, 2, 3, 4};
  Arr2DIter it;
  it.InitRaw(reinterpret_cast<char *>(px), 2, 2, 2, 4);
  MedianFilter16 f(it, 1, 2, 0);
  EXPECT_FALSE(f.Run(0, 0));
  EXPECT_EQ(px[0], 1);
}

TEST(MovingFilter, LargeWindowIsClampedToTheArray) {
  Grid<double> g = RandomGrid<double>(3, 3, 11, 100);
  Arry a = DoubleArray(g), b = DoubleArray(g);
  // The window shrinks before borders are replicated. A true 7x7 window would hold extra copies of
  // the edge values and could give another median than 3x3.
  MedianFilter big(a, 7, 7), exact(b, 3, 3);
  EXPECT_EQ(big.Width(), 3);
  EXPECT_EQ(big.Height(), 3);
  EXPECT_EQ(big.WindowCount(), 9);
  ASSERT_TRUE(big.Run(0, 0));
  ASSERT_TRUE(exact.Run(0, 0));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(At(a, x, y), At(b, x, y));
}

TEST(MovingFilter, ConstantDataStaysConstant) {
  for (int rounding = -1; rounding <= 1; ++rounding) {
    Grid<double> gd(6, 5);
    std::fill(gd.v.begin(), gd.v.end(), 2.5);
    Arry a = DoubleArray(gd), b = DoubleArray(gd);
    ASSERT_TRUE(MeanFilter(a, 3, 4).Run(rounding));
    // The three passes use count and tie pairs (0,-1), (1,0) and (2,1): two that select a value
    // and one that averages.
    ASSERT_TRUE(MedianFilter(b, 4, 3).Run(rounding + 1, rounding));
    const double want = rounding < 0 ? 2 : rounding > 0 ? 3 : 2.5;
    Grid<uint16_t> g16(6, 5);
    std::fill(g16.v.begin(), g16.v.end(), 777);
    Grid<uint32_t> g32(6, 5);
    // Two such values already overflow 32 bits when added, so this needs a wider sum inside the
    // filters.
    std::fill(g32.v.begin(), g32.v.end(), 4000000000u);
    // The median below runs on the result of this mean, so 777 has to survive both.
    ASSERT_TRUE(BasicMeanFilter<uint16_t>(g16.Cursor(), 5, 5, 0).Run(rounding));
    ASSERT_TRUE(MedianFilter16(g16.Cursor(), 4, 2, 0).Run(3, 1));
    ASSERT_TRUE(MeanFilter32(g32.Cursor(), 2, 3, 0).Run(rounding));
    ASSERT_TRUE(MedianFilter32(g32.Cursor(), 3, 3, 0).Run(5, 0));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(At(a, x, y), want);
        EXPECT_EQ(At(b, x, y), 2.5);
        EXPECT_EQ(g16.at(x, y), 777);
        EXPECT_EQ(g32.at(x, y), 4000000000u);
      }
  }
}

TEST(MovingFilter, Median3x3PlaneGivesTheMovingMedian) {
  // Every 3 x 3 window of the values 0, 1, 2 (all orders and ties): the centre of a 3 x 3
  // plane sees exactly its nine values.
  Grid<uint16_t> g(3, 3);
  std::vector<uint16_t> out(9);
  // 19683 is 3^9, one code for each way to fill nine cells with three values.
  for (int code = 0; code < 19683; ++code) {
    // The base-3 digits of code fill the cells, lowest digit first: code 5 gives 65535, 1, then
    // zeros. Using 65535 for digit 2 keeps the order but would expose a signed 16-bit comparison,
    // which ranks it below 0.
    for (int i = 0, c = code; i < 9; ++i, c /= 3)
      g.v[i] = static_cast<uint16_t>(c % 3 == 2 ? 65535 : c % 3);
    MedianFilter3x3(g.v.data(), out.data(), 3, 3);
    ASSERT_EQ(out[4], NaiveMedian(g, 1, 1, 3, 3, 0, 0)) << code;
  }
  // Planes wider than a vector of lanes and than a block of columns, with odd remainders,
  // full-range and tie-heavy values: the moving median of the same plane, value for value.
  const int shapes[][2] = {{3, 3}, {4, 5}, {17, 3}, {45, 7}, {1031, 4}, {2067, 3}};
  uint32_t seed = 500;
  for (const auto &shape : shapes)
    for (uint32_t range : {65536u, 4u}) {
      const Grid<uint16_t> in = RandomGrid<uint16_t>(shape[0], shape[1], seed++, range);
      // The in-place median, compared with the definition in an earlier test, serves as the
      // reference here, borders included.
      Grid<uint16_t> want = in;
      ASSERT_TRUE(MedianFilter16(want.Cursor(), 3, 3, 0).Run());
      std::vector<uint16_t> got(in.v.size());
      MedianFilter3x3(in.v.data(), got.data(), in.cols, in.rows);
      for (int y = 0; y < in.rows; ++y)
        for (int x = 0; x < in.cols; ++x)
          ASSERT_EQ(got[static_cast<size_t>(y) * in.cols + x], want.at(x, y))
              << shape[0] << " x " << shape[1] << " range " << range << " at " << x << "," << y;
    }
}

TEST(MovingFilter, MedianCountIsLimitedToAllButOneValue) {
  // 3x3 data, 3x3 window: the centre's window is the data itself; count 9
  // averages v[0] .. v[7], leaving out only the largest.
  Grid<double> g(3, 3);
  // The outlier makes the limit visible: averaging all nine values would give 136/9, about 15.1,
  // instead of 4.5.
  const double values[] = {4, 8, 1, 100, 3, 6, 2, 7, 5};
  std::copy(values, values + 9, g.v.begin());
  Arry a = DoubleArray(g);
  ASSERT_TRUE(MedianFilter(a, 3, 3).Run(9, 0));
  EXPECT_DOUBLE_EQ(At(a, 1, 1), 4.5);
  // count 3: v[3 .. 5] of 1..8,100 -> (4 + 5 + 6) / 3.
  Arry b = DoubleArray(g);
  ASSERT_TRUE(MedianFilter(b, 3, 3).Run(3, 0));
  EXPECT_DOUBLE_EQ(At(b, 1, 1), 5);
  // Integers truncate the mean: 4.5 -> 4.
  Grid<uint32_t> gi(3, 3);
  std::copy(values, values + 9, gi.v.begin());
  ASSERT_TRUE(MedianFilter32(gi.Cursor(), 3, 3, 0).Run(9, 0));
  EXPECT_EQ(gi.at(1, 1), 4u);
}

TEST(MovingFilter, Mean16RoundsAsAsked) {
  // One row of an int array, the low 16-bit word of each element; the high
  // word must stay untouched. Windows {1,1,2}, {1,2,2}, {2,2,2}.
  struct Case {
    int rounding;
    uint16_t want[3];
  };
  // The sums are 4, 5 and 6. Rounding 0 truncates 5/3 to 1 and does not go to the nearest integer,
  // and the ceiling leaves the exact 6/3 at 2.
  const Case cases[] = {{-1, {1, 1, 2}}, {0, {1, 1, 2}}, {1, {2, 2, 2}}};
  for (const Case &c : cases) {
    const uint32_t counts[2] = {3, 1};
    Arry a(ArrInt, 2, counts);
    // The even entries are the low words of the elements on a little-endian machine.
    const uint16_t words[6] = {1, 500, 2, 600, 2, 700};
    std::memcpy(a.Data(), words, sizeof words);
    // The first argument is a radius, so 1 asks for 3x3, which the single row reduces to 3x1.
    MeanFilter16 f(1, a, 0);
    EXPECT_EQ(f.Width(), 3);
    EXPECT_EQ(f.Height(), 1);
    ASSERT_TRUE(f.Run(c.rounding));
    uint16_t got[6];
    std::memcpy(got, a.Data(), sizeof got);
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(got[2 * x], c.want[x]) << c.rounding << " " << x;
      EXPECT_EQ(got[2 * x + 1], words[2 * x + 1]);
    }
  }
  // Floor and ceiling of a mean that lies between integers: 10 / 3.
  Grid<uint16_t> g(3, 1);
  g.v = {1, 1, 8};
  Grid<uint16_t> lo = g, hi = g;
  ASSERT_TRUE(BasicMeanFilter<uint16_t>(lo.Cursor(), 3, 1, 0).Run(-1));
  ASSERT_TRUE(BasicMeanFilter<uint16_t>(hi.Cursor(), 3, 1, 0).Run(1));
  EXPECT_EQ(lo.at(1, 0), 3);
  EXPECT_EQ(hi.at(1, 0), 4);
}

TEST(MovingFilter, MedianNanNeitherCorruptsTheWindowNorTheNeighbours) {
  // One row, window 3: NaN sorts above every number and leaves the window again.
  Grid<double> g(8, 1);
  g.v = {5, kNan, 1, 2, 3, 4, 7, 6};
  Arr2DIter it = g.Cursor();
  ASSERT_TRUE(BasicMedianFilter<double>(it, 3, 1, 0).Run(0, 0));
  // {5,5,N} {5,N,1} {N,1,2} {1,2,3} {2,3,4} {3,4,7} {4,7,6} {7,6,6}
  const double want[] = {5, 5, 2, 2, 3, 4, 6, 6};
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(g.at(x, 0), want[x]) << x;

  // A NaN at the middle position of its window gives NaN.
  Grid<double> h(3, 1);
  h.v = {kNan, kNan, 1};
  ASSERT_TRUE(BasicMedianFilter<double>(h.Cursor(), 3, 1, 0).Run(0, 0));
  EXPECT_TRUE(std::isnan(h.at(0, 0)));
  EXPECT_TRUE(std::isnan(h.at(1, 0)));
  EXPECT_EQ(h.at(2, 0), 1); // {N,1,1}

  // Scattered NaN, infinities and signed zeros over 2-D data, every count.
  Grid<double> r = RandomGrid<double>(23, 17, 5, 100);
  std::mt19937 rng(9);
  // The negated NaN must also rank above every number, whatever its sign bit. Infinities of both
  // signs averaged together give NaN, which ExpectSame handles.
  const double specials[] = {kNan,
                             -kNan,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             0.0,
                             -0.0};
  // Ten draws of each special value; a later draw may overwrite an earlier one.
  for (int i = 0; i < 60; ++i)
    r.v[rng() % r.v.size()] = specials[i % 6];
  // Both the small-window network (4x3) and the incremental window (9x7).
  for (const auto &[w, h] : {std::pair{4, 3}, std::pair{9, 7}}) {
    // Count 0 selects a single value, and there tie matters for the 12 values of 4x3 but not for
    // the 63 of 9x7.
    for (int count : {0, 5}) {
      for (int tie : {0, 1}) {
        Grid<double> f = r;
        ASSERT_TRUE(BasicMedianFilter<double>(f.Cursor(), w, h, 0).Run(count, tie));
        for (int y = 0; y < r.rows; ++y)
          for (int x = 0; x < r.cols; ++x)
            ExpectSame(f.at(x, y), NaiveMedian(r, x, y, w, h, count, tie), "nan median", x, y);
      }
    }
  }
  // A NaN row passing through a large window leaves it again.
  Grid<double> band(12, 12);
  // The NaN row fills 9 of the 63 window places for y = 0 .. 5 and none from y = 6 on. The median
  // is therefore always a number, and a NaN left behind would shift it upwards.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      band.at(x, y) = y == 2 ? kNan : x + 100.0 * y;
  Grid<double> fb = band;
  ASSERT_TRUE(BasicMedianFilter<double>(fb.Cursor(), 9, 7, 0).Run(0, 0));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      ExpectSame(fb.at(x, y), NaiveMedian(band, x, y, 9, 7, 0, 0), "nan band", x, y);
}

TEST(MovingFilter, MeanNanOnlyReachesTheWindowsThatHoldIt) {
  Grid<double> g(9, 1);
  g.v = {1, 1, 1, kNan, 1, 1, 1, 1e300, 1};
  Grid<double> f = g;
  ASSERT_TRUE(BasicMeanFilter<double>(f.Cursor(), 3, 1, 0).Run(0));
  // True marks windows holding the NaN (x = 2 .. 4) or the huge value (x = 6 .. 8), whose mean is
  // about 3.3e299.
  const bool nan[] = {false, false, true, true, true, false, true, true, true};
  for (int x = 0; x < 9; ++x) {
    if (nan[x]) {
      EXPECT_TRUE(std::isnan(f.at(x, 0)) || f.at(x, 0) > 1e299) << x;
      continue;
    }
    EXPECT_EQ(f.at(x, 0), 1) << x;
  }
  EXPECT_TRUE(std::isnan(f.at(3, 0)));
  // The huge value leaves no trace once it left: exactly 1, not a rounding residue.
  Grid<double> h(8, 1);
  // A plain running sum would fail here: 1e300 + 1 is still 1e300, so subtracting 1e300 later
  // leaves 0 and the ones are lost.
  h.v = {1e300, 1, 1, 1, 1, 1, 1, 1};
  ASSERT_TRUE(BasicMeanFilter<double>(h.Cursor(), 3, 1, 0).Run(0));
  for (int x = 2; x < 8; ++x)
    EXPECT_EQ(h.at(x, 0), 1) << x;
}

TEST(MovingFilter, CursorFormsFilterOneComponentOfInterleavedPixels) {
  // RGB16 pixels: only green (byte offset 2) is filtered.
  const int cols = 11, rows = 9;
  Grid<uint16_t> green = RandomGrid<uint16_t>(cols, rows, 21, 65536);
  std::vector<uint16_t> px(static_cast<size_t>(cols) * rows * 3);
  for (size_t i = 0; i < green.v.size(); ++i) {
    // Red and blue vary from pixel to pixel, so a write to the wrong component or pixel shows up.
    px[3 * i] = static_cast<uint16_t>(i);
    px[3 * i + 1] = green.v[i];
    px[3 * i + 2] = static_cast<uint16_t>(60000 - i);
  }
  Arr2DIter it;
  // Pixels are 6 bytes apart and rows 66 bytes.
  it.InitRaw(reinterpret_cast<char *>(px.data()), cols, rows, 6, 6 * cols);
  it.Next(); // the filter rewinds the cursor it is given
  ASSERT_TRUE(MedianFilter16(it, 5, 5, 2).Run(0, 0));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const size_t i = static_cast<size_t>(y) * cols + x;
      EXPECT_EQ(px[3 * i], static_cast<uint16_t>(i));
      EXPECT_EQ(px[3 * i + 1], NaiveMedian(green, x, y, 5, 5, 0, 0));
      EXPECT_EQ(px[3 * i + 2], static_cast<uint16_t>(60000 - i));
    }

  // The same through the radius form on an array of 8-byte pixels, component 3.
  const uint32_t counts[2] = {static_cast<uint32_t>(cols), static_cast<uint32_t>(rows)};
  // The double elements serve purely as 8-byte storage for four 16-bit components.
  Arry a(ArrDouble, 2, counts);
  Grid<uint16_t> alpha = RandomGrid<uint16_t>(cols, rows, 22, 65536);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const int32_t idx[2] = {x, y};
      const uint16_t p[4] = {1, 2, 3, alpha.at(x, y)};
      std::memcpy(a.ElementPtr(idx, 1), p, 8);
    }
  // Radius 2 gives a 5x5 window. The last argument counts components here, so 3 means byte 6,
  // whereas the cursor form above takes a byte offset.
  ASSERT_TRUE(MedianFilter16(2, a, 3).Run(0, 1));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const int32_t idx[2] = {x, y};
      uint16_t p[4];
      std::memcpy(p, a.ElementPtr(idx, 1), 8);
      EXPECT_EQ(p[0] + p[1] + p[2], 6);
      EXPECT_EQ(p[3], NaiveMedian(alpha, x, y, 5, 5, 0, 1));
    }
}

TEST(MovingFilter, DoubleFiltersOnOtherElementTypes) {
  // An int array is filtered as doubles and written back truncated.
  const uint32_t counts[2] = {4, 1};
  Arry a(ArrInt, 2, counts);
  const int32_t v[4] = {1, 2, 6, 3};
  std::memcpy(a.Data(), v, sizeof v);
  ASSERT_TRUE(MeanFilter(a, 3, 1).Run(0));
  int32_t got[4];
  std::memcpy(got, a.Data(), sizeof got);
  // The third value also shows that outputs do not feed later windows: with the new 3 in place of
  // the old 2... the inputs {2,6,3} give 11/3, truncated to 3.
  const int32_t want[4] = {1, 3, 3, 4}; // 4/3, 3, 11/3, 4 truncated
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(got[i], want[i]);

  // k = 1 selects the imaginary part of complex elements.
  Arry c(ArrComplex, 2, counts);
  // Real and imaginary parts alternate. The imaginary parts 1, 2, 6, 3 have moving medians 1, 2,
  // 3, 3, and the real parts must not change.
  const double parts[8] = {10, 1, 20, 2, 30, 6, 40, 3};
  std::memcpy(c.Data(), parts, sizeof parts);
  ASSERT_TRUE(MedianFilter(c, 3, 1, 1).Run(0, 0));
  double out[8];
  std::memcpy(out, c.Data(), sizeof out);
  const double wantParts[8] = {10, 1, 20, 2, 30, 3, 40, 3};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(out[i], wantParts[i]) << i;

  // Offsets outside the element and arrays of three dimensions are refused.
  Arry d(ArrDouble, 2, counts);
  EXPECT_THROW(MeanFilter(d, 3, 1, 1), ArryError);
  EXPECT_THROW(MedianFilter(a, 3, 1, 1), ArryError);
  // An int holds two 16-bit words, 0 and 1, so 2 is the first index outside. The constructor
  // throws, before any Run.
  EXPECT_THROW(MedianFilter16(1, a, 2), ArryError);
  const uint32_t counts3[3] = {3, 3, 3};
  Arry e(ArrDouble, 3, counts3);
  EXPECT_THROW(MedianFilter(e, 3, 3), ArryError);
}

TEST(MovingFilter, ViewsFilterOnlyTheirElements) {
  // A stepped sub-range: every second column of a 10x6 array.
  Grid<double> g = RandomGrid<double>(10, 6, 31, 100);
  Arry a = DoubleArray(g);
  // Narrows the array to columns 0, 2, 4, 6 and 8. The ranges are reset before the check so that
  // At can index the full ten columns.
  a.SubRangeDim(0, 5, 2, 0);
  ASSERT_TRUE(MedianFilter(a, 3, 3).Run(0, 0));
  a.ResetRanges();
  // A packed copy of the selected columns, since neighbours in the view are two columns apart in
  // the array.
  Grid<double> even(5, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 5; ++x)
      even.at(x, y) = g.at(2 * x, y);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      // Odd columns lie outside the view and must keep their input. Exact comparison works because
      // a 3x3 median is one of the nine inputs.
      const double want = x % 2 ? g.at(x, y) : NaiveMedian(even, x / 2, y, 3, 3, 0, 0);
      EXPECT_EQ(At(a, x, y), want) << x << "," << y;
    }
}
