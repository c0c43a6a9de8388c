// The picture checks a person makes: run with --gtest_also_run_disabled_tests under xvfb-run;
// each test writes its dialog to ORV_<NAME>_PNG (default <name>.png in the current folder).

#include "plot/props/axis_dialog.h"
#include "plot/props/contour_dialog.h"
#include "plot/props/curve_dialog.h"

#include "diagram/axis/axis_group.h"
#include "diagram/curve.h"
#include "platform/controls/tab_control.h"
#include "plot/draw/diag_window.h"
#include "plot/props/res/axis_resources.h"
#include "plot/props/res/curve_resources.h"
#include "plot/props/support/test_curves.h"

#include "diagram/diagram.h"
#include "platform/dc.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace platform;

// Pumps first so that pending messages are handled before the window is drawn into a picture of
// its full size. The environment variable wins over the fallback path. A failed ASSERT leaves this
// helper but not the calling test, which goes on with the next step.
void WritePicture(Window &w, const char *variable, const char *fallback) {
  uitest::Pump(20);
  const Rect r = w.GetWindowRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(w, dc));
  const char *path = std::getenv(variable);
  EXPECT_TRUE(dc.SavePng(path ? path : fallback));
}

TEST(CurveAxisDialogsPicture, DISABLED_ContourDialog) {
  Diagram diagram(Diag3D);
  ContourSettings record;
  record.levelMode = 2;
  record.levelCount = 4;
  const double levels[] = {-1.5, 0, 2.5, 10};
  std::copy(std::begin(levels), std::end(levels), record.levels);
  // Bits 0, 1, 2, 5, 6, 8 and 13, so that the picture shows several places switched on.
  record.planes = 0x2167;
  ContourDialog dialog(nullptr, &record, &diagram);
  // Created and shown without a script run, because the test itself has to go on and take the
  // picture while the dialog is up.
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  WritePicture(dialog, "ORV_CONTOUR_PNG", "contour_dialog.png");
  dialog.Destroy(IDCANCEL);
}

// Every page of the curve dialog: for a surface in a 3-D diagram, a 2-D curve, and a curve
// without diagram; written as <dir>/curve_<what>_<page>.png (ORV_CURVE_PNG_DIR, default ".").
TEST(CurveAxisDialogsPicture, DISABLED_CurveDialogPages) {
  const char *dir = std::getenv("ORV_CURVE_PNG_DIR");
  const std::string folder = dir ? dir : ".";
  // Declared outside the loop since the diagrams hold a pointer to it and have to be destroyed
  // first.
  DiagWindow owner(nullptr, "Plot");
  ASSERT_TRUE(owner.Create());
  auto shoot = [&](CurveDialog &d, const std::string &what) {
    ASSERT_TRUE(d.Create());
    d.Show(SW_SHOW);
    auto *tabs = dynamic_cast<TabControl *>(d.GetControl(kCurveTabId));
    for (int page = 0; page < kCurvePageCount; ++page) {
      tabs->UserSelect(page);
      const std::string path = folder + "/curve_" + what + "_" + std::to_string(page) + ".png";
      // The variable is expected to be unset, so that the path built here applies; if it were set,
      // the pages would overwrite each other in one file.
      WritePicture(d, "ORV_UNUSED", path.c_str());
    }
    // Closed here, while the diagram or curve it edits still exists in the caller.
    d.Destroy(IDCANCEL);
  };
  for (int type : {Diag3D, Diag2D}) {
    Diagram diagram(type);
    diagram.window = &owner;
    diagram.InsertCurve(plottest::GridCurve(type).release(), 1, false);
    diagram.InsertCurve(plottest::LineCurve(type).release(), 1, false)->SetLegendText("Messung", 0);
    // Index 0 is the grid and 1 the line curve, in order of insertion, so the 3-D diagram is shown
    // with its surface and the 2-D one with its curve.
    KurvenDialog d(&owner, &diagram, type == Diag3D ? 0 : 1, 0,
                   "Kurvendarstellung - Plot 1, Diagramm 1");
    shoot(d, type == Diag3D ? "surface" : "curve2d");
  }
  Curve alone(2);
  CurveDialog d(nullptr, &alone, "Fitkurve", 0, 0, nullptr, 0);
  shoot(d, "nodiagram");
}

// Each page of the axis dialog in a 2-D and a 3-D diagram: <dir>/axis_<2d|3d>_<page>.png.
TEST(CurveAxisDialogsPicture, DISABLED_AxisDialogPages) {
  const char *dir = std::getenv("ORV_CURVE_PNG_DIR");
  const std::string folder = dir ? dir : ".";
  DiagWindow owner(nullptr, "Plot");
  ASSERT_TRUE(owner.Create());
  for (int type : {Diag2D, Diag3D}) {
    Diagram diagram(type);
    diagram.window = &owner;
    // The loops add 2 x 2 = 4 axes to the 2-D diagram and 2 x 3 = 6 to the 3-D one.
    for (int g = 0; g < 2; ++g)
      for (int k = 0; k < (type == Diag2D ? 2 : 3); ++k) {
        AxisSpec s;
        s.Init(k, g);
        diagram.AddAxisFromSpec(s);
      }
    AchsenDialog d(&owner, &diagram, 1, 0, "Achsenlayout - Plot 1, Diagramm 1");
    ASSERT_TRUE(d.Create());
    d.Show(SW_SHOW);
    auto *tabs = dynamic_cast<TabControl *>(d.GetControl(kAxisTabId));
    for (int page = 0; page < kAxisPageCount; ++page) {
      tabs->UserSelect(page);
      const std::string path =
          folder + "/axis_" + (type == Diag2D ? "2d_" : "3d_") + std::to_string(page) + ".png";
      WritePicture(d, "ORV_UNUSED", path.c_str());
    }
    d.Destroy(IDCANCEL);
  }
}

} // namespace
