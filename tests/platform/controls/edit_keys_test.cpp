// Key and character messages that the program sends to an edit act on it as typing would.

#include "platform/dialog/recording_dialog.h"

#include "platform/application.h"
#include "platform/controls/edit.h"
#include "platform/controls/range_controls.h"
#include "platform/keyboard.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace test;

class EditKeys : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
  }
  void TearDown() override { dialog.Destroy(0); }
  RecordingDialog dialog{nullptr, kAllControlsDialog};
};

TEST_F(EditKeys, SentKeysMoveTheCaretAndDeleteSentCharactersType) {
  Edit &edit = *dialog.GetControlAs<Edit>(kName);
  edit.SetText("Wega");
  edit.SetSelection(4, 4);
  edit.SendMessage(WM_KEYDOWN, VK_LEFT, 1);
  edit.SendMessage(WM_KEYUP, VK_LEFT, 1 | (LParam{3} << 30));
  EXPECT_EQ(edit.GetSelection(), std::make_pair(3, 3));
  EXPECT_FALSE(edit.IsModified());
  edit.SendMessage(WM_KEYDOWN, VK_HOME, 1);
  EXPECT_EQ(edit.GetSelection(), std::make_pair(0, 0));
  edit.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
  EXPECT_EQ(edit.GetText(), "ega");
  EXPECT_TRUE(edit.IsModified());
  edit.SetModified(false);
  for (char32_t ch : {U'V', U'ö', U'\b', U'W'})
    edit.SendMessage(WM_CHAR, ch, 1);
  EXPECT_EQ(edit.GetText(), "VWega");
  EXPECT_TRUE(edit.IsModified());
  // Typed keys: with Ctrl held a key types nothing.
  edit.SetFocus();
  edit.SetSelection(5, 5);
  SendKeyInput(VK_CONTROL, true);
  SendKeyInput('7', true);
  SendKeyInput('7', false);
  SendKeyInput(VK_CONTROL, false);
  SendKeyInput('8', true);
  SendKeyInput('8', false);
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
  EXPECT_EQ(edit.GetText(), "VWega8");
  edit.SetText("VWega");
  // Control characters other than backspace type nothing; the styles still apply.
  edit.SendMessage(WM_CHAR, 7, 1);
  EXPECT_EQ(edit.GetText(), "VWega");
  Edit &number = *dialog.GetControlAs<Edit>(kSpinEdit);
  number.SetStyle(number.GetStyle() | ES_NUMBER);
  number.SetText("");
  for (char32_t ch : {U'1', U'x', U'2'})
    number.SendMessage(WM_CHAR, ch, 1);
  EXPECT_EQ(number.GetText(), "12");
  // A carriage return makes a new line only where one is wanted.
  edit.SendMessage(WM_CHAR, '\r', 1);
  EXPECT_EQ(edit.GetText(), "VWega");
  Edit &notes = *dialog.GetControlAs<Edit>(kNotes);
  notes.SetStyle(notes.GetStyle() | ES_WANTRETURN);
  notes.SetText("a");
  notes.SetSelection(1, 1);
  notes.SendMessage(WM_CHAR, '\r', 1);
  notes.SendMessage(WM_CHAR, 'b', 1);
  EXPECT_EQ(notes.GetLineCount(), 2);
  EXPECT_EQ(notes.GetLine(1), "b");
}

// A scroll bar that takes its own notices and tells its parent again.
class EchoBar : public ScrollBar {
public:
  using ScrollBar::ScrollBar;
  int seen = 0;
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_VSCROLL) {
      ++seen;
      GetParent()->SendMessage(WM_VSCROLL, m.wParam, m.lParam);
      return 0;
    }
    return ScrollBar::Respond(m);
  }
};

TEST(ScrollReflection, ParentPassesScrollNoticesToTheChildOnce) {
  RecordingDialog dialog(nullptr, kAllControlsDialog);
  auto *bar = new EchoBar(&dialog, kScroll);
  ASSERT_TRUE(dialog.Create());
  bar->UserScroll(SB_LINEDOWN); // SB_LINEDOWN, then SB_ENDSCROLL
  EXPECT_EQ(bar->seen, 2);
  dialog.Destroy(0);
}

TEST(VirtualKeys, KeysThatTypeCharacters) {
  struct Case {
    char32_t ch;
    int vk;
  } cases[] = {{'+', VK_OEM_PLUS}, {'-', VK_OEM_MINUS}, {'a', 'A'},          {'Q', 'Q'},
               {'7', '7'},         {' ', VK_SPACE},     {',', VK_OEM_COMMA}, {U'ä', 0}};
  for (const Case &c : cases)
    EXPECT_EQ(VirtualKeyOfChar(c.ch), c.vk) << static_cast<int>(c.ch);
}

} // namespace
} // namespace platform
