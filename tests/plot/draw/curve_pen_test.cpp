/*
 * Draws curves through a CurvePen into a DiagWindow and checks what reaches the device, as pixels
 * of a MemoryDC or as records of a MetafileDC. A CurvePen may share a ColumnEnvelope, which keeps
 * the lowest and highest value seen in each column, so that only the parts of a line outside that
 * range are drawn. Each drawing runs between BeginPass and EndPass. Segments are gathered into
 * polylines, so a test that counts records in the middle of a pass has to call Flush first.
 */
#include "diagram/paint/curve_pen.h"

#include "platform/metafile.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using namespace platform;
using drawtest::Count;
using drawtest::Of;

constexpr int kW = 400, kH = 200;

// Envelope columns that coincide with device pixel columns of a kW-wide page.
ColumnEnvelope PixelEnvelope() { return ColumnEnvelope(kW + 1, -0.5 / kW, 1.0); }

// The start values form an empty span: the first dark row replaces both, and a bottom still at -1
// marks a column without a dark pixel.
struct Span {
  int top = 1 << 30, bottom = -1;
};

// Rows count downwards, so top is the smallest dark y. Only the extremes are kept; a hole between
// them does not show in the result.
std::vector<Span> DarkRows(const MemoryDC &dc) {
  std::vector<Span> spans(kW);
  for (int x = 0; x < kW; ++x)
    for (int y = 0; y < kH; ++y)
      if (dc.GetPixel({x, y}) != 0xFFFFFFu) {
        spans[x].top = std::min(spans[x].top, y);
        spans[x].bottom = std::max(spans[x].bottom, y);
      }
  return spans;
}

// The ASSERT returns from this helper only. If the pass cannot begin, draw and EndPass are skipped
// while the calling test goes on.
template <class Draw> void Pass(DiagWindow &w, DeviceContext &dc, Draw draw) {
  ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  draw();
  drawtest::EndPass(w);
}

TEST(ColumnEnvelope, ADenseNoisyCurveCoversTheSamePixelsAsItsSegments) {
  // The fixed seed gives the same noise on each run, so a failing column can be reproduced.
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 0.06);
  std::vector<double> u, v;
  // 40000 points over 400 columns are about 100 per column, enough for most of them to fall inside
  // a range already drawn.
  const int n = 40000;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / (n - 1);
    u.push_back(t);
    // A dense noisy stretch, then a slow smooth one and a steep return.
    v.push_back(t < 0.6 ? 0.5 + 0.25 * std::sin(12 * t) + noise(rng) : 0.2 + 0.6 * (t - 0.6));
  }
  DiagWindow w(nullptr, "Test");
  MemoryDC plain({kW, kH}), enveloped({kW, kH});
  MetafileDC calls({kW, kH});
  Pass(w, plain, [&] {
    // These factors make page coordinates equal to curve coordinates: x = u and y = v.
    CurvePen pen(w, 1, 0, 1, 0, 0);
    pen.MoveTo(u[0], v[0]);
    for (int i = 1; i < n; ++i)
      pen.LineTo(u[i], v[i]);
  });
  // The enveloped curve is drawn twice, once for its pixels and once for the number of device
  // calls.
  for (DeviceContext *dc :
       {static_cast<DeviceContext *>(&enveloped), static_cast<DeviceContext *>(&calls)}) {
    // Each device needs a fresh envelope. Ranges left from the first drawing would already cover
    // the curve and suppress the second.
    ColumnEnvelope env = PixelEnvelope();
    Pass(w, *dc, [&] {
      CurvePen pen(w, 1, 0, 1, 0, 0, &env);
      pen.SetColors(0, 0);
      pen.MoveTo(u[0], v[0]);
      for (int i = 1; i < n; ++i)
        pen.LineTo(u[i], v[i]);
    });
  }
  const auto a = DarkRows(plain), b = DarkRows(enveloped);
  int covered = 0;
  for (int x = 0; x < kW; ++x) {
    // A column the plain drawing leaves empty must stay empty with the envelope too.
    if (a[x].bottom < 0) {
      EXPECT_LT(b[x].bottom, 0) << x;
      continue;
    }
    ++covered;
    // One row of slack, because a line cut where it leaves the recorded range gets an end point
    // that is rounded on its own.
    EXPECT_NEAR(a[x].top, b[x].top, 1) << "column " << x;
    EXPECT_NEAR(a[x].bottom, b[x].bottom, 1) << "column " << x;
  }
  EXPECT_GT(covered, kW - 2);
  // Every column between its extremes is covered: no holes inside the drawn range.
  for (int x = 0; x < kW; ++x)
    for (int y = b[x].top + 1; y < b[x].bottom; ++y)
      if (enveloped.GetPixel({x, y}) == 0xFFFFFFu) {
        // A hole must be a hole of the segment-by-segment drawing too.
        EXPECT_NE(plain.GetPixel({x, y}), 0u) << x << "," << y;
      }
  const Metafile m = calls.GetMetafile();
  // Guards the saving itself: fewer than 1600 calls must do for 40000 points.
  const int deviceCalls = Count(m, MetaOp::Polyline) + Count(m, MetaOp::MoveTo);
  EXPECT_LT(deviceCalls, 4 * kW);
}

