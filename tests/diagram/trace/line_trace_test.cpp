#include "diagram/trace/line_trace.h"

#include "base/array/arry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Op {
  bool move;
  double x, y, z;
  int32_t flags;
};

// Records what the tracers draw.
class RecordingPen : public LinePen {
public:
  void MoveTo(double x, double y) override { ops.push_back({true, x, y, 0, -1}); }
  void PolyTo(double x, double y, double, int32_t flags) override {
    ops.push_back({false, x, y, 0, flags});
  }
  void MoveTo3(double x, double y, double z) override { ops.push_back({true, x, y, z, -1}); }
  void PolyTo3(double x, double y, double z, double, int32_t flags) override {
    ops.push_back({false, x, y, z, flags});
  }
  int Moves() const {
    int n = 0;
    for (const Op &op : ops)
      n += op.move;
    return n;
  }
  std::vector<Op> ops;
};

Arry Doubles(const std::vector<double> &v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  double *p = reinterpret_cast<double *>(a.Data());
  for (double d : v)
    *p++ = d;
  return a;
}

void ExpectOp(const Op &op, bool move, double x, double y, int32_t flags, const char *what) {
  EXPECT_EQ(op.move, move) << what;
  EXPECT_NEAR(op.x, x, 1e-12) << what;
  EXPECT_NEAR(op.y, y, 1e-12) << what;
  if (!move) {
    EXPECT_EQ(op.flags, flags) << what;
  }
}

std::vector<Op> Trace(const std::vector<double> &x, const std::vector<double> &y) {
  RecordingPen pen;
  TraceLine(Doubles(x), Doubles(y), pen);
  return pen.ops;
}

} // namespace

TEST(LineTrace, SegmentsAreClippedToTheSquare) {
  // Through the square: a move to the left border, a line to the right one.
  auto ops = Trace({-0.5, 1.5}, {0.5, 0.5});
  ASSERT_EQ(ops.size(), 2u);
  ExpectOp(ops[0], true, 0, 0.5, 0, "entry");
  ExpectOp(ops[1], false, 1, 0.5, 0, "exit");

  // Leaving at the top and coming back: two pieces, not joined outside.
  ops = Trace({0.2, 0.8, 0.8, 0.5}, {0.2, 0.8, 1.6, 0.5});
  ASSERT_EQ(ops.size(), 5u);
  ExpectOp(ops[0], true, 0.2, 0.2, 0, "start");
  ExpectOp(ops[1], false, 0.8, 0.8, PieceFromPoint | PieceToPoint, "inside");
  ExpectOp(ops[2], false, 0.8, 1, PieceFromPoint, "leaves");
  ExpectOp(ops[3], true, 0.5 + 0.5 * 0.3 / 1.1, 1, 0, "re-enters");
  ExpectOp(ops[4], false, 0.5, 0.5, PieceToPoint, "back inside");

  // A corner-cutting segment between two outside points.
  ops = Trace({-0.25, 0.75}, {0.5, -0.5});
  ASSERT_EQ(ops.size(), 2u);
  ExpectOp(ops[0], true, 0.25, 0, 0, "bottom");
  ExpectOp(ops[1], false, 0, 0.25, 0, "left");

  // Outside all the way: nothing.
  EXPECT_TRUE(Trace({-1, -0.5, 2}, {2, 3, 4}).empty());
  // A vertical line to infinity ends at the top border.
  ops = Trace({0.5, 0.5}, {0.5, kInf});
  ASSERT_EQ(ops.size(), 2u);
  ExpectOp(ops[1], false, 0.5, 1, PieceFromPoint, "to +inf");
  ops = Trace({0.25, 0.5}, {-kInf, 0.5});
  ASSERT_EQ(ops.size(), 2u);
  ExpectOp(ops[0], true, 0.5, 0, 0, "from -inf");
  ExpectOp(ops[1], false, 0.5, 0.5, PieceToPoint, "from -inf");
}

