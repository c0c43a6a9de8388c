// The picture checks a person makes: run with --gtest_also_run_disabled_tests under xvfb-run;
// each test writes its dialog to ORV_<NAME>_PNG (default <name>.png in the current folder).

#include "plot/props/contour_dialog.h"

#include "diagram/diagram.h"
#include "platform/dc.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace platform;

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
  record.planes = 0x2167;
  ContourDialog dialog(nullptr, &record, &diagram);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  WritePicture(dialog, "ORV_CONTOUR_PNG", "contour_dialog.png");
  dialog.Destroy(IDCANCEL);
}

} // namespace
