// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the dialog "Einträge neu anordnen:" with an image list being dragged is
// written to ORV_DRAGLIST_PNG (default drag_list_dialog.png in the current folder).

#include "ui/dialog/drag_list_dialog.h"

#include "../controls/drag_list_fixture.h"
#include "platform/dc.h"

#include <cstdlib>
#include <string>

namespace {

using namespace platform;

TEST(DragListPicture, DISABLED_WritesTheDialogWithAListMidDrag) {
  uitest::TextModel model{"M31_001.fit\t120 s",      "M31_002.fit\t120 s", "M31_003.fit\t120 s",
                          "M31_004.fit\t120 s",      "M31_005.fit\t90 s",  "M31_006.fit\t120 s",
                          "Dunkelbild_01.fit\t120 s"};
  model.entries[2].data = kDragMarked | kDragDistinguished;
  model.entries[4].data = 0;
  model.entries[6].data = 0;
  uitest::DragListHost host(model, 0x1C93);
  ChkDragList &list = host.List();
  list.SetSelIndex(1);
  host.Press(host.OnRow(1), host.OnRow(4));
  uitest::Pump(20);
  const Rect r = host.dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(host.dialog, dc));
  const char *path = std::getenv("ORV_DRAGLIST_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "drag_list_dialog.png"));
  SendMouseInput(list, WM_LBUTTONUP, host.OnRow(4));
}

} // namespace
