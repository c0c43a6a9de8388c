/*
 * Checks how a dashed pen turns points into lines, both by the pixels of a memory bitmap and by
 * the calls recorded in a metafile. Pass opens a drawing pass on a window, lets a lambda create a
 * DashPen and draw, and closes the pass before the output is read back. The tests go from pattern
 * codes through phase, steep segments, depth, NaN gaps and hidden lines to a comparison of two
 * ways to draw the same curve. The last one leaves the pen aside and compares the window's LinesTo
 * with a plain polyline.
 */
#include "diagram/paint/dash_pen.h"

#include "base/array/arry.h"
#include "diagram/diagram.h"
#include "diagram/trace/line_trace.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace platform;

constexpr int kW = 400, kH = 200;

// Must return void because ASSERT_TRUE leaves with a plain return. That ends only this helper:
// after a failed start draw is skipped, but the calling test goes on.
template <class Draw> void Pass(DiagWindow &w, DeviceContext &dc, Draw draw) {
  ASSERT_TRUE(drawtest::BeginPass(w, dc, kW, kH));
  draw();
  drawtest::EndPass(w);
}

bool Dark(const MemoryDC &dc, int x, int y) { return dc.GetPixel({x, y}) != 0xFFFFFFu; }

// Lengths of the alternating dark and light runs along pixel row y, starting with the first
// dark pixel.
std::vector<int> Runs(const MemoryDC &dc, int y) {
  std::vector<int> runs;
  int x = 0;
  while (x < kW && !Dark(dc, x, y))
    ++x;
  bool dark = true;
  int start = x;
  // Goes one step past the last pixel so that the final run is closed as well; the test x < kW
  // keeps that step from reading outside the bitmap. A row without dark pixels gives a single run
  // of length 0.
  for (; x <= kW; ++x) {
    const bool d = x < kW && Dark(dc, x, y);
    if (d != dark || x == kW) {
      runs.push_back(x - start);
      start = x;
      dark = d;
    }
  }
  return runs;
}

int RowOf(const MemoryDC &dc, int x) {
  for (int y = 0; y < kH; ++y)
    if (Dark(dc, x, y))
      return y;
  return -1;
}

TEST(DashPen, PatternCodesGiveTheirShares) {
  DiagWindow w(nullptr, "Test");
  DashPen pen(w, 1, 0, 1, 0, 0);
  // The four digits are dash, gap, dash, gap as shares of their sum, divided by the repeats: 2121
  // sums to 6, so at 4 repeats the first dash is 2/6/4 = 0.5/6. Code 1 has only the last gap, 1/2
  // at 2 repeats. Codes of 0 or less give dashes of 1e30, in effect a solid line.
  struct Case {
    int32_t code;
    double repeats;
    double dash[4];
  } cases[] = {
      {0, 4, {1e30, 0, 1e30, 0}},
      {-2121, 4, {1e30, 0, 1e30, 0}},
      {2121, 1, {2.0 / 6, 1.0 / 6, 2.0 / 6, 1.0 / 6}},
      {2121, 4, {0.5 / 6, 0.25 / 6, 0.5 / 6, 0.25 / 6}},
      {4010, 1, {0.8, 0, 0.2, 0}},
      {1, 2, {0, 0, 0, 0.5}},
  };
  for (const Case &c : cases) {
    pen.SetPattern(c.repeats, c.code);
    EXPECT_DOUBLE_EQ(pen.PatternLength(), 1 / c.repeats);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(pen.Dash(i), c.dash[i], 1e-12) << c.code << " dash " << i;
    EXPECT_EQ(pen.Phase(), 0);
  }
}

