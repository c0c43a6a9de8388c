/*
 * Builds one diagram with many kinds of curve on shared axes, for tests that need broad painting
 * coverage. Axes come first, then the five curves with their styles, and scaling last, because it
 * depends on the data. The Y axis is logarithmic, so every curve's Y values are positive; new data
 * has to keep to that.
 */
#pragma once
// A framed 2-D diagram that shows most of what 2-D painting draws: a spline line-and-symbol
// curve with error bars, bars, a vector curve, data labels, a polynomial overlay, a framed
// legend, a logarithmic Y axis, axis titles, a rich-text title with Greek letters, super- and
// subscripts and an arrow, and symbols coded by height with their colour reference bar.

#include "diagram/axis/axis.h"
#include "diagram/diagram.h"
#include "diagram/support/plot_file.h"

#include <cstring>
#include <memory>

namespace plotfile {

// The caller owns the diagram. It has no window yet, so one must be attached before painting.
inline std::unique_ptr<Diagram> FullDiagram() {
  auto d = std::make_unique<Diagram>(Diag2D);
  AddAxes(*d, 1);
  d->width = 0.66;
  // With the left edge at 0.12, the diagram ends at 0.78 of the page width and leaves 0.22 free on
  // the right.
  d->x = 0.12;
  d->frameDrawn = 1;
  d->backgroundColour = 0xFFF8F0;
  d->dataAreaColour = 0xFFFFFF;
  d->legendShown = 1;
  d->legendFlags = LegendTitleCentred;
  d->legendX = 0.03, d->legendY = 0.97;
  std::strcpy(d->legendTitle, "Legende");
  std::strcpy(d->title, "Messung \\ga\\^2\\v \\>(,2) \\gb\\_i\\~ (\\gD\\gl)");
  std::strcpy(d->caption, "Bild 2: alle Kurvenarten");
  Axis *x = d->GetAxis(0, 0), *y = d->GetAxis(1, 0);
  x->SetTitle("Zeit t / s");
  y->SetTitle("Amplitude A\\_0\\~ / mV");
  y->SetType(AXIS_LOG_EXP, 1);

  Curve *spline =
      d->AddCurveFromArrays(Values({0.5, 2, 3.5, 5, 6.5, 8, 9.5}),
                            Values({20, 60, 35, 90, 50, 120, 80}), nullptr, 1, true, false);
  spline->color = 2;
  spline->interpolation = 1;
  spline->pattern = 0;
  spline->density = 20;
  spline->symbol = 7;
  spline->symbolSize = 110;
  spline->errorMode = 0;
  // Each array has one entry per curve point, seven here. The errors are smaller than the Y
  // values, 5 against 20 at the first point, so subtracting them stays above zero.
  spline->SetChannelArray(2, Values({5, 10, 8, 20, 10, 25, 15}), true);
  spline->SetChannelArray(3, Values({5, 10, 8, 20, 10, 25, 15}), true);
  std::strcpy(spline->legend, "Spline mit Fehlerbalken");

  Curve *bars =
      d->AddCurveFromArrays(Values({1, 2, 3, 4, 5, 6, 7, 8, 9}),
                            Values({2, 3, 5, 4, 6, 3.5, 2.5, 4.5, 3}), nullptr, 1, true, false);
  bars->color = 5;
  bars->density = -30;
  bars->barsDrawn = 1;
  bars->barWidth = 0.03;
  // A logarithmic axis has no zero to stand on; 1 is positive and lies below the smallest bar
  // value, 2.
  bars->barBase = 1;
  bars->border = 0;
  std::strcpy(bars->legend, "Balken");

  Curve *vectors = d->AddCurveFromArrays(Values({6.5, 7.5, 8.5, 9.5}), Values({300, 300, 300, 300}),
                                         nullptr, 1, true, false);
  vectors->color = 6;
  vectors->density = -30;
  vectors->errorMode = 1;
  vectors->SetChannelArray(1, Values({0.3, 0.5, 0.2, -0.4}), true);
  vectors->SetChannelArray(3, Values({200, 100, -150, 300}), true);
  std::strcpy(vectors->legend, "Vektoren");

  Curve *labelled = d->AddCurveFromArrays(Values({1, 3, 5, 7, 9}), Values({8, 16, 32, 64, 128}),
                                          nullptr, 1, true, false);
  labelled->color = 3;
  labelled->pattern = 2121;
  labelled->density = 15;
  labelled->symbol = 16;
  labelled->symbolSize = 90;
  DataLabelSettings labels;
  labels.interval = 2;
  labels.angle = 0;
  std::strcpy(labels.format, " %y.0f");
  labelled->SetDataLabels(labels);
  labelled->polyMode = 1;
  labelled->polyColor = 4;
  labelled->polyOrder = 2;
  // The coefficients rise with the power: 6 + 2x + 1.2x², which gives 6 at x = 0 and 146 at x =
  // 10.
  labelled->polyCoeff[0] = 6;
  labelled->polyCoeff[1] = 2;
  labelled->polyCoeff[2] = 1.2;
  labelled->polyDisplay[0] = 0;
  labelled->polyDisplay[1] = 10;
  std::strcpy(labelled->legend, "Datenlabel und Polynom");

  Curve *coded =
      d->AddCurveFromArrays(Values({1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5}),
                            Values({1.5, 2, 3, 5, 8, 13, 21, 34, 55}), nullptr, 1, true, false);
  coded->color = 1;
  coded->density = -30;
  coded->symbol = 19;
  coded->symbolSize = 140;
  // The limits 0 and 70 enclose the curve's Y values, which run from 1.5 to 55.
  coded->SetColorCoding(CodeSymbols, 0, 0x0000FF, 0xFF0000, 0, 70);
  coded->refX = 1.03;
  coded->refWidth = 80;
  coded->refFields = -64;
  coded->refLabelled = 1;
  std::strcpy(coded->legend, "farbcodiert");
  std::strcpy(coded->text2, "Farbskala");

  d->AutoScaleAll(1);
  // Set after automatic scaling, so that X ends up with exactly 0 to 10, the interval the
  // polynomial is shown on.
  x->SetRange(0, 10, 5);
  return d;
}

} // namespace plotfile
