// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look). Dialog 2660 "Neue Kurve erzeugen" over a diagram with two curves goes to
// ORV_NEW_CURVE_PNG (default new_curve.png).

#include "diagram/diagram.h"
#include "platform/dc.h"
#include "plot/window/plot_window.h"
#include "plot/window/support/window_fixture.h"
#include "support/dialog_answer.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace platform;

TEST(NewCurvePicture, DISABLED_DialogWithTheDiagramsCurves) {
  drawtest::ConfigDir config;
  PlotWindow w(nullptr, "Messreihe");
  Diagram *d = wintest::LineDiagram("Kennlinie");
  wintest::AddLine(*d, 3, "Referenz");
  w.AddDiagram(d, 1, nullptr, -1);
  ASSERT_TRUE(w.Create());
  bool saved = false;
  uitest::DialogAnswer answer([&](HDialog &dialog) {
    uitest::Pump(10);
    const Rect r = dialog.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(dialog, dc));
    const char *path = std::getenv("ORV_NEW_CURVE_PNG");
    saved = dc.SavePng(path ? path : "new_curve.png");
    uitest::DialogAnswer::Press(dialog, IDCANCEL);
  });
  w.CmNewCurve();
  EXPECT_TRUE(saved);
  EXPECT_EQ(d->curveCount, 2);
}

} // namespace