TEST(DashPen, DashLengthsOnThePixelsFollowTheCodeAcrossSegments) {
  DiagWindow w(nullptr, "Test");
  MemoryDC one({kW, kH}), many({kW, kH});
  // Pattern length 1/4 of the page width: 100 pixels, i.e. dashes of 33 and gaps of 17.
  Pass(w, one, [&] {
    DashPen pen(w, 1, 0, 1, 0, 0);
    pen.SetPattern(4, 2121);
    pen.MoveTo(0, 0.5);
    pen.PolyTo(1, 0.5, 0, PieceFromPoint | PieceToPoint);
  });
  const std::vector<int> runs = Runs(one, kH / 2);
  ASSERT_GE(runs.size(), 7u);
  // The last run is left out because the page edge may cut it short. Even indices are dashes, 2/6
  // of 100 pixels, odd ones gaps, 1/6.
  for (std::size_t i = 0; i + 1 < runs.size(); ++i)
    EXPECT_NEAR(runs[i], i % 2 == 0 ? 100.0 / 3 : 100.0 / 6, 1.5) << "run " << i;
  // The phase carries over from segment to segment: 97 pieces give the same pixels.
  Pass(w, many, [&] {
    DashPen pen(w, 1, 0, 1, 0, 0);
    pen.SetPattern(4, 2121);
    pen.MoveTo(0, 0.5);
    // A piece is about 400 / 97 = 4.1 pixels long, far shorter than a dash of 33, so a phase
    // restarted at every piece would leave a solid line.
    for (int i = 1; i <= 97; ++i)
      pen.PolyTo(i / 97.0, 0.5, 0, 0);
  });
  EXPECT_EQ(Runs(many, kH / 2), runs);
}

TEST(DashPen, SolidCodesDrawOnePolylineWithoutMoves) {
  for (int32_t code : {0, -5, 4010}) {
    DiagWindow w(nullptr, "Test");
    MetafileDC calls({kW, kH});
    Pass(w, calls, [&] {
      DashPen pen(w, 1, 0, 1, 0, 0);
      pen.SetPattern(50, code);
      pen.MoveTo(0, 0.2);
      for (int i = 1; i <= 200; ++i) {
        pen.PolyTo(i / 200.0, 0.2 + 0.3 * std::sin(i * 0.1), 0, 3);
        // 100 * 0.1 is exactly 10.0 in doubles, so this is the very point the pen stands on and
        // the polyline must not be split.
        if (i == 100)
          pen.MoveTo(0.5, 0.2 + 0.3 * std::sin(10.0)); // where it stands: no break
      }
    });
    const Metafile m = calls.Close();
    EXPECT_EQ(drawtest::Count(m, MetaOp::Polyline), 1) << code;
    EXPECT_EQ(drawtest::Count(m, MetaOp::LineTo), 0) << code;
  }
}

TEST(DashPen, SteepSegmentsAreLeftOutOrHinted) {
  DiagWindow w(nullptr, "Test");
  // A slope of 1e33 is far steeper than the 45 degree limit, so the middle stays empty in every
  // row. PieceFromPoint leaves a hint at the start, PieceToPoint one at the end; the probes sit 4
  // pixels inside the ends, within the 20 pixels of the pattern length.
  struct Case {
    int32_t flags;
    bool start, middle, end;
  } cases[] = {
      {0, false, false, false},
      {PieceFromPoint, true, false, false},
      {PieceToPoint, false, false, true},
      {PieceFromPoint | PieceToPoint, true, false, true},
  };
  for (const Case &c : cases) {
    MemoryDC dc({kW, kH});
    double endX = 0, endY = 0;
    Pass(w, dc, [&] {
      DashPen pen(w, 1, 0, 1, 0, 0);
      pen.SetPattern(10, 0); // pattern length 0.1: 20 pixels vertically
      pen.SetSteepAngle(4500);
      pen.MoveTo(0.5, 0.05);
      pen.PolyTo(0.5, 0.95, 1e33, c.flags);
      // Though the middle is not drawn, the pen must stand at the segment's end, where the next
      // one starts.
      endX = pen.CurrentX(), endY = pen.CurrentY();
    });
    const int x = kW / 2;
    EXPECT_EQ(Dark(dc, x, kH - 14), c.start) << c.flags; // 0.07
    EXPECT_FALSE(Dark(dc, x, kH / 2)) << c.flags;
    EXPECT_EQ(Dark(dc, x, 14), c.end) << c.flags; // 0.93
    EXPECT_EQ(endX, 0.5);
    EXPECT_EQ(endY, 0.95);
  }
  // A shallow slope, a short steep piece from a point or the rule switched off (90 degrees)
  // draw all.
  for (int variant = 0; variant < 3; ++variant) {
    MemoryDC dc({kW, kH});
    Pass(w, dc, [&] {
      DashPen pen(w, 1, 0, 1, 0, 0);
      pen.SetPattern(10, 0);
      pen.SetSteepAngle(variant == 2 ? 9000 : 4500);
      pen.MoveTo(0.5, 0.05);
      // Variant 0 passes the mild slope 0.5, variant 1 ends at 0.2 and variant 2 has the limit at
      // 90 degrees. Variant 1 does not reach the middle row, which is why that check skips it.
      pen.PolyTo(0.5, variant == 1 ? 0.2 : 0.95, variant == 0 ? 0.5 : 1e33, PieceFromPoint);
    });
    EXPECT_TRUE(Dark(dc, kW / 2, kH - 20)) << variant; // 0.1
    if (variant != 1) {
      EXPECT_TRUE(Dark(dc, kW / 2, kH / 2)) << variant;
    }
  }
}

