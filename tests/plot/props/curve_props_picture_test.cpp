// The picture checks of the legend, free-text and polynomial dialogs: run with
// --gtest_also_run_disabled_tests under xvfb-run; the PNGs go to ORV_PROPS_PNG_DIR.

#include "diagram/diagram.h"
#include "platform/dc.h"
#include "plot/props/free_text_dialog.h"
#include "plot/props/legend_dialog.h"
#include "plot/props/polynom_dialog.h"
#include "plot/props/support/dialog_picture.h"
#include "plot/props/support/prop_fixture.h"
#include "plot/window/support/window_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The last diagram of plot with a measured curve and a fitted one; the fitted curve.
Curve *AddTwoCurves(plottest::PropPlot &plot) {
  // Fills the last diagram in the list, so with PropPlot(2) it is index 1 that gets the axes and
  // curves, the same diagram the legend test holds as d.
  Diagram &d = plot.At(plot.list.Count() - 1);
  plotfile::AddAxes(d, 1);
  wintest::AddLine(d, 2, "Messung bei 20 °C");
  return wintest::AddLine(d, 3, "Ausgleichskurve");
}

TEST(CurvePropsPicture, DISABLED_LegendDialogWithItsPreview) {
  uitest::Prompts prompts;
  plottest::PropPlot plot(2);
  // This reference and the one AddTwoCurves takes must name the same diagram, or the legend
  // settings below would end up on another one than the curves.
  Diagram &d = plot.At(1);
  AddTwoCurves(plot)->polyOrder = 2;
  std::strcpy(d.GetCurve(1)->text2, "Polynom 2. Ordnung");
  d.legendShown = 1;
  d.legendX = 0.55, d.legendY = 0.9;
  std::strcpy(d.legendTitle, "Kennlinien");
  // A paint gives the preview the diagram's measures.
  platform::MemoryDC dc({800, 500});
  plot.owner.SetOutputDC(&dc);
  ASSERT_TRUE(plot.owner.MapPage({0, 0, 800, 500}));
  d.Paint(&plot.owner, 0, 0);
  // The owner holds a pointer to the local dc. It is detached before the dialog opens, and dc,
  // declared after plot, is destroyed before it.
  plot.owner.ReleaseObjects();
  plot.owner.SetOutputDC(nullptr);
  LegendeDialog dialog(&plot.owner, nullptr, &plot.list, -11, "Legende - Messreihe");
  plottest::SnapDialog(dialog, "legend.png");
  dialog.Destroy();
}

TEST(CurvePropsPicture, DISABLED_FreeTextDialog) {
  uitest::Prompts prompts;
  plottest::PropPlot plot(1);
  Curve *fit = AddTwoCurves(plot);
  // The stored text holds a single backslash, as \i{x}, so the picture shows how the dialog
  // presents markup in a text.
  std::strcpy(fit->texts[0].text, "Maximum bei \\i{x} = 0.5");
  std::strcpy(fit->texts[1].text, "Übergang");
  // Only the second text is absolute and chained; the first keeps its defaults.
  fit->SetTextAbsolute(1, true);
  fit->SetTextChained(1, true);
  TexteDialog dialog(&plot.owner, &plot.At(0), 1, 0, "Freie Texte - Messreihe, Diagramm 1");
  plottest::SnapDialog(dialog, "free_texts.png");
  dialog.Destroy();
}

TEST(CurvePropsPicture, DISABLED_PolynomialDialog) {
  uitest::Prompts prompts;
  plottest::PropPlot plot(1);
  Curve *fit = AddTwoCurves(plot);
  fit->polyOrder = 3;
  fit->polyMode = PolyOverlay;
  // Order 3 takes four coefficients, index 0 to 3.
  fit->polyCoeff[0] = 0.2, fit->polyCoeff[1] = 1.25, fit->polyCoeff[2] = -0.75;
  fit->polyCoeff[3] = 0.0625;
  // The display range, -0.1 to 1.1, is wider than the fit range, -0.001 to 1.001, so the two pairs
  // can be told apart in the picture.
  fit->polyFit[0] = -0.001, fit->polyFit[1] = 1.001;
  fit->polyDisplay[0] = -0.1, fit->polyDisplay[1] = 1.1;
  fit->polyColor = 5;
  PolynomDialog dialog(&plot.owner, &plot.At(0), 1, "Polynom - Messreihe, Diagramm 1");
  plottest::SnapDialog(dialog, "polynom.png");
  dialog.Destroy();
}

} // namespace
