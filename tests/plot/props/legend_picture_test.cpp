// The picture check of the legend dialog with its preview: run with
// --gtest_also_run_disabled_tests under xvfb-run; the PNG goes to ORV_PROPS_PNG_DIR.

#include "diagram/diagram.h"
#include "platform/dc.h"
#include "plot/props/legend_dialog.h"
#include "plot/props/support/dialog_picture.h"
#include "plot/props/support/prop_fixture.h"
#include "plot/window/support/window_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The DISABLED_ prefix makes GoogleTest skip the test unless disabled tests are requested.
TEST(LegendPicture, DISABLED_LegendDialogWithItsPreview) {
  uitest::Prompts prompts;
  plottest::PropPlot plot(2);
  Diagram &d = plot.At(1);
  plotfile::AddAxes(d, 1);
  wintest::AddLine(d, 2, "Messung bei 20 °C");
  wintest::AddLine(d, 3, "Ausgleichskurve")->polyOrder = 2;
  std::strcpy(d.GetCurve(1)->text2, "Polynom 2. Ordnung");
  d.legendShown = 1;
  d.legendX = 0.55, d.legendY = 0.9;
  std::strcpy(d.legendTitle, "Kennlinien");
  // The plot is painted into memory first because the preview needs a computed layout. Without it
  // the picture could be taken while the legend box is still empty.
  platform::MemoryDC dc({800, 500});
  plot.owner.SetOutputDC(&dc);
  ASSERT_TRUE(plot.owner.MapPage({0, 0, 800, 500}));
  d.Paint(&plot.owner, 0, 0);
  plot.owner.ReleaseObjects();
  plot.owner.SetOutputDC(nullptr);
  // The request -11 opens the dialog on curve index 1, the one with a polynomial, so the
  // polynomial entry is enabled in the picture.
  LegendeDialog dialog(&plot.owner, nullptr, &plot.list, -11, "Legende - Messreihe");
  plottest::SnapDialog(dialog, "legend.png");
  dialog.Destroy();
}

} // namespace
