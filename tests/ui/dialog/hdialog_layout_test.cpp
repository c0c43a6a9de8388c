/*
 * Resizes dialogs and checks where their controls end up, what minimum size is reported, and how
 * Ctrl with the mouse wheel scales the window. Positions are compared in client coordinates before
 * and after a change of the outer size. The expected values follow from the first layout, so a
 * dialog has to be created, and in most tests shown, before its reference rectangles are taken.
 */
#include "ui/dialog/test_dialog.h"

#include "platform/keyboard.h"
#include "ui/support/ui_fixture.h"

namespace {

using namespace platform;
using namespace uitest;

// Converts the top left corner and adds the size, so the result does not depend on where the
// dialog stands on the screen.
Rect ClientRectOf(HDialog &dialog, int id) {
  const Rect r = dialog.GetControl(id)->GetWindowRect();
  const Point tl = dialog.ScreenToClient({r.left, r.top});
  return {tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height()};
}

// Changes the outer size by the given amounts. The frame keeps its thickness, so the client area
// grows or shrinks by the same number of pixels.
void Resize(HDialog &dialog, int dw, int dh) {
  const Rect r = dialog.GetWindowRect();
  dialog.SetWindowPos(HWND_TOP, 0, 0, r.Width() + dw, r.Height() + dh,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

TEST(HDialogLayout, AnchorsMoveAndWidenWithTheMinimumFromTheFirstEntry) {
  // The first entry carries the minimum size in place of a control id, and the pair of zeros ends
  // the table.
  const AnchorEntry anchors[] = {{AnchorMinSize(300, 150), 0},
                                 {IDOK, kAnchorMoveRight | kAnchorMoveDown},
                                 {kList, kAnchorWiden | kAnchorHeighten},
                                 {4242, kAnchorWiden}, // missing: skipped
                                 {0, 0}};
  TestDialog dialog(nullptr, TestInfo(), anchors);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  EXPECT_TRUE(dialog.IsLayoutDone());
  EXPECT_EQ(dialog.GetMinTrackSize(), (Size{300, 150}));
  const Rect ok = ClientRectOf(dialog, IDOK), list = ClientRectOf(dialog, kList);
  Resize(dialog, 50, 0);
  EXPECT_EQ(ClientRectOf(dialog, IDOK), (Rect{ok.left + 50, ok.top, ok.right + 50, ok.bottom}));
  EXPECT_EQ(ClientRectOf(dialog, kList), (Rect{list.left, list.top, list.right + 50, list.bottom}));
  Resize(dialog, 0, 20);
  EXPECT_EQ(ClientRectOf(dialog, IDOK).top, ok.top + 20);
  EXPECT_EQ(ClientRectOf(dialog, kList).bottom, list.bottom + 20);
  // Resizes add up: the 50 pixels of the first one must survive the second, which changes the
  // height alone.
  EXPECT_EQ(ClientRectOf(dialog, kList).right, list.right + 50);
  MinMaxInfo info;
  dialog.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&info));
  EXPECT_EQ(info.minTrackSize, (Point{300, 150}));
  dialog.Destroy(IDCANCEL);

  // Without a size entry the size at the first layout is the minimum.
  TestDialog plain(nullptr, TestInfo(), nullptr);
  ASSERT_TRUE(plain.Create());
  const Rect r = plain.GetWindowRect();
  EXPECT_EQ(plain.GetMinTrackSize(), (Size{r.Width(), r.Height()}));
  plain.Destroy(IDCANCEL);
}

TEST(HDialogLayout, PercentConstraintKeepsItsShare) {
  TestDialog dialog(nullptr, TestInfo());
  dialog.setupLayout = [&] { dialog.SetControlLayout(kQuarter, 2, 0, 0, 0); };
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  // Put the control at a quarter of the width, then lay it out again.
  const int W = dialog.GetClientRect().Width();
  Window *c = dialog.GetControl(kQuarter);
  const Rect before = ClientRectOf(dialog, kQuarter);
  c->MoveWindow({W / 4, before.top, W / 4 + before.Width(), before.bottom});
  // The share is taken from the control's position at the time of the call, so it has to be set
  // again after the move.
  dialog.SetControlLayout(kQuarter, 2, 0, 0, 0);
  // Whole percent, rounded down: with W = 403 the control stands at 100, and 100 * 100 / 403 gives
  // 24. At a width of 483 it then belongs at 24 * 483 / 100 = 115.
  const int share = (W / 4) * 100 / W;
  // The steps add up to W + 80, W + 40 and W + 240. Each position comes from the stored share, so
  // rounding errors do not pile up.
  for (int dw : {80, -40, 200}) {
    Resize(dialog, dw, 0);
    const int now = dialog.GetClientRect().Width();
    EXPECT_EQ(ClientRectOf(dialog, kQuarter).left, share * now / 100) << dw;
  }
  dialog.Destroy(IDCANCEL);
}

TEST(HDialogLayout, CtrlWheelZooms) {
  auto wheel = [](HDialog &d, unsigned keys, int delta) {
    d.SendMessage(WM_MOUSEWHEEL, MakeWParam(keys, static_cast<unsigned>(delta)), 0);
  };
  TestDialog dialog(nullptr, TestInfo(), nullptr);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  // Alt held would stop the zoom: make sure the key state has seen it released.
  for (int vk : {VK_MENU, int{'X'}})
    for (bool down : {true, false})
      SendKeyInput(vk, down, dialog.GetControl(kList));
  Pump();
  const Rect r = dialog.GetWindowRect();
  const int h = r.Height(), w = r.Width();
  wheel(dialog, MK_CONTROL, 1200); // limited to a tenth of the height
  const int d = h / 10;
  EXPECT_EQ(dialog.GetWindowRect().Height(), h + d);
  // The width grows in proportion to the height: a window of 400 by 300 gains 30 in height and 400
  // * 30 / 300 = 40 in width.
  EXPECT_EQ(dialog.GetWindowRect().Width(), w + w * d / h);
  wheel(dialog, 0, 120); // without Ctrl nothing
  EXPECT_EQ(dialog.GetWindowRect().Height(), h + d);
  dialog.Destroy(IDCANCEL);

  // Leaving out the anchor argument differs from passing a null pointer as above: this dialog
  // keeps its size even with Ctrl held.
  TestDialog fixed(nullptr, TestInfo()); // no anchor table: nothing
  ASSERT_TRUE(fixed.Create());
  const Rect f = fixed.GetWindowRect();
  wheel(fixed, MK_CONTROL, 120);
  EXPECT_EQ(fixed.GetWindowRect(), f);
  fixed.Destroy(IDCANCEL);
}

} // namespace
