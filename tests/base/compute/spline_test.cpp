/*
 * Checks a cubic spline through its public calls: Init builds it from knot arrays, the Evaluate
 * calls read values from it, and M, Interval and the bounds expose its state. Expected values are
 * worked out by hand for small knot sets or follow from properties such as a continuous slope.
 * Evaluating moves the current interval, so the order of calls within a test matters.
 */
#include "base/compute/spline.h"

#include "base/array/arry_test_util.h"

#include <gtest/gtest.h>

#include <vector>

using namespace arrytest;
using V = std::vector<double>;

namespace {
Arry Vec(const V &v, ArryType t = ArrDouble) {
  return Make(t, {static_cast<uint32_t>(v.size())}, v);
}
double At(CubicSpline &s, double x) {
  // Starts from a value that no test expects, so a call that returns true without writing its
  // result is noticed.
  double v = -12345;
  EXPECT_TRUE(s.Evaluate(x, v)) << "x = " << x;
  return v;
}
} // namespace

TEST(CubicSpline, InitNeedsFourPointsAndRespectsTheLimit) {
  CubicSpline s;
  Arry x3 = Vec({0, 1, 2}), y3 = Vec({0, 1, 0});
  EXPECT_FALSE(s.Init(x3, y3, 0));
  EXPECT_EQ(s.M().Rank(), 0);
  double out = 7;
  EXPECT_FALSE(s.Evaluate(0.5, out));
  EXPECT_EQ(out, 7);

  Arry x = Vec({0, 1, 2, 3, 4}), y = Vec({0, 1, 0, 1, 0});
  // The third argument caps the number of points: five points fail at 4 and pass at 5, and 0 sets
  // no cap.
  EXPECT_FALSE(s.Init(x, y, 4));
  EXPECT_TRUE(s.Init(x, y, 5));
  EXPECT_TRUE(s.Init(x, y, 0));
  EXPECT_EQ(s.Interval(), 0);

  Arry grid(ArrDouble, 2, std::vector<uint32_t>{2, 2}.data());
  EXPECT_THROW(s.Init(grid, y, 0), ArryError);
  Arry shortY = Vec({0, 1, 2});
  EXPECT_THROW(s.Init(x, shortY, 0), ArryError);
}

TEST(CubicSpline, KnownNaturalSpline) {
  // Through (0,0), (1,1), (2,0), (3,1): M = (0, -4, 4, 0).
  CubicSpline s;
  Arry x = Vec({0, 1, 2, 3}), y = Vec({0, 1, 0, 1});
  ASSERT_TRUE(s.Init(x, y, 0));
  const V m = Values(s.M());
  const V expectedM = {0, -4, 4, 0};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(m[i], expectedM[i], 1e-8);

  // With M0 = 0 and M1 = -4 the first piece is 5x/3 - 2x³/3: x = 0.5 gives 0.75 and x = 0.25 gives
  // 5/12 - 1/96. The knot x = 1 is reached from interval 0 and stays there; the last case walks
  // back from interval 2.
  struct Case {
    double x, value;
    int interval;
  } cases[] = {{0, 0, 0},
               {0.5, 0.75, 0},
               {1, 1, 0},
               {1.5, 0.5, 1},
               {2.5, 0.25, 2},
               {3, 1, 2},
               {0.25, 5.0 / 12 - 1.0 / 96, 0}};
  for (const Case &c : cases) {
    EXPECT_NEAR(At(s, c.x), c.value, 1e-9) << c.x;
    EXPECT_EQ(s.Interval(), c.interval) << c.x;
  }
}

TEST(CubicSpline, StraightLineAndSmoothJoints) {
  CubicSpline line;
  Arry lx = Vec({0, 1, 2.5, 4}), ly = Vec({1, 3, 6, 9});
  ASSERT_TRUE(line.Init(lx, ly, 0));
  for (double m : Values(line.M()))
    EXPECT_NEAR(m, 0, 1e-9);
  for (double x : {0.0, 0.3, 1.7, 3.99, 4.0})
    EXPECT_NEAR(At(line, x), 1 + 2 * x, 1e-9);

  // First derivative continuous at every interior knot; natural ends.
  CubicSpline s;
  Arry x = Vec({0, 1, 3, 4, 7, 8}), y = Vec({2, -1, 4, 0, 3, 5});
  ASSERT_TRUE(s.Init(x, y, 0));
  // Even on a smooth curve the two one-sided slopes differ by about d times the second derivative,
  // hence the wide tolerance of 1e-4.
  const double d = 1e-6;
  for (double k : {1.0, 3.0, 4.0, 7.0}) {
    const double left = (At(s, k) - At(s, k - d)) / d;
    const double right = (At(s, k + d) - At(s, k)) / d;
    EXPECT_NEAR(left, right, 1e-4) << k;
  }
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(At(s, Values(x)[i]), Values(y)[i], 1e-9);
  EXPECT_EQ(Values(s.M()).front(), 0);
  EXPECT_EQ(Values(s.M()).back(), 0);
}

