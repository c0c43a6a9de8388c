// The property dialogs as a single-diagram window keeps them: modeless, without a diagram
// picker, storing with "&Übernehmen" while they stay open.

#include "diagram/diagram.h"
#include "plot/props/layout_dialogs.h"
#include "plot/props/legend_dialog.h"
#include "plot/props/polynom_dialog.h"
#include "plot/props/res/layout_resources.h"
#include "plot/props/res/legend_resources.h"
#include "plot/props/res/polynom_resources.h"
#include "plot/window/diag_prn_win.h"
#include "plot/window/support/window_fixture.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using uitest::Click;
using uitest::Type;

TEST(ModelessPropertyDialogs, ApplyStoresIntoTheWindowsDiagramAndTheDialogsStayOpen) {
  uitest::Prompts prompts;
  DiagPrnWin window(nullptr, "Datensatz 1");
  ASSERT_TRUE(window.Create());
  Diagram &d = window.GetDiagram();
  wintest::AddLine(d, 2, "Kommentar");
  // Adding the curve is setup, so the mark is cleared here. Changed() further down can then be
  // true only because of the layout dialog's apply.
  window.SetChanged(false);

  LageDialog layout(&window, &d, nullptr, "Diagrammlayout (Datensatz 1)");
  ASSERT_TRUE(layout.Create());
  // With one fixed diagram and no list there is nothing to pick, so the picker is disabled.
  EXPECT_FALSE(layout.GetControl(kLagePickerId)->IsEnabled());
  Type(layout, kLageXId, "0.2");
  Click(layout, kCmdApply);
  EXPECT_TRUE(layout.Exists());
  EXPECT_DOUBLE_EQ(d.x, 0.2);
  EXPECT_TRUE(window.Changed());

  // -10 requests curve index 0.
  LegendeDialog legend(&window, &d, nullptr, -10, "Legende (Datensatz 1)");
  ASSERT_TRUE(legend.Create());
  EXPECT_EQ(GetDlgItemText(legend, kLegendEntryLabelId), "&Datensatzkommentar:");
  Type(legend, kLegendEntryId, "Neuer Kommentar");
  Click(legend, kCmdApply);
  EXPECT_STREQ(d.GetCurve(0)->legend, "Neuer Kommentar");

  PolynomDialog polynom(&window, &d, 0, "Polynom (Datensatz 1)");
  ASSERT_TRUE(polynom.Create());
  // No display mode is chosen here. Computing a polynomial for a curve that had none switches the
  // mode to PolyOverlay, which the apply then stores with the order.
  Type(polynom, kPolyOrderId, "1");
  Click(polynom, kPolyComputeId);
  Click(polynom, kCmdApply);
  EXPECT_EQ(d.GetCurve(0)->polyOrder, 1);
  EXPECT_EQ(d.GetCurve(0)->polyMode, PolyOverlay);
  polynom.SelectCurve(0);
  EXPECT_EQ(polynom.ShownCurve(), d.GetCurve(0));

  // The dialogs hold pointers to the window and its diagram, so they are destroyed while both
  // still exist.
  polynom.Destroy();
  legend.Destroy();
  layout.Destroy();
}

} // namespace