TEST(LineTrace, NanValuesSplitRuns) {
  EXPECT_TRUE(Trace({0.1, 0.2, 0.3}, {0.5, kNaN, 0.7}).empty());
  auto ops = Trace({0.1, 0.2, 0.3, 0.4}, {0.1, kNaN, 0.3, 0.4});
  ASSERT_EQ(ops.size(), 2u);
  ExpectOp(ops[0], true, 0.3, 0.3, 0, "run start");
  ExpectOp(ops[1], false, 0.4, 0.4, PieceFromPoint | PieceToPoint, "run");
  ops = Trace({0.1, 0.2, kNaN, 0.4, 0.5, 0.6}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
  EXPECT_EQ(ops.size(), 5u);
  // A run that starts outside enters with a move at its crossing.
  ops = Trace({kNaN, -1, 0.5}, {0, 0.5, 0.5});
  ASSERT_EQ(ops.size(), 2u);
  ExpectOp(ops[0], true, 0, 0.5, 0, "entry");
}

TEST(LineTrace, CubicSplines) {
  // Three points are too few: straight lines.
  RecordingPen pen;
  TraceCubicSpline(TraceScale(), Doubles({0.1, 0.5, 0.9}), Doubles({0.1, 0.9, 0.1}), pen);
  ASSERT_EQ(pen.ops.size(), 3u);
  ExpectOp(pen.ops[1], false, 0.5, 0.9, 3, "straight");

  // Through four points: 297 steps per unit of a data area one unit wide, ending exactly at
  // each data point, one piece.
  RecordingPen spline;
  TraceScale scale;
  scale.areaWidth = 0.5;
  const std::vector<double> x = {0.1, 0.3, 0.6, 0.9}, y = {0.5, 0.6, 0.4, 0.5};
  TraceCubicSpline(scale, Doubles(x), Doubles(y), spline);
  const int steps = std::floor(297 * 0.2 * 0.5 + 0.5) + std::floor(297 * 0.3 * 0.5 + 0.5) * 2;
  ASSERT_EQ(spline.ops.size(), static_cast<size_t>(steps + 1));
  EXPECT_EQ(spline.Moves(), 1);
  ExpectOp(spline.ops[0], true, 0.1, 0.5, 0, "start");
  EXPECT_NEAR(spline.ops.back().x, 0.9, 1e-9);
  EXPECT_NEAR(spline.ops.back().y, 0.5, 1e-9);
  EXPECT_NEAR(spline.ops[30].x, 0.3, 1e-9);
  EXPECT_NEAR(spline.ops[30].y, 0.6, 1e-6);

  // Intervals reaching far outside cost only their visible part.
  RecordingPen far;
  TraceCubicSpline(TraceScale(), Doubles({-1e12, 0.25, 0.5, 0.75, 1e12}),
                   Doubles({0.5, 0.5, 0.5, 0.5, 0.5}), far);
  ASSERT_FALSE(far.ops.empty());
  EXPECT_LT(far.ops.size(), 2000u);
  EXPECT_EQ(far.Moves(), 1);
  EXPECT_NEAR(far.ops.front().x, 0, 1e-9);
  EXPECT_NEAR(far.ops.back().x, 1, 1e-9);

  // After intervals left of the area a spline starting on its border begins there.
  RecordingPen border;
  TraceCubicSpline(TraceScale(), Doubles({-2, -1, 0, 0.5, 1}), Doubles({0.5, 0.5, 0.5, 0.5, 0.5}),
                   border);
  ASSERT_FALSE(border.ops.empty());
  ExpectOp(border.ops[0], true, 0, 0.5, 0, "on the border");
  EXPECT_EQ(border.Moves(), 1);

  // Descending abscissae cannot carry a spline: straight lines.
  RecordingPen back;
  TraceCubicSpline(TraceScale(), Doubles({0.9, 0.6, 0.3, 0.1}), Doubles(y), back);
  EXPECT_EQ(back.ops.size(), 4u);
}

TEST(LineTrace, BSplines) {
  // Degree 2 through three points starts at the first and ends at the last point.
  RecordingPen pen;
  TraceBSpline(TraceScale(), Doubles({0.1, 0.5, 0.9}), Doubles({0.1, 0.9, 0.1}), pen, 2);
  ASSERT_GT(pen.ops.size(), 100u);
  EXPECT_EQ(pen.Moves(), 1);
  ExpectOp(pen.ops[0], true, 0.1, 0.1, 0, "start");
  EXPECT_NEAR(pen.ops.back().x, 0.9, 1e-6);
  EXPECT_NEAR(pen.ops.back().y, 0.1, 1e-6);
  // With three points the clamped quadratic is one Bezier arc: x = 0.1 + 0.8 t and
  // y = 0.1 + 1.6 t (1 - t).
  for (const Op &op : pen.ops) {
    const double t = (op.x - 0.1) / 0.8;
    EXPECT_NEAR(op.y, 0.1 + 1.6 * t * (1 - t), 1e-12) << op.x;
  }

  // Too few points or a degree below 2: straight lines; a degree above n - 1 is lowered.
  RecordingPen lines;
  TraceBSpline(TraceScale(), Doubles({0.1, 0.9}), Doubles({0.1, 0.9}), lines, 3);
  EXPECT_EQ(lines.ops.size(), 2u);
  RecordingPen high;
  TraceBSpline(TraceScale(), Doubles({0.1, 0.5, 0.9}), Doubles({0.1, 0.9, 0.1}), high, 9);
  ASSERT_EQ(high.ops.size(), pen.ops.size());
  EXPECT_NEAR(high.ops.back().y, 0.1, 1e-6);

  // Huge distances between control points stay within the step budget.
  RecordingPen wide;
  TraceBSpline(TraceScale(), Doubles({0, 1e9, -1e9, 1e9}), Doubles({0, 1, 0, 1}), wide, 3);
  EXPECT_LE(wide.ops.size(), 4000010u);
  EXPECT_GT(wide.ops.size(), 0u);
}

TEST(LineTrace, ThreeDimensionalLines) {
  RecordingPen pen;
  TraceLine3D(Doubles({-0.5, 1.5}), Doubles({0.5, 0.5}), Doubles({0.25, 0.75}), pen);
  ASSERT_EQ(pen.ops.size(), 2u);
  EXPECT_TRUE(pen.ops[0].move);
  EXPECT_NEAR(pen.ops[0].x, 0, 1e-12);
  EXPECT_NEAR(pen.ops[0].z, 0.375, 1e-12);
  EXPECT_NEAR(pen.ops[1].x, 1, 1e-12);
  EXPECT_NEAR(pen.ops[1].z, 0.625, 1e-12);

  RecordingPen up;
  TraceLine3D(Doubles({0.5, 0.5, kNaN, 0.1}), Doubles({0.5, 0.5, 0.1, 0.1}),
              Doubles({0.5, 1.5, 0.1, 0.1}), up);
  ASSERT_EQ(up.ops.size(), 2u);
  EXPECT_NEAR(up.ops[1].z, 1, 1e-12);
  EXPECT_EQ(up.ops[1].flags, PieceFromPoint);

  LineClipState3D s;
  s.x = 0.5, s.y = 0.5, s.z = 0.5;
  s.SetSlopes(0.5, 0.5, kInf);
  EXPECT_EQ(ClipSegmentToCube(s, 0.5, 0.5, kInf), 1);
  EXPECT_EQ(s.cross[0][2], 1);
}

TEST(LineTrace, OffsetsAndRanges) {
  double bar = 0.5;
  EXPECT_TRUE(ClipOffset1D(0.8, bar));
  EXPECT_NEAR(bar, 0.2, 1e-12);
  bar = -0.5;
  EXPECT_TRUE(ClipOffset1D(0.3, bar));
  EXPECT_NEAR(bar, -0.3, 1e-12);
  bar = 0.1;
  EXPECT_FALSE(ClipOffset1D(0.3, bar));

  double vector[2] = {0.4, 0.4};
  EXPECT_EQ(ClipOffset2D(0.8, 0.5, vector), 1);
  EXPECT_NEAR(vector[0], 0.2, 1e-12);
  EXPECT_NEAR(vector[1], 0.2, 1e-12);
  double both[2] = {0.4, 1.6};
  EXPECT_EQ(ClipOffset2D(0.8, 0.5, both), 2);
  EXPECT_NEAR(both[0], 0.5 * 0.4 * 0.625, 1e-12);
  EXPECT_NEAR(both[1], 0.5, 1e-12);
  double space[3] = {0, 0, -0.9};
  EXPECT_EQ(ClipOffset3D(0.5, 0.5, 0.3, space), 1);
  EXPECT_NEAR(space[2], -0.3, 1e-12);

  struct Case {
    double a, b, v;
    int32_t side;
  } cases[] = {{0, 1, 0.5, 1}, {0, 1, 1, 1},  {1, 0, 0.5, -1}, {1, 0, 0, -1},
               {0, 1, 2, 0},   {1, 0, -1, 0}, {2, 2, 2, 1},    {0, 1, kNaN, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(RangeSide(c.a, c.b, c.v), c.side) << c.a << " " << c.b << " " << c.v;
}
