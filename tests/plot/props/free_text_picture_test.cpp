// The picture check of the free-text dialog: run with --gtest_also_run_disabled_tests under
// xvfb-run; the PNG goes to ORV_PROPS_PNG_DIR.

#include "diagram/diagram.h"
#include "plot/props/free_text_dialog.h"
#include "plot/props/support/dialog_picture.h"
#include "plot/props/support/prop_fixture.h"
#include "plot/window/support/window_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FreeTextPicture, DISABLED_FreeTextDialog) {
  uitest::Prompts prompts;
  plottest::PropPlot plot(1);
  Diagram &d = plot.At(0);
  plotfile::AddAxes(d, 1);
  wintest::AddLine(d, 2, "Messung bei 20 °C");
  Curve *fit = wintest::AddLine(d, 3, "Ausgleichskurve");
  std::strcpy(fit->texts[0].text, "Maximum bei \\i{x} = 0.5");
  std::strcpy(fit->texts[1].text, "Übergang");
  fit->SetTextAbsolute(1, true);
  fit->SetTextChained(1, true);
  TexteDialog dialog(&plot.owner, &d, 1, 0, "Freie Texte - Messreihe, Diagramm 1");
  plottest::SnapDialog(dialog, "free_texts.png");
  dialog.Destroy();
}

} // namespace
