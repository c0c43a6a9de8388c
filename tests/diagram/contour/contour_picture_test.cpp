// The picture check a person makes: run with --gtest_also_run_disabled_tests; a top view of a
// two-peak field with colour-stepped areas and the contour lines of its levels is written to
// ORV_CONTOURS_PNG (default contours.png in the current folder).

#include "diagram/contour/contour_draw.h"
#include "diagram/contour/contour_levels.h"

#include "diagram/diagram.h"
#include "platform/dc.h"
#include "plot/draw/diag_window.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace platform;

TEST(ContourPicture, DISABLED_WritesATopViewWithSteppedAreasAndLines) {
  const int n = 121;
  std::vector<double> x, y, z;
  for (int i = 0; i < n; ++i) {
    x.push_back(i / (n - 1.0));
    y.push_back(i / (n - 1.0));
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double u = x[i], v = y[j];
      z.push_back(0.9 * std::exp(-((u - 0.3) * (u - 0.3) + (v - 0.4) * (v - 0.4)) / 0.03) +
                  0.7 * std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.65) * (v - 0.65)) / 0.02) + 0.05);
    }
  std::vector<double> levels;
  for (int k = 1; k <= 9; ++k)
    levels.push_back(k / 10.0);

  DiagWindow w(nullptr, "Test");
  MemoryDC dc({600, 600});
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 600, 600));
  Diagram d(DiagTopView);
  d.window = &w;
  d.x = d.y = 0.05;
  d.width = 0.9;
  d.depth = 0.45;
  d.UpdateProjection();
  d.contourColourDensity = 300;
  // A blue-to-red ramp over the steps.
  FillContourPlane(d, x, y, z, 0, levels, [](double v) {
    const int r = static_cast<int>(255 * v), b = 255 - r;
    return (b << 16) | (80 << 8) | r;
  });
  ContourTracer tracer(x, y, z);
  DrawError error;
  d.SetPenColor(0);
  for (double level : levels) {
    TraceContourLevel(tracer, level, 1, 297, false, 250, error);
    DrawContourPolylines(d, tracer.Polylines(), 0, false, true);
    tracer.ClearPolylines();
  }
  drawtest::EndPass(w);
  const char *path = std::getenv("ORV_CONTOURS_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "contours.png"));
}

} // namespace