TEST(DashPen, DepthShiftsThePointOnThePage) {
  DiagWindow w(nullptr, "Test");
  MetafileDC calls({kW, kH});
  Pass(w, calls, [&] {
    // 0.5 and 0.4 scale x and y, 0.1 and 0.2 shift the origin; SetDepth adds 0.2 to x and 0.1 to y
    // per unit of z.
    DashPen pen(w, 0.5, 0, 0.4, 0.1, 0.2);
    pen.SetDepth(0.2, 0.1);
    pen.MoveTo3(0.5, 0.5, 0.5);
    // page (0.1 + 0.25 + 0.1, 0.2 + 0.2 + 0.05)
    EXPECT_NEAR(w.CurrentX(), 0.45, 1e-12);
    EXPECT_NEAR(w.CurrentY(), 0.45, 1e-12);
    pen.PolyTo3(1, 1, 1, 0, 3);
    EXPECT_NEAR(w.CurrentX(), 0.8, 1e-12);
    EXPECT_NEAR(w.CurrentY(), 0.7, 1e-12);
  });
}

TEST(DashPen, NaNLiftsThePenUntilTheNextPoint) {
  DiagWindow w(nullptr, "Test");
  MemoryDC dc({kW, kH});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Pass(w, dc, [&] {
    DashPen pen(w, 1, 0, 1, 0, 0);
    pen.SetPattern(4, 2121);
    pen.MoveTo(0, 0.5);
    pen.PolyTo(0.3, 0.5, 0, 3);
    pen.PolyTo(nan, 0.5, 0, 3);
    pen.PolyTo(0.6, 0.25, 0, 3); // starts anew, a fresh dash
    pen.PolyTo(0.9, 0.25, 0, 3);
    // 0.3 = dash, gap, dash, gap (0.25) and 0.05 of the next dash.
    EXPECT_EQ(pen.Phase(), 0);
    EXPECT_NEAR(pen.Remaining(), 0.25 / 3 - 0.05, 1e-12);
  });
  for (int x = 125; x < 235; ++x)
    EXPECT_FALSE(Dark(dc, x, kH / 2) || Dark(dc, x, kH / 2 + 50)) << x;
  EXPECT_TRUE(Dark(dc, 241, kH * 3 / 4)); // the new run starts with a dash
}