TEST(ColumnEnvelope, InsideTheDrawnRangeNothingIsDrawn) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({kW, kH});
  ColumnEnvelope env = PixelEnvelope();
  ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  CurvePen pen(w, 1, 0, 1, 0, 0, &env);
  pen.SetColors(0x0000FF, 0xFF0000);
  // A vertical segment in one column: all of it is new.
  pen.MoveTo(0.5, 0.4);
  pen.LineTo(0.5, 0.6);
  const int c = env.Column(0.5);
  EXPECT_DOUBLE_EQ(env.Low(c), 0.4);
  EXPECT_DOUBLE_EQ(env.High(c), 0.6);
  // The state is 1 after a line that went on above the range and 0 after one that ended inside it.
  EXPECT_EQ(env.State(), 1);
  // Without the flush the pending polyline would be missing from the count taken next.
  w.Flush();
  const std::size_t before = Of(dc.GetMetafile(), MetaOp::Polyline).size();
  // From inside, staying inside: nothing.
  pen.MoveTo(0.5, 0.45);
  pen.LineTo(0.5, 0.55);
  w.Flush();
  EXPECT_EQ(Of(dc.GetMetafile(), MetaOp::Polyline).size(), before);
  EXPECT_EQ(env.State(), 0);
  // Leaving at the top: only the part above 0.6 extends the column.
  pen.LineTo(0.5, 0.8);
  w.Flush();
  const auto lines = Of(dc.GetMetafile(), MetaOp::Polyline);
  ASSERT_EQ(lines.size(), before + 1);
  Point top;
  ASSERT_TRUE(w.PageToDevice(0.5, 0.8, top));
  // The record holds x and y in turn, so its last value is the y of the end point.
  EXPECT_EQ(lines.back().v[lines.back().v.size() - 1], top.y);
  EXPECT_DOUBLE_EQ(env.High(c), 0.8);
  EXPECT_DOUBLE_EQ(env.Low(c), 0.4);
  drawtest::EndPass(w);
}

TEST(ColumnEnvelope, ACurveDoublingBackStartsWhereItLeavesTheBand) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({kW, kH});
  ColumnEnvelope env = PixelEnvelope();
  ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  CurvePen pen(w, 1, 0, 1, 0, 0, &env);
  pen.SetColors(0, 0);
  // A band from 0.3 to 0.7 over x 0.1 .. 0.5.
  pen.MoveTo(0.1, 0.3);
  pen.LineTo(0.5, 0.3);
  pen.MoveTo(0.1, 0.7);
  pen.LineTo(0.5, 0.7);
  w.Flush();
  // Only the two borders have been drawn, yet each column between them now spans 0.3 to 0.7, so
  // the empty space inside counts as covered.
  const std::size_t before = Of(dc.GetMetafile(), MetaOp::Polyline).size();
  // Back and forth inside the band, then out to the right.
  pen.MoveTo(0.45, 0.5);
  pen.LineTo(0.15, 0.4);
  pen.LineTo(0.45, 0.6);
  w.Flush();
  EXPECT_EQ(Of(dc.GetMetafile(), MetaOp::Polyline).size(), before);
  pen.LineTo(0.7, 0.6);
  w.Flush();
  const auto lines = Of(dc.GetMetafile(), MetaOp::Polyline);
  ASSERT_EQ(lines.size(), before + 1);
  // The new line starts at the band's last column, not back at x 0.15.
  Point left;
  ASSERT_TRUE(w.PageToDevice(0.5, 0.6, left));
  EXPECT_NEAR(lines.back().v[0], left.x, 1);
  drawtest::EndPass(w);
}

