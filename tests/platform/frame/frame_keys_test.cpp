// Keys between the main frame and the active MDI child, sent as Qt key events to the real
// widgets: the active child's keys come before the frame's wherever the focus lies on the frame's
// own windows (the client, a child's title bar, the frame), and never from a dialog. Alt typed
// alone and then a letter opens the bar's popup of that letter.

#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/frame_popups.h"
#include "platform/keyboard.h"
#include "platform/mdi_child.h"
#include "platform/mdi_client.h"
#include "platform/mdi_frame.h"
#include "platform/menu.h"
#include "support/key_input.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using test::TestWindow;

constexpr int kChildOpen = 500, kChildDark = 501, kChildNormal = 502, kChildBlue = 503,
              kFrameOpen = 600, kFrameChoose = 601;

void Pump() {
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
}

// Ctrl+key typed at target, then a key of no table (F12), whose event shows Ctrl up again: the
// release of a modifier itself reports the state before it.
void CtrlKey(int vk, Window &target) {
  SendKeyInput(VK_CONTROL, true, &target);
  SendKeyInput(vk, true, &target);
  SendKeyInput(vk, false, &target);
  SendKeyInput(VK_CONTROL, false, &target);
  SendKeyInput(VK_F1 + 11, true, &target);
  SendKeyInput(VK_F1 + 11, false, &target);
  Pump();
}

// A view with keys of its own (Ctrl+O, Alt+D, Esc, B), as the image window has them.
class KeyedView : public TestWindow {
public:
  explicit KeyedView(Window *parent) : TestWindow(parent, 1) {
    keys_.Add({FVIRTKEY | FCONTROL, 'O', kChildOpen});
    keys_.Add({FVIRTKEY | FALT, 'D', kChildDark});
    keys_.Add({FVIRTKEY, VK_ESCAPE, kChildNormal});
    keys_.Add({FVIRTKEY, 'B', kChildBlue});
    ClaimAcceleratorKeys(*this, &keys_);
  }
  ~KeyedView() override { ClaimAcceleratorKeys(*this, nullptr); }
  bool PreProcessMessage(const Message &m) override {
    return keys_.Translate(*this, m) || TestWindow::PreProcessMessage(m);
  }

private:
  AcceleratorTable keys_;
};

// The main frame with its table: Ctrl+O and Ctrl+K.
class KeyedFrame : public MdiFrame {
public:
  explicit KeyedFrame(MdiClient *client) : MdiFrame("Orvalis", client) {
    keys_.Add({FVIRTKEY | FCONTROL, 'O', kFrameOpen});
    keys_.Add({FVIRTKEY | FCONTROL, 'K', kFrameChoose});
  }
  bool PreProcessMessage(const Message &m) override {
    return keys_.Translate(*this, m) || MdiFrame::PreProcessMessage(m);
  }
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_COMMAND && m.lParam == 0)
      commands.push_back(LowWord(m.wParam));
    return MdiFrame::Respond(m);
  }
  std::vector<int> commands;

private:
  AcceleratorTable keys_;
};

class FrameKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    app = Application::Current();
    previous = app->GetMainWindow();
    frame = new KeyedFrame(new MdiClient);
    frame->MoveWindow({0, 0, 800, 600});
    app->SetMainWindow(frame);
    ASSERT_TRUE(frame->Create());
    frame->Show(SW_SHOW);
    child = new MdiChild(frame->GetClient(), "Bild 1");
    view = new KeyedView(child);
    child->SetClientWindow(view);
    child->MoveWindow({10, 10, 310, 210});
    ASSERT_TRUE(child->Create());
    Pump();
  }
  void TearDown() override {
    app->SetMainWindow(previous);
    delete frame;
    Pump();
  }
  // The view's own key command; frame commands routed past the active child do not count.
  int ViewCommands(int id = kChildOpen) const {
    int n = 0;
    for (const Message &m : view->received)
      n += m.msg == WM_COMMAND && LowWord(m.wParam) == id;
    return n;
  }
  // The bar of the image window's frame: "&Datei", "&Bearbeiten", "&Fenster".
  void SetBar() {
    Menu bar;
    for (const char *text : {"&Datei", "&Bearbeiten", "&Fenster"}) {
      auto popup = std::make_unique<Menu>();
      popup->AppendItem(0, kFrameChoose, "&Wählen");
      bar.AppendPopup(std::move(popup), text);
    }
    frame->SetMenuDescr(MenuDescr(bar, {1, 0, 0, 1, 1, 0}));
    Pump();
  }
  static void Type(int vk, std::initializer_list<int> held = {}, Window *at = nullptr) {
    uitest::TypeKey(vk, held, at);
    Pump();
  }

  Application *app = nullptr;
  Window *previous = nullptr;
  KeyedFrame *frame = nullptr;
  MdiChild *child = nullptr;
  KeyedView *view = nullptr;
};