TEST(DashPen, HiddenLinesShowOnlyAboveOrBelowWhatWasDrawn) {
  DiagWindow w(nullptr, "Test");
  Diagram d(Diag3D);
  // With the unit square at the origin and no depth, diagram coordinates equal page coordinates,
  // which the pixel rows below rely on.
  d.x = 0, d.y = 0, d.width = 1, d.height = 1, d.depth = 0;
  d.UpdateProjection();
  MemoryDC dc({kW, kH});
  Pass(w, dc, [&] {
    DashPen pen = d.InitDashPen(w, true);
    ASSERT_NE(pen.Envelope(), nullptr);
    pen.SetPattern(1, 0);
    pen.SetColors(0x000000, 0x0000FF);
    pen.MoveTo(0.1, 0.5);
    // Nothing was drawn before, so this line shows and becomes both bounds, at 0.5. The next one
    // moves the lower bound to 0.25, and 0.4 then falls between them.
    pen.PolyTo(0.9, 0.5, 0, 3);
    pen.MoveTo(0.1, 0.25); // below: shows in the lower-side colour
    pen.PolyTo(0.9, 0.25, 0, 3);
    pen.MoveTo(0.1, 0.4); // between: hidden
    pen.PolyTo(0.5, 0.4, 0, 3);
    pen.ResetHidden();
    pen.MoveTo(0.5, 0.4); // after the reset it shows again
    pen.PolyTo(0.9, 0.4, 0, 3);
  });
  EXPECT_EQ(RowOf(dc, 100), kH / 2);
  EXPECT_EQ(dc.GetPixel({100, kH * 3 / 4}), 0x0000FFu); // the lower-side colour
  EXPECT_FALSE(Dark(dc, 100, kH - 80));
  EXPECT_TRUE(Dark(dc, 300, kH - 80));
}

// Hands every point to the dashed pen on its own: the point-by-point path runs are checked
// against.
class PointByPoint final : public LinePen {
public:
  explicit PointByPoint(DashPen &pen) : pen_(pen) {}
  void MoveTo(double x, double y) override { pen_.MoveTo(x, y); }
  void PolyTo(double x, double y, double s, int32_t f) override { pen_.PolyTo(x, y, s, f); }
  void MoveTo3(double x, double y, double z) override { pen_.MoveTo3(x, y, z); }
  void PolyTo3(double x, double y, double z, double s, int32_t f) override {
    pen_.PolyTo3(x, y, z, s, f);
  }

private:
  // Not owned. The wrapped pen keeps the position and the phase, so it must outlive this object.
  DashPen &pen_;
};

TEST(DashPen, RunsDrawWhatThePointByPointPathDraws) {
  // A wave leaving the square at all four sides, with NaN gaps, on a diagram-like page map.
  struct Case {
    // The curve spans about 1.1 * 0.8 * 640 = 563 pixels, so 1000 points put about 2 on a pixel
    // column and 1000000 nearly 1800.
    uint32_t points;
    int32_t code;
    double repeats;
    double steep; // hundredths of a degree
    int hidden;   // hidden-line columns
  } cases[] = {
      {1000, 0, 10, 9000, 0},       {1000, 2121, 10, 9000, 0},   {1000, 2121, 40, 4500, 0},
      {1000, 0, 10, 8000, 0},       {1000, 2121, 10, 9000, 300}, {1000000, 0, 10, 9000, 0},
      {1000000, 2121, 25, 9000, 0}, {1000000, 4010, 7, 6000, 0},
  };
  constexpr int W = 640, H = 480;
  for (const Case &c : cases) {
    Arry x(ArrDouble, c.points), y(ArrDouble, c.points);
    auto *px = reinterpret_cast<double *>(x.FirstElementPtr());
    auto *py = reinterpret_cast<double *>(y.FirstElementPtr());
    for (uint32_t i = 0; i < c.points; ++i) {
      const double t = static_cast<double>(i) / (c.points - 1);
      px[i] = -0.05 + 1.1 * t;
      py[i] = 0.5 + 0.65 * std::sin(31 * t) * std::cos(7 * t);
      if (i % 97 == 50 && i < 600)
        py[i] = std::numeric_limits<double>::quiet_NaN();
    }
    auto draw = [&](DeviceContext &dc, bool runs) {
      DiagWindow w(nullptr, "Test");
      EXPECT_TRUE(drawtest::BeginPass(w, dc, W, H));
      // Window and pen are new for each pass, so no phase or hidden-line bounds come over from the
      // one before.
      DashPen pen(w, 0.8, 0.02, 0.7, 0.1, 0.15, c.hidden, 0.1, 0.8);
      pen.SetPattern(c.repeats, c.code);
      pen.SetSteepAngle(c.steep);
      if (runs) {
        TraceLine(x, y, pen);
      } else {
        PointByPoint single(pen);
        TraceLine(x, y, single);
      }
      drawtest::EndPass(w);
    };
    MetafileDC runCalls({W, H}), singleCalls({W, H});
    draw(runCalls, true);
    draw(singleCalls, false);
    const Metafile a = runCalls.Close(), b = singleCalls.Close();
    // Two empty recordings would be equal too; this makes sure something was drawn.
    EXPECT_GT(drawtest::Count(a, MetaOp::Polyline), 0);
    EXPECT_TRUE(a.Records() == b.Records()) << c.points << " points, code " << c.code;
    MemoryDC runPixels({W, H}), singlePixels({W, H});
    draw(runPixels, true);
    draw(singlePixels, false);
    int differing = 0;
    for (int j = 0; j < H; ++j)
      for (int i = 0; i < W; ++i)
        differing += runPixels.GetPixel({i, j}) != singlePixels.GetPixel({i, j});
    EXPECT_EQ(differing, 0) << c.points << " points, code " << c.code;
  }
}

} // namespace