TEST(ColumnEnvelope, CrossingTheBandSwitchesColourAndDrawsNothingInside) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({kW, kH});
  ColumnEnvelope env = PixelEnvelope();
  ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  CurvePen pen(w, 1, 0, 1, 0, 0, &env);
  pen.SetColors(0x0000FF, 0xFF0000);
  pen.MoveTo(0.1, 0.4);
  pen.LineTo(0.9, 0.4);
  pen.MoveTo(0.1, 0.6);
  pen.LineTo(0.9, 0.6);
  w.Flush();
  const std::size_t lines0 = Of(dc.GetMetafile(), MetaOp::Polyline).size();
  pen.MoveTo(0.2, 0.9);
  pen.LineTo(0.8, 0.1); // y = 0.6 at x 0.425, y = 0.4 at x 0.575
  w.Flush();
  const Metafile m = dc.GetMetafile();
  const auto lines = Of(m, MetaOp::Polyline);
  // One polyline runs from the start to the upper border and one from the lower border to the end;
  // the stretch between 0.6 and 0.4 adds none.
  ASSERT_EQ(lines.size(), lines0 + 2);
  const auto &above = lines[lines0].v, &below = lines[lines0 + 1].v;
  Point enter, leave;
  ASSERT_TRUE(w.PageToDevice(0.425, 0.6, enter));
  ASSERT_TRUE(w.PageToDevice(0.575, 0.4, leave));
  // The last pair of the upper line is where it enters the band, the first pair of the lower line
  // where it leaves.
  EXPECT_NEAR(above[above.size() - 2], enter.x, 1);
  EXPECT_NEAR(above.back(), enter.y, 1);
  EXPECT_NEAR(below[0], leave.x, 1);
  EXPECT_NEAR(below[1], leave.y, 1);
  const auto pens = Of(m, MetaOp::SelectPen);
  ASSERT_GE(pens.size(), 2u);
  // The first colour given to SetColors belongs to the part above the band, the second to the part
  // below.
  EXPECT_EQ(pens[pens.size() - 2].v[2], 0x0000FF);
  EXPECT_EQ(pens.back().v[2], 0xFF0000);
  EXPECT_EQ(Count(m, MetaOp::SelectPen), static_cast<int>(pens.size()));
  drawtest::EndPass(w);
}

TEST(ColumnEnvelope, GapsAreRecordedButNotDrawn) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({kW, kH});
  ColumnEnvelope env = PixelEnvelope();
  ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  CurvePen pen(w, 1, 0, 1, 0, 0, &env);
  pen.SetColors(0, 0);
  pen.MoveTo(0.1, 0.2);
  // With false as third argument the pen moves and the envelope learns the range, but no line is
  // drawn.
  pen.LineTo(0.3, 0.8, false);
  EXPECT_DOUBLE_EQ(w.CurrentX(), 0.3);
  w.Flush();
  EXPECT_EQ(Count(dc.GetMetafile(), MetaOp::Polyline), 0);
  const int c = env.Column(0.2);
  // The gap rises by 0.6 over 0.2, a slope of 3, and passes 0.5 at x 0.2. Within a column 1/400
  // wide it changes by 0.0075, hence the tolerance of 0.01.
  EXPECT_NEAR(env.Low(c), 0.5, 0.01);
  EXPECT_NEAR(env.High(c), 0.5, 0.01);
  drawtest::EndPass(w);
}

