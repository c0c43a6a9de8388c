// What in-place editors of spreadsheet-like controls need of the layer: a window that rewrites
// its requested position, scrolling pixels with the child windows on them, moving an existing
// child into another window, and edits that give paste, dialog keys, their text room and a
// scroll bar of their own to the program.

#include "platform/dialog/recording_dialog.h"

#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/controls/edit.h"
#include "platform/keyboard.h"
#include "platform/paint.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace test;

void Pump() {
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
}

TEST(InPlaceEditing, AWindowRewritesItsRequestedPosition) {
  TestWindow top;
  top.MoveWindow({50, 50, 450, 350});
  auto *child = new TestWindow(&top);
  std::vector<WindowPos> asked;
  child->onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_WINDOWPOSCHANGING)
      return std::nullopt;
    auto *pos = reinterpret_cast<WindowPos *>(m.lParam);
    asked.push_back(*pos);
    // Keep a margin of 10 pixels around whatever is asked.
    pos->x += 10;
    pos->y += 10;
    pos->cx -= 20;
    pos->cy -= 20;
    return 0;
  };
  ASSERT_TRUE(top.Create());
  child->MoveWindow({0, 0, 200, 100});
  Rect r = child->GetWindowRect();
  Point tl = top.ScreenToClient({r.left, r.top});
  EXPECT_EQ(tl.x, 10);
  EXPECT_EQ(tl.y, 10);
  EXPECT_EQ(r.Width(), 180);
  EXPECT_EQ(r.Height(), 80);
  // A request that only sizes says so.
  asked.clear();
  child->SetWindowPos(HWND_TOP, 0, 0, 300, 120, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].flags & SWP_NOMOVE);
  EXPECT_FALSE(asked[0].flags & SWP_NOSIZE);
  r = child->GetWindowRect();
  tl = top.ScreenToClient({r.left, r.top});
  EXPECT_EQ(tl.x, 10); // not moved: the rewritten x does not count
  EXPECT_EQ(r.Width(), 280);
}

TEST(InPlaceEditing, ScrollingMovesTheChildrenInTheArea) {
  TestWindow top;
  top.MoveWindow({50, 50, 450, 350});
  auto *area = new TestWindow(&top);
  area->MoveWindow({0, 0, 300, 200});
  auto *inside = new TestWindow(area);
  inside->MoveWindow({20, 40, 80, 60});
  auto *outside = new TestWindow(area);
  outside->MoveWindow({20, 150, 80, 170});
  ASSERT_TRUE(top.Create());
  top.Show(SW_SHOW);
  const Rect scroll{0, 0, 300, 100};
  EXPECT_TRUE(ScrollWindowEx(*area, 5, -20, &scroll, &scroll, SW_INVALIDATE | SW_SCROLLCHILDREN));
  auto where = [&](Window *w) {
    const Rect r = w->GetWindowRect();
    return area->ScreenToClient({r.left, r.top});
  };
  EXPECT_EQ(where(inside).x, 25);
  EXPECT_EQ(where(inside).y, 20);
  EXPECT_EQ(where(outside).y, 150);
  // Without the flag only pixels move.
  EXPECT_TRUE(ScrollWindowEx(*area, 0, 10, &scroll, nullptr, SW_INVALIDATE));
  EXPECT_EQ(where(inside).y, 20);
  TestWindow never;
  EXPECT_FALSE(ScrollWindowEx(never, 0, 1, nullptr, nullptr, SW_INVALIDATE));
}

TEST(InPlaceEditing, AnExistingChildMovesIntoAnotherWindow) {
  TestWindow top;
  top.MoveWindow({50, 50, 450, 350});
  auto *host = new TestWindow(&top);
  host->MoveWindow({100, 100, 300, 200});
  auto *edit = new Edit(&top, 7, "x", {0, 0, 60, 20}, WS_TABSTOP);
  ASSERT_TRUE(top.Create());
  top.Show(SW_SHOW);
  ASSERT_TRUE(edit->SetParent(host));
  EXPECT_EQ(edit->GetParent(), host);
  EXPECT_EQ(host->GetChild(7), edit);
  EXPECT_EQ(top.GetChild(7), nullptr);
  edit->MoveWindow({5, 5, 65, 25});
  const Rect r = edit->GetWindowRect(), h = host->GetWindowRect();
  EXPECT_EQ(r.left - h.left, 5);
  EXPECT_TRUE(edit->IsVisible());
  // A top-level window cannot be moved in, nor may a window go below itself.
  EXPECT_FALSE(host->SetParent(edit));
}

class EditAdditions : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
  }
  void TearDown() override { dialog.Destroy(0); }
  RecordingDialog dialog{nullptr, kAllControlsDialog};
};