namespace {

// Dense curve points fall many to a device pixel; the surface draws each pixel's point once.
// The pixels stay those of one polyline through every point, for plain and XOR drawing and
// thin and wide pens, and for a run that never leaves its first pixel.
TEST(PageSurfaceLines, RepeatedPixelsDrawWhatAllPointsDraw) {
  constexpr int W = 640, H = 480;
  constexpr uint32_t kPoints = 200000;
  std::vector<double> u(kPoints), v(kPoints), still(kPoints, 0.5);
  for (uint32_t i = 0; i < kPoints; ++i) {
    u[i] = 0.05 + 0.9 * i / (kPoints - 1.0);
    v[i] = 0.5 + 0.4 * std::sin(25 * u[i]) * std::exp(-u[i]);
  }
  // With XOR a pixel drawn twice is back to its old colour, so a point wrongly dropped or repeated
  // can show there even where copying hides it.
  for (const int rop : {R2_COPYPEN, R2_XORPEN})
    for (const double width : {0.0, 1.5})
      for (const bool moving : {true, false}) {
        const std::vector<double> &y = moving ? v : still;
        const std::vector<double> &x = moving ? u : still;
        MemoryDC surface({W, H}), plain({W, H});
        std::vector<Point> all;
        for (MemoryDC *dc : {&surface, &plain}) {
          DiagWindow w(nullptr, "Test");
          ASSERT_TRUE(drawtest::BeginPass(w, *dc, W, H));
          dc->SetROP2(rop);
          w.SetPenColor(0x3080C0);
          w.SetPenWidth(width);
          w.MoveTo(x[0], y[0]);
          if (dc == &surface) {
            // MoveTo already took point 0, so the run starts at element 1; the plain polyline gets
            // all the points, the first included.
            w.LinesTo(x.data() + 1, y.data() + 1, kPoints - 1, PageAffine{});
            w.Flush();
          } else {
            for (uint32_t i = 0; i < kPoints; ++i) {
              Point p;
              w.PageToDevice(x[i], y[i], p);
              all.push_back(p);
            }
            dc->Polyline(all);
          }
          drawtest::EndPass(w);
        }
        int differing = 0, drawn = 0;
        for (int j = 0; j < H; ++j)
          for (int i = 0; i < W; ++i) {
            differing += surface.GetPixel({i, j}) != plain.GetPixel({i, j});
            drawn += surface.GetPixel({i, j}) != 0xFFFFFFu;
          }
        EXPECT_EQ(differing, 0) << "rop " << rop << ", width " << width << ", moving " << moving;
        // The moving curve must leave more than 500 pixels, so that two blank surfaces cannot
        // pass. A run within one pixel may draw nothing, and -1 lets that through.
        EXPECT_GT(drawn, moving ? 500 : -1);
      }
}

} // namespace
