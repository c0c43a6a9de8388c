// The picture check of the polynomial dialog: run with --gtest_also_run_disabled_tests under
// xvfb-run; the PNG goes to ORV_PROPS_PNG_DIR.

#include "diagram/diagram.h"
#include "plot/props/polynom_dialog.h"
#include "plot/props/support/dialog_picture.h"
#include "plot/props/support/prop_fixture.h"
#include "plot/window/support/window_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(PolynomPicture, DISABLED_PolynomialDialog) {
  uitest::Prompts prompts;
  plottest::PropPlot plot(1);
  Diagram &d = plot.At(0);
  plotfile::AddAxes(d, 1);
  wintest::AddLine(d, 2, "Messung bei 20 °C");
  Curve *fit = wintest::AddLine(d, 3, "Ausgleichskurve");
  // Order 3 takes four coefficients, the index being the power of x: 0.2 + 1.25x - 0.75x² +
  // 0.0625x³, which gives 0.7625 at x = 1.
  fit->polyOrder = 3;
  fit->polyMode = PolyOverlay;
  fit->polyCoeff[0] = 0.2, fit->polyCoeff[1] = 1.25, fit->polyCoeff[2] = -0.75;
  fit->polyCoeff[3] = 0.0625;
  fit->polyFit[0] = -0.001, fit->polyFit[1] = 1.001;
  // The display range is wider than the fit range, so the picture shows two different pairs of
  // limits.
  fit->polyDisplay[0] = -0.1, fit->polyDisplay[1] = 1.1;
  fit->polyColor = 5;
  PolynomDialog dialog(&plot.owner, &d, 1, "Polynom - Messreihe, Diagramm 1");
  plottest::SnapDialog(dialog, "polynom.png");
  // SnapDialog leaves the dialog open, so it is closed here while its owner window still exists.
  dialog.Destroy();
}

} // namespace