// An edit that takes what the tests give it.
class OwnEdit : public Edit {
public:
  using Edit::Edit;
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_PASTE && takePaste) {
      ++pastes;
      return 0;
    }
    if (m.msg == WM_GETDLGCODE && wantAll)
      return Edit::Respond(m).value_or(0) | DLGC_WANTALLKEYS;
    if (m.msg == WM_VSCROLL) {
      scrolls.push_back(LowWord(m.wParam));
      return 0;
    }
    if (m.msg == WM_CHAR)
      chars.push_back(static_cast<int>(m.wParam));
    return Edit::Respond(m);
  }
  bool takePaste = false, wantAll = false;
  int pastes = 0;
  std::vector<int> scrolls, chars;
};

TEST_F(EditAdditions, PasteReachesTheProgramFirst) {
  auto *edit = new OwnEdit(&dialog, 900, "", {10, 10, 110, 30}, WS_TABSTOP | WS_BORDER);
  ASSERT_TRUE(edit->Create());
  // The text goes to the clipboard the way the edit itself takes it back.
  auto *source = new Edit(&dialog, 901, "Vega", {10, 40, 110, 60}, WS_BORDER);
  ASSERT_TRUE(source->Create());
  source->SetSelection(0, -1);
  source->Copy();
  edit->takePaste = true;
  edit->Paste();
  edit->SetFocus();
  SendKeyInput(VK_CONTROL, true);
  SendKeyInput('V', true);
  SendKeyInput('V', false);
  SendKeyInput(VK_CONTROL, false);
  Pump();
  EXPECT_EQ(edit->pastes, 2);
  EXPECT_EQ(edit->GetText(), "");
  edit->takePaste = false;
  edit->Paste();
  EXPECT_EQ(edit->GetText(), "Vega");
}

TEST_F(EditAdditions, AnEditThatWantsAllKeysKeepsEscapeAndEnterFromItsDialog) {
  auto *edit = new OwnEdit(&dialog, 900, "", {10, 10, 110, 30}, WS_TABSTOP | WS_BORDER);
  ASSERT_TRUE(edit->Create());
  edit->wantAll = true;
  edit->SetFocus();
  dialog.seen.clear();
  for (int vk : {VK_ESCAPE, VK_RETURN}) {
    SendKeyInput(vk, true);
    SendKeyInput(vk, false);
  }
  Pump();
  for (const Seen &s : dialog.seen)
    EXPECT_NE(s.msg, WM_COMMAND) << s.id;
  EXPECT_EQ(edit->chars, (std::vector<int>{0x1B, '\r'}));
}

TEST_F(EditAdditions, FormattingRectangleAndOwnScrollBar) {
  auto *edit = new OwnEdit(&dialog, 900, "", {10, 10, 110, 30},
                           WS_TABSTOP | WS_VSCROLL | ES_RIGHT | ES_AUTOHSCROLL);
  edit->SetExStyle(WS_EX_LEFTSCROLLBAR);
  edit->SetFlat(true);
  Rect before{1, 1, 1, 1};
  edit->SendMessage(EM_GETRECT, 0, reinterpret_cast<LParam>(&before));
  EXPECT_EQ(before, Rect{});
  ASSERT_TRUE(edit->Create());
  Rect r;
  edit->SendMessage(EM_GETRECT, 0, reinterpret_cast<LParam>(&r));
  // The text stands right of the scroll bar on the left, inside the client area.
  EXPECT_GE(r.left, GetSystemMetrics(SM_CXVSCROLL) / 2);
  EXPECT_LE(r.right, 100);
  EXPECT_GT(r.bottom, r.top);
  EXPECT_LE(r.bottom, 20);
  // The bar's arrows send WM_VSCROLL to the edit itself (clicked at its top and bottom).
  SendMouseInput(*edit, WM_LBUTTONDOWN, {3, 2});
  SendMouseInput(*edit, WM_LBUTTONUP, {3, 2});
  SendMouseInput(*edit, WM_LBUTTONDOWN, {3, 18});
  SendMouseInput(*edit, WM_LBUTTONUP, {3, 18});
  Pump();
  EXPECT_EQ(edit->scrolls, (std::vector<int>{SB_LINEUP, SB_LINEDOWN}));
  // Without the style the bar goes and the text takes the room again.
  edit->SetStyle(edit->GetStyle() & ~WS_VSCROLL);
  edit->UpdateStyle();
  Rect plain;
  edit->SendMessage(EM_GETRECT, 0, reinterpret_cast<LParam>(&plain));
  EXPECT_LT(plain.left, r.left);
}

} // namespace
} // namespace platform
