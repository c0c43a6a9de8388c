#include "diagram/contour/contour_draw.h"

#include "diagram/diagram.h"
#include "platform/metafile.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace platform;

// A top view filling the page, on a recorded 100 x 100 pass.
struct TopView {
  DiagWindow w{nullptr, "Test"};
  MetafileDC dc{{100, 100}};
  Diagram d{DiagTopView};
  TopView() {
    drawtest::BeginPass(w, dc, 100, 100);
    d.window = &w;
    d.x = d.y = 0;
    d.width = d.height = 1;
    d.depth = 0.5; // the top view's height is twice the depth
    d.UpdateProjection();
  }
  Metafile Finish() {
    drawtest::EndPass(w);
    return dc.GetMetafile();
  }
};

TEST(ContourDraw, AreasTakeAllPointsAndLinesStartAtTheContour) {
  // A contour from bottom to top at x = 0.6, closed over corners 2 and 1.
  std::deque<ContourPolyline> lines = {{{{1, 1}, {1, 0}, {0.6, 0}, {0.6, 0.5}, {0.6, 1}}, 2},
                                       {{{0.2, 0.2}}, 0}};
  TopView v;
  DrawContourPolylines(v.d, lines, 0, true, true);
  const Metafile m = v.Finish();
  const auto polygons = drawtest::Of(m, MetaOp::Polygon);
  ASSERT_EQ(polygons.size(), 1u); // the one-point polyline is skipped
  EXPECT_EQ(polygons[0].v.size(), 10u);
  const auto polylines = drawtest::Of(m, MetaOp::Polyline);
  ASSERT_EQ(polylines.size(), 1u);
  EXPECT_EQ(polylines[0].v, (std::vector<int>{60, 100, 60, 50, 60, 0}));
}

TEST(ContourDraw, PlaneFillDrawsSubCellsWithTheirColours) {
  TopView v;
  v.d.contourColourDensity = 4;
  const std::vector<double> x = {0, 1}, y = {0, 1}, z = {0, 0, 1.5, 1.5};
  std::vector<double> seen;
  FillContourPlane(v.d, x, y, z, 0, {0.5}, [&](double value) {
    seen.push_back(value);
    return value < 0.5 ? 0x0000FF : 0xFF0000;
  });
  const Metafile m = v.Finish();
  EXPECT_EQ(drawtest::Count(m, MetaOp::Polygon), 15);
  ASSERT_EQ(seen.size(), 15u);
  for (double s : seen)
    EXPECT_TRUE(s == 0.25 || s == 0.75) << s; // midpoints of the steps below and above 0.5
}

} // namespace