TEST(CurvePen, MapsCurvePointsAndSkipsNaN) {
  DiagWindow w(nullptr, "Test");
  MetafileDC dc({kW, kH});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  // x = u / 10 + 0.1, y = v / 2 + 0.1 + u / 20
  CurvePen pen(w, 0.1, 0.05, 0.5, 0.1, 0.1);
  pen.SetColors(0x00FF00, 0xFF0000);
  EXPECT_EQ(w.PenColor(), 0x00FF00);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  pen.MoveTo(0, 0);
  pen.LineTo(2, 0.2);
  // NaN lifts the pen, so the next LineTo only sets a new start: u = 4, v = 0.2 gives x = 0.5 and
  // y = 0.1 + 0.1 + 0.2 = 0.4.
  pen.LineTo(nan, 1);
  pen.LineTo(4, 0.2);
  pen.LineTo(6, 0);
  // An infinite point is dropped as well: the second polyline still ends at (0.7, 0.4).
  pen.LineTo(std::numeric_limits<double>::infinity(), 0);
  drawtest::EndPass(w);
  const auto lines = Of(dc.GetMetafile(), MetaOp::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  // The page mapping still answers after EndPass. EXPECT is used because ASSERT cannot stand in a
  // lambda that returns a value.
  auto dev = [&](double x, double y) {
    Point p;
    EXPECT_TRUE(w.PageToDevice(x, y, p));
    return std::vector<int>{p.x, p.y};
  };
  std::vector<int> first = dev(0.1, 0.1), to = dev(0.3, 0.3);
  first.insert(first.end(), to.begin(), to.end());
  EXPECT_EQ(lines[0].v, first);
  std::vector<int> second = dev(0.5, 0.4), end = dev(0.7, 0.4);
  second.insert(second.end(), end.begin(), end.end());
  EXPECT_EQ(lines[1].v, second);
}

TEST(CurvePen, LinesToDrawsWhatLineToDrawsPointByPoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> u, v;
    bool envelope;
  } cases[] = {
      {{1, 2, 3, 4, 5}, {0.2, 0.8, 0.1, 0.9, 0.5}, false},
      {{1, 2, nan, 4, 5, 6}, {0.2, 0.8, 0.1, 0.9, 0.5, 0.3}, false}, // NaN lifts the pen
      {{1, inf, 3, 4}, {0.2, 0.8, 0.1, 0.9}, false},                 // off the finite page
      {{1, 2, 3, 4, 5}, {0.2, 0.8, 0.1, 0.9, 0.5}, true},
  };
  for (const Case &c : cases) {
    auto draw = [&](bool batch) {
      // Window, device and envelope are new for each run, so both ways of drawing start from the
      // same state.
      DiagWindow w(nullptr, "Test");
      MetafileDC dc({kW, kH});
      EXPECT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
      ColumnEnvelope envelope(kW);
      CurvePen pen(w, 0.1, 0.05, 0.5, 0.1, 0.1, c.envelope ? &envelope : nullptr);
      pen.MoveTo(0, 0);
      if (batch)
        pen.LinesTo(c.u.data(), c.v.data(), c.u.size());
      else
        for (std::size_t i = 0; i < c.u.size(); ++i)
          pen.LineTo(c.u[i], c.v[i]);
      pen.LineTo(6.5, 0.4); // after the run the pen goes on from its last point
      drawtest::EndPass(w);
      return dc.GetMetafile().Records();
    };
    const auto batch = draw(true), single = draw(false);
    // Two empty recordings would compare equal and prove nothing.
    EXPECT_FALSE(batch.empty());
    EXPECT_TRUE(batch == single) << c.u.size() << " points";
  }
}

TEST(ColumnEnvelope, ColumnsClampToTheBorders) {
  ColumnEnvelope env(11);
  EXPECT_EQ(env.LastColumn(), 10);
  EXPECT_EQ(env.Column(-3), 0);
  // Eleven columns make ten steps: 0.55 * 10 = 5.5 is cut down to 5, not rounded to 6.
  EXPECT_EQ(env.Column(0.55), 5);
  EXPECT_EQ(env.Column(1e30), 10);
  EXPECT_EQ(env.Column(std::nan("")), 0);
  ColumnEnvelope two(1); // at least two columns
  EXPECT_EQ(two.LastColumn(), 1);
  // An untouched column has its low end above its high end, which marks it as empty.
  EXPECT_DOUBLE_EQ(env.Low(3), 1.0);
  EXPECT_DOUBLE_EQ(env.High(3), 0.0);
}

} // namespace
