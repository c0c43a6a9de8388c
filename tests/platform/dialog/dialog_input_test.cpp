// A dialog's buttons by mouse and its keys, driven by Qt mouse and key events on the real
// widgets: every push button answers a click; keys typed into a dialog stay with it, also where
// the window owning it claims those keys as accelerators; Esc ends it as its Cancel button does.

#include "platform/dialog/recording_dialog.h"

#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/controls/button.h"
#include "platform/controls/control.h"
#include "platform/controls/edit.h"
#include "platform/keyboard.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace test;

void Pump() {
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
}

// A click of the left button in the middle of w, as a person makes it.
void ClickMiddle(Window &w) {
  const Rect r = w.GetClientRect();
  const Point at{r.Width() / 2, r.Height() / 2};
  SendMouseInput(w, WM_LBUTTONDOWN, at);
  SendMouseInput(w, WM_LBUTTONUP, at);
}

// Types text into the focus window key by key.
void Type(const std::string &text) {
  for (char c : text) {
    const int vk = VirtualKeyOfChar(static_cast<char32_t>(c));
    SendKeyInput(vk, true);
    SendKeyInput(vk, false);
  }
  Pump();
}

void Chord(int modifier, int vk) {
  SendKeyInput(modifier, true);
  SendKeyInput(vk, true);
  SendKeyInput(vk, false);
  SendKeyInput(modifier, false);
  Pump();
}

constexpr int kDigitCommand = 900, kSelectAllCommand = 901, kEscapeCommand = 902;

// A window with keys of its own, as an image window has them: plain digits, Ctrl+A and Esc,
// claimed before the menu bar's mnemonics and translated in its pre-translation.
class KeyedWindow : public TestWindow {
public:
  KeyedWindow() {
    for (char d = '0'; d <= '9'; ++d)
      keys_.Add({0, d, kDigitCommand});
    keys_.Add({FVIRTKEY | FCONTROL, 'A', kSelectAllCommand});
    keys_.Add({FVIRTKEY, VK_ESCAPE, kEscapeCommand});
    ClaimAcceleratorKeys(*this, &keys_);
  }
  ~KeyedWindow() override { ClaimAcceleratorKeys(*this, nullptr); }
  bool PreProcessMessage(const Message &m) override {
    return keys_.Translate(*this, m) || TestWindow::PreProcessMessage(m);
  }
  int Commands() const {
    int n = 0;
    for (const Message &m : received)
      n += m.msg == WM_COMMAND;
    return n;
  }

private:
  AcceleratorTable keys_;
};

TEST(DialogInput, EveryPushButtonAnswersAMouseClick) {
  RecordingDialog dialog(nullptr, kAllControlsDialog);
  dialog.onMessage = [](const Message &m) -> std::optional<LResult> {
    // OK and Cancel keep the dialog open, so that each button is clicked in turn.
    if (m.msg == WM_COMMAND && (LowWord(m.wParam) == IDOK || LowWord(m.wParam) == IDCANCEL))
      return 0;
    return std::nullopt;
  };
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  Pump();
  for (int id : {IDOK, IDCANCEL, static_cast<int>(kApply), IDHELP, static_cast<int>(kDrawn)}) {
    SCOPED_TRACE(id);
    dialog.seen.clear();
    ClickMiddle(*dialog.GetControl(id));
    Pump();
    EXPECT_TRUE(dialog.Saw(WM_COMMAND, id, BN_CLICKED));
  }
  // A press that leaves the button before the release is no click.
  dialog.seen.clear();
  Window &ok = *dialog.GetControl(IDOK);
  SendMouseInput(ok, WM_LBUTTONDOWN, {3, 3});
  SendMouseInput(ok, WM_LBUTTONUP, {-40, -40});
  Pump();
  EXPECT_FALSE(dialog.Saw(WM_COMMAND, IDOK, BN_CLICKED));
  dialog.Destroy(0);
}

TEST(DialogInput, ClickedOkAndCancelEndTheDialogInTheSystemLoop) {
  TestWindow owner;
  ASSERT_TRUE(owner.Create());
  constexpr std::uint32_t kClick = WM_USER + 310;
  for (int button : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(button);
    RecordingDialog dialog(&owner, kAllControlsDialog);
    dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
      if (m.msg == kClick + 1) { // the click did nothing: end the loop all the same
        dialog.EndDialog(-2);
        return 0;
      }
      if (m.msg != kClick)
        return std::nullopt;
      dialog.PostMessage(kClick + 1);
      ClickMiddle(*dialog.GetControl(button));
      return 0;
    };
    dialog.PostMessage(kClick);
    EXPECT_EQ(dialog.Execute(), button);
    EXPECT_FALSE(dialog.Exists());
  }
}

TEST(DialogInput, KeysTypedIntoADialogStayWithItWhereItsOwnerClaimsThem) {
  KeyedWindow owner;
  ASSERT_TRUE(owner.Create());
  owner.Show(SW_SHOW);
  RecordingDialog dialog(&owner, kAllControlsDialog);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  auto *field = dialog.GetControlAs<Edit>(kName);
  ASSERT_NE(field, nullptr);
  field->SetFocus();
  Type("0123456789");
  EXPECT_EQ(field->GetCaption(), "0123456789");
  Chord(VK_CONTROL, 'A');
  EXPECT_EQ(owner.Commands(), 0);
  // Esc ends the dialog as its Cancel button does, and nothing else.
  SendKeyInput(VK_ESCAPE, true);
  SendKeyInput(VK_ESCAPE, false);
  Pump();
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, IDCANCEL, BN_CLICKED));
  EXPECT_FALSE(dialog.Exists());
  EXPECT_EQ(owner.Commands(), 0);
  // The owner's own keys still act where it has the focus.
  owner.SetFocus();
  Type("7");
  EXPECT_EQ(owner.Commands(), 1);
}

} // namespace
} // namespace platform