TEST_F(FrameKeysTest, TheActiveChildsKeysComeBeforeTheFramesWhereverTheFrameHasTheFocus) {
  struct Case {
    const char *what;
    Window *at;
  };
  const Case cases[] = {
      {"the view", view},
      {"the child's frame", child},
      {"the MDI client", frame->GetClient()},
      {"the main frame", frame},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    view->received.clear();
    frame->commands.clear();
    CtrlKey('O', *c.at);
    EXPECT_EQ(ViewCommands(), 1);
    EXPECT_TRUE(frame->commands.empty());
    // A key the child lacks stays the frame's.
    CtrlKey('K', *c.at);
    EXPECT_EQ(frame->commands, std::vector<int>{kFrameChoose});
  }
  // Without an active child shown the frame's key acts.
  child->Show(SW_HIDE);
  view->received.clear();
  frame->commands.clear();
  CtrlKey('O', *frame->GetClient());
  EXPECT_EQ(ViewCommands(), 0);
  EXPECT_EQ(frame->commands, std::vector<int>{kFrameOpen});
}

TEST_F(FrameKeysTest, NeitherTheChildsNorTheFramesKeysActInADialog) {
  DialogTemplate t("Eingabe", {120, 40}, WS_CAPTION);
  t.Add(ControlKind::Edit, 1221, "", DluRect(5, 5, 60, 12), WS_TABSTOP | WS_BORDER);
  const DialogSpec spec = t.Spec();
  Dialog dialog(view, spec);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  Window &field = *dialog.GetControl(1221);
  CtrlKey('O', field);
  CtrlKey('K', field);
  EXPECT_EQ(ViewCommands(), 0);
  EXPECT_TRUE(frame->commands.empty());
  dialog.Destroy(0);
}

// The view takes Alt+D as the image window does: only Alt typed alone reaches the bar.
TEST_F(FrameKeysTest, AltTypedAloneThenALetterOpensTheBarsPopupOfThatLetter) {
  SetBar();
  struct Case {
    int letter;
    int position;
  };
  for (const Case c : {Case{'D', 0}, Case{'B', 1}, Case{'F', 2}}) {
    SCOPED_TRACE(static_cast<char>(c.letter));
    Type(VK_MENU, {}, frame);
    Type(c.letter, {}, frame);
    EXPECT_EQ(OpenBarPopup(*frame), c.position);
    CloseBarPopups(*frame);
    Pump();
    EXPECT_EQ(OpenBarPopup(*frame), -1);
  }
  // At the view: the letter after Alt alone is the menu's even where no item marks it (nothing
  // is typed); a letter with Alt held is the view's key; a key between ends the menu mode.
  view->SetFocus();
  view->received.clear();
  Type(VK_MENU);
  Type('Q');
  Type('D', {VK_MENU});
  EXPECT_EQ(OpenBarPopup(*frame), -1);
  EXPECT_EQ(view->Count(WM_CHAR), 0);
  bool dark = false;
  for (const Message &m : view->received)
    dark = dark || (m.msg == WM_COMMAND && LowWord(m.wParam) == kChildDark);
  EXPECT_TRUE(dark);
  Type(VK_MENU);
  Type(VK_F1 + 11);
  Type('D');
  EXPECT_EQ(OpenBarPopup(*frame), -1);
  EXPECT_EQ(view->Count(WM_CHAR), 1);
}

// Esc in a popup of the bar leaves the bar in its menu mode, an item highlighted: the keys typed
// next are the bar's, even where the active child has them (the image window's Esc and B). A
// letter opens its popup; Esc ends the menu mode and gives the view its keyboard back, so that Alt
// and a letter open the bar again (an Esc taken by the view left the bar in its menu mode, and
// the next Alt ended it).
TEST_F(FrameKeysTest, TheBarInItsMenuModeTakesTheKeysBeforeTheActiveChild) {
  SetBar();
  view->SetFocus();
  view->received.clear();
  Type(VK_MENU);
  Type('D');
  ASSERT_EQ(OpenBarPopup(*frame), 0);
  Type(VK_ESCAPE);
  EXPECT_EQ(OpenBarPopup(*frame), -1);
  Type('B');
  EXPECT_EQ(OpenBarPopup(*frame), 1);
  Type(VK_ESCAPE);
  Type(VK_ESCAPE);
  EXPECT_EQ(OpenBarPopup(*frame), -1);
  EXPECT_EQ(ViewCommands(kChildBlue), 0);
  EXPECT_EQ(ViewCommands(kChildNormal), 0);
  EXPECT_EQ(Window::GetFocus(), view);
  // The view's keys are its own again.
  Type(VK_ESCAPE);
  EXPECT_EQ(ViewCommands(kChildNormal), 1);
  Type(VK_MENU);
  Type('F');
  EXPECT_EQ(OpenBarPopup(*frame), 2);
  CloseBarPopups(*frame);
}

} // namespace
} // namespace platform
