/*
 * Sends synthetic key input through the application's message loop and checks what comes out:
 * which messages the filter sees and for which window, what the key state says, and whether a
 * shortcut still works inside a modal loop. Both tests give a child window the focus first,
 * because keys go to the focused window, and look at the results once the pump or the loop has
 * returned.
 */
#include "platform/application.h"
#include "platform/keyboard.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace platform {
namespace {

using test::TestWindow;

class KeyApp : public Application {
public:
  bool ProcessAppMsg(Window &target, const Message &m) override {
    if (m.msg >= WM_KEYDOWN && m.msg <= WM_SYSCHAR)
      seen.push_back({m.msg, m.wParam, target.GetId()});
    // Already recorded above, so F1 down is in the list although it is eaten here.
    if (m.msg == WM_KEYDOWN && m.wParam == static_cast<WParam>(VK_F1))
      return true; // the application's own use of F1
    return Application::ProcessAppMsg(target, m);
  }
  struct Seen {
    std::uint32_t msg;
    WParam key;
    int target;
    bool operator==(const Seen &) const = default;
  };
  std::vector<Seen> seen;
};

// A window whose pre-translation takes Ctrl+S, as an accelerator table would.
class ShortcutWindow : public TestWindow {
public:
  using TestWindow::TestWindow;
  bool PreProcessMessage(const Message &m) override {
    // The modal test sends the release of Ctrl before its handler returns to the loop, so a count
    // of 1 needs IsKeyDown to answer as of the message in hand, not as of the last input sent.
    if (m.msg == WM_KEYDOWN && m.wParam == 'S' && IsKeyDown(VK_CONTROL)) {
      ++shortcuts;
      return true;
    }
    return TestWindow::PreProcessMessage(m);
  }
  int shortcuts = 0;
};

TEST(KeyInput, KeysPassTheFilterAsMessages) {
  KeyApp app;
  TestWindow top(nullptr, 1);
  ASSERT_TRUE(top.Create());
  top.Show(SW_SHOW);
  TestWindow field(&top, 2);
  ASSERT_TRUE(field.Create());
  field.SetFocus();

  ASSERT_TRUE(SendKeyInput(VK_F1, true));
  app.PumpWaitingMessages();
  EXPECT_TRUE(IsKeyDown(VK_F1));
  SendKeyInput(VK_F1, false);
  SendKeyInput(VK_MENU, true);
  SendKeyInput('1', true);
  SendKeyInput('1', false);
  SendKeyInput(VK_MENU, false);
  app.PumpWaitingMessages();
  EXPECT_FALSE(IsKeyDown(VK_F1));
  using S = KeyApp::Seen;
  // The 2 in each row is the focused field. With Alt held, the 1 key comes as a system key with a
  // WM_SYSCHAR between its down and up.
  const std::vector<S> expected{
      {WM_KEYDOWN, VK_F1, 2},    {WM_KEYUP, VK_F1, 2}, {WM_SYSKEYDOWN, VK_MENU, 2},
      {WM_SYSKEYDOWN, '1', 2},   {WM_SYSCHAR, '1', 2}, {WM_SYSKEYUP, '1', 2},
      {WM_SYSKEYUP, VK_MENU, 2},
  };
  EXPECT_EQ(app.seen, expected);
  EXPECT_FALSE(SendKeyInput(0x07, true)); // no such key
}

TEST(KeyInput, ShortcutsWorkInsideAModalLoop) {
  KeyApp app;
  ShortcutWindow dialog;
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  TestWindow edit(&dialog, 5);
  ASSERT_TRUE(edit.Create());
  edit.SetFocus();
  dialog.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_USER) {
      SendKeyInput(VK_CONTROL, true);
      SendKeyInput('S', true);
      SendKeyInput('S', false);
      SendKeyInput(VK_CONTROL, false);
      dialog.PostMessage(WM_USER + 1);
    } else if (m.msg == WM_USER + 1) {
      app.EndModalLoop(IDOK);
    }
    return std::nullopt;
  };
  dialog.PostMessage(WM_USER);
  EXPECT_EQ(app.RunModalLoop(&dialog), IDOK);
  EXPECT_EQ(dialog.shortcuts, 1);
}

} // namespace
} // namespace platform
