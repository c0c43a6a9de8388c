// The picture check a person makes: run with --gtest_also_run_disabled_tests; 2-D curves (a
// spline with symbols, dashed straight lines with filled symbols and data labels, bars with a
// border, colour-coded symbols, character symbols and a polynomial overlay) painted into a
// memory bitmap written to ORV_CURVES2D_PNG (default curves2d.png in the current folder).

#include "diagram/diagram.h"
#include "diagram/support/plot_file.h"
#include "plot/draw/support/draw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using plotfile::Values;

// Each curve shows a different feature, and they share one 0..10 range on both axes. The checks
// cover just the error state and the writing of the file; how the picture looks is left to the
// viewer.
TEST(CurvesPicture, DISABLED_WritesTwoDimensionalCurves) {
  drawtest::ConfigDir config;
  DiagWindow w(nullptr, "Kurven");
  platform::MemoryDC dc({800, 600});
  Diagram d(2);
  plotfile::AddAxes(d, 1);
  for (int k = 0; k < 2; ++k)
    d.GetAxis(k, 0)->SetLimits(0, 10);
  d.window = &w;
  d.UpdateProjection();
  ASSERT_TRUE(drawtest::BeginPass(w, dc, 800, 600));
  d.SetFontSize(1, 10);
  // The data area's outline, for orientation.
  w.SetPenColor(0x808080);
  // Four corners as x, y pairs, running around the data area from the corner at its origin; the
  // count passed below is in points, not numbers.
  const double frame[8] = {d.x, d.y,           d.x + d.width, d.y, d.x + d.width, d.y + d.height,
                           d.x, d.y + d.height};
  d.DrawPolygon(frame, 4, false);

  Curve *spline =
      d.AddCurveFromArrays(Values({0.5, 2, 3.5, 5, 6.5, 8, 9.5}),
                           Values({6, 8.5, 7, 9, 7.5, 9.2, 8}), nullptr, 1, true, false);
  spline->color = 2;
  // Seven points are given, since three would be joined by straight pieces in this mode.
  spline->interpolation = 1;
  spline->pattern = 0;
  spline->symbol = 7;
  spline->symbolSize = 120;
  spline->errorMode = 0;
  spline->channels[2] = {nullptr, 0.4, ChannelAbsolute};
  spline->channels[3] = {nullptr, 0.4, ChannelAbsolute};

  Curve *vectors = d.AddCurveFromArrays(Values({6.5, 7.5, 8.5, 9.5}), Values({2, 2, 2, 2}), nullptr,
                                        1, true, false);
  vectors->color = 6;
  vectors->density = -30;
  vectors->errorMode = 1;
  // The arrows' x components, one per point; channel 3 holds the y components. The last arrow runs
  // from (9.5, 2) by (-0.4, 0.7) to (9.1, 2.7), so both signs are seen.
  vectors->SetChannelArray(1, Values({0.3, 0.5, 0.2, -0.4}), true);
  vectors->SetChannelArray(3, Values({0.8, 0.4, -0.6, 0.7}), true);

  Curve *dashed = d.AddCurveFromArrays(Values({0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5}),
                                       Values({4, 4.5, 5.5, 5, 6, 5.8, 6.3, 5.9, 6.6, 6.1}),
                                       nullptr, 1, true, false);
  dashed->color = 3;
  dashed->pattern = 2121;
  dashed->density = 20;
  dashed->symbol = 16; // filled triangle up
  dashed->symbolSize = 100;
  DataLabelSettings labels;
  // Ten points give labels at indices 0, 3, 6 and 9, taking the two formats in turn: the value
  // 4.0, then P3, the value 6.3, then P9.
  labels.interval = 3;
  labels.angle = 0;
  std::strcpy(labels.format, " %y.1f%| P%ixi");
  dashed->SetDataLabels(labels);

  Curve *bars = d.AddCurveFromArrays(Values({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                     Values({1.5, 2.5, 3.2, -1, 2.8, 12, 2, 1.2, 3.5}), nullptr, 1,
                                     true, false);
  bars->color = 5;
  bars->density = -30;
  bars->barsDrawn = 1;
  bars->barWidth = 0.04;
  // The bars start at 0.5 and not at the axis. The value -1 makes a bar downwards, cut at 0, and
  // the value 12 one cut at 10.
  bars->barBase = 0.5;
  bars->border = 0;

  Curve *coded = d.AddCurveFromArrays(Values({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                                      Values({9.6, 9.6, 9.6, 9.6, 9.6, 9.6, 9.6, 9.6, 9.6}),
                                      nullptr, 1, true, false);
  coded->color = 1;
  coded->density = -30;
  coded->symbol = 19; // filled star
  coded->symbolSize = 150;
  coded->SetColorCoding(4, 6, 0xFF0000, 0x0000FF, 0, 70); // symbols by point index

  Curve *letters = d.AddCurveFromArrays(Values({1.5, 3.5, 5.5, 7.5, 9.5}),
                                        Values({0.3, 0.3, 0.3, 0.3, 0.3}), nullptr, 1, true, false);
  letters->color = 1;
  letters->density = -30;
  letters->symbol = 65;
  letters->symbolSize = 100;
  // The overlay 1 + 0.2 x + 0.05 x^2 runs from 1 at x = 0 to 1 + 2 + 5 = 8 at x = 10, so it stays
  // inside the axes.
  letters->polyMode = 1;
  letters->polyColor = 4;
  letters->polyOrder = 2;
  letters->polyCoeff[0] = 1;
  letters->polyCoeff[1] = 0.2;
  letters->polyCoeff[2] = 0.05;
  letters->polyDisplay[0] = 0;
  letters->polyDisplay[1] = 10;
  letters->SetText(0, 0.3, 0.08, "Polynom 1 + 0,2 x + 0,05 x\\^2\\v, \\ga\\db\\v");
  letters->SetTextAbsolute(0, true);

  // Painted from the last curve to the first, so that curves added earlier lie on top and the
  // spline covers the others.
  for (int i = d.curveCount - 1; i >= 0; --i)
    d.PaintCurve(i, false);
  drawtest::EndPass(w);
  // Values outside the axis range, such as those of two bars, are cut without counting as an
  // error.
  EXPECT_EQ(d.error.severity, DrawErrNone) << d.error.text;
  const char *path = std::getenv("ORV_CURVES2D_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "curves2d.png"));
}
