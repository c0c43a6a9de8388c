// The picture checks a person makes: run with --gtest_also_run_disabled_tests under xvfb-run;
// the error-bar, extra-data, axis-group and assignment dialogs go to ORV_PROPS_PNG_DIR (default
// the current folder) as errorbar_dialog.png, extradata_dialog.png, newaxis_dialog.png and
// assign_dialog.png.

#include "plot/props/axis_group_dialogs.h"
#include "plot/props/extra_data_dialogs.h"

#include "diagram/axis/axis_group.h"
#include "diagram/curve.h"
#include "diagram/diagram.h"
#include "plot/draw/diag_window.h"
#include "plot/props/support/dialog_picture.h"
#include "plot/props/support/test_curves.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// A diagram with two axis groups and two curves, for all four dialogs. The owner is declared
// before the diagram, so the window that diagram.window points to is still there when the diagram
// is destroyed.
struct PictureDiagram {
  PictureDiagram() : diagram(Diag2D) {
    // The window is created before the diagram is attached to it and filled.
    EXPECT_TRUE(owner.Create());
    diagram.window = &owner;
    for (int g = 0; g < 2; ++g)
      for (int k = 0; k < 2; ++k) {
        AxisSpec s;
        s.Init(k, g);
        diagram.AddAxisFromSpec(s);
      }
    // release() gives the curve up to the diagram; the returned pointer is only used to go on
    // setting it up.
    Curve *c = diagram.InsertCurve(plottest::LineCurve(Diag2D).release(), 1, false);
    c->SetLegendText("Messung", 0);
    // Channel 3 is the +Y slot. Its three values give the error-bar and extra-data dialogs one
    // filled slot among empty ones.
    const double errors[] = {0.1, 0.2, 0.1};
    c->SetChannelValues(3, errors, 3, true);
    diagram.InsertCurve(plottest::LineCurve(Diag2D).release(), 2, false)->SetLegendText("Modell", 0);
  }
  DiagWindow owner{nullptr, "Plot"};
  Diagram diagram;
};

TEST(ExtraAxisGroupPicture, DISABLED_ErrorBarAndExtraDataDialogs) {
  PictureDiagram p;
  FehlerbDialog bars(nullptr, &p.owner, &p.diagram, 0, "Fehlerbalken - Plot 1, Diagramm 1");
  plottest::SnapDialog(bars, "errorbar_dialog.png");
  // Each dialog is destroyed before the next opens on the same diagram, and Cancel is the code it
  // ends with.
  bars.Destroy(IDCANCEL);
  ExtraDataDialog extra(nullptr, &p.owner, &p.diagram, nullptr,
                        "Vektor-, Fehler- und Zusatzdatenfelder verwalten - Plot 1, Diagramm 1");
  plottest::SnapDialog(extra, "extradata_dialog.png");
  extra.Destroy(IDCANCEL);
}

TEST(ExtraAxisGroupPicture, DISABLED_AxisGroupAndAssignmentDialogs) {
  PictureDiagram p;
  NewAxisDialog groups(nullptr, &p.owner, &p.diagram, "Achsenverwaltung - Plot 1, Diagramm 1");
  plottest::SnapDialog(groups, "newaxis_dialog.png");
  // Ended with Cancel before the assignment dialog is made from the same diagram.
  groups.Destroy(IDCANCEL);
  ZuordnDialog assign(nullptr, &p.owner, &p.diagram, 1, "Kurvenzuordnung - Plot 1, Diagramm 1");
  plottest::SnapDialog(assign, "assign_dialog.png");
  assign.Destroy(IDCANCEL);
}

} // namespace