TEST(CubicSpline, IntervalCacheAndTolerance) {
  CubicSpline s;
  Arry x = Vec({0, 1, 3, 4, 7, 8}), y = Vec({2, -1, 4, 0, 3, 5});
  ASSERT_TRUE(s.Init(x, y, 0));
  // Six knots make five intervals, 0 to 4, so 5 is the first index refused.
  EXPECT_FALSE(s.SelectInterval(-1));
  EXPECT_FALSE(s.SelectInterval(5));
  EXPECT_TRUE(s.SelectInterval(0));

  // Ascending sweep walks the intervals one by one.
  const struct {
    double x;
    int interval;
  } sweep[] = {{0.5, 0}, {1.0, 0}, {2, 1}, {3.5, 2}, {5, 3}, {7.5, 4}, {8, 4}};
  for (const auto &c : sweep) {
    At(s, c.x);
    EXPECT_EQ(s.Interval(), c.interval) << c.x;
  }
  // Last interval [7, 8]: tolerance 1e-11.
  EXPECT_DOUBLE_EQ(s.UpperBound(), 8 + 1e-11);
  EXPECT_DOUBLE_EQ(s.LowerBound(), 7 - 1e-11);
  const double atEnd = At(s, 8);
  // Half the tolerance beyond the end still evaluates; 1e-9 beyond it is refused, and both the
  // output and the current interval stay as they were.
  EXPECT_NEAR(At(s, 8 + 0.5e-11), atEnd, 1e-9);
  double out = 99;
  EXPECT_FALSE(s.Evaluate(8 + 1e-9, out));
  EXPECT_EQ(out, 99);
  EXPECT_EQ(s.Interval(), 4);

  // Back near the start walks down to interval 0.
  At(s, 1e-3);
  EXPECT_EQ(s.Interval(), 0);
  EXPECT_NEAR(At(s, -0.5e-11), 2, 1e-9);
  EXPECT_FALSE(s.Evaluate(-1e-9, out));
  EXPECT_EQ(out, 99);
}

TEST(CubicSpline, ArraysStopOrSkipOutsidePoints) {
  CubicSpline s;
  Arry x = Vec({0, 1, 2, 3}), y = Vec({0, 1, 0, 1});
  ASSERT_TRUE(s.Init(x, y, 0));

  // EvaluateArray stops at the first outside point: 9 ends the call, so the slot for 2.5 keeps its
  // -1. Storing as float rounds away tiny errors, which allows the exact comparison.
  Arry x2 = Vec({0.5, 1.5, 9, 2.5}), y2 = Vec({-1, -1, -1, -1}, ArrFloat);
  EXPECT_FALSE(s.EvaluateArray(x2, y2));
  EXPECT_EQ(Values(y2), (V{0.75, 0.5, -1, -1}));

  Arry x3 = Vec({0.5, 2.5}), y3 = Vec({0, 0});
  EXPECT_TRUE(s.EvaluateArray(x3, y3));
  EXPECT_NEAR(Values(y3)[1], 0.25, 1e-9);

  // In place, outside points are skipped instead: 9 and -3 stay, 1.5 behind them is still
  // computed, and false reports the skipping.
  Arry a = Vec({0.5, 9, -3, 1.5});
  EXPECT_FALSE(s.EvaluateInPlace(a));
  const V got = Values(a);
  EXPECT_NEAR(got[0], 0.75, 1e-9);
  EXPECT_EQ(got[1], 9);
  EXPECT_EQ(got[2], -3);
  EXPECT_NEAR(got[3], 0.5, 1e-9);

  Arry inside = Make(ArrDouble, {2, 2}, V{0, 1, 2, 3});
  EXPECT_TRUE(s.EvaluateInPlace(inside));
  EXPECT_NEAR(Values(inside)[3], 1, 1e-9);
}
