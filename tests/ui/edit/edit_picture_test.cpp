// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the dialog with every kind of edit is written to ORV_EDIT_PNG (default
// edit_dialog.png in the current folder).

#include "ui/edit/edit_test_dialog.h"

#include "platform/dc.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>

namespace {

using namespace platform;
using namespace edittest;

TEST(EditPicture, DISABLED_WritesTheDialogWithEveryKindOfEdit) {
  EditDialog dialog;
  dialog.i32 = 42;
  dialog.s32v = -1200;
  dialog.u32v = 4000000000u;
  dialog.astv = 17;
  dialog.s16v = -32768;
  dialog.u16v = 65535;
  dialog.d = 2.0 / 3;
  dialog.dscrl = 1.25;
  ASSERT_TRUE(dialog.Create());
  dialog.pwr->ShowClean(2);
  dialog.fac->ShowClean(0.5);
  dialog.s16Chk->ShowClean(5);
  dialog.s32Chk->ShowClean(-3);
  dialog.dblChk->ShowClean(-std::numeric_limits<double>::quiet_NaN());
  dialog.txt->ReplaceText("Orionnebel M42");
  dialog.Show(SW_SHOW);
  uitest::Pump(20);
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  const char *path = std::getenv("ORV_EDIT_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "edit_dialog.png"));
  dialog.Destroy(IDCANCEL);
}

} // namespace
