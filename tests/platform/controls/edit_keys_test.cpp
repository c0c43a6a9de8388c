// Key and character messages that the program sends to an edit act on it as typing would.

#include "platform/dialog/recording_dialog.h"

#include "platform/application.h"
#include "platform/controls/edit.h"
#include "platform/controls/range_controls.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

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

// Typed as a person types: Ctrl+Return breaks the line of any multi-line edit (the window
// system's line feed) and leaves the dialog's Enter alone; a single-line edit takes nothing.
// A right click on the text and the menu key ask the control's parent for its menu, with the
// control named, where the toolkit would show its own edit menu.
TEST_F(EditKeys, CtrlReturnAndContextMenuOfMultiLineEdits) {
  Edit &notes = *dialog.GetControlAs<Edit>(kNotes);
  Edit &name = *dialog.GetControlAs<Edit>(kName);
  auto ctrlReturn = [](Edit &edit) {
    edit.SetFocus();
    SendKeyInput(VK_CONTROL, true);
    SendKeyInput(VK_RETURN, true);
    SendKeyInput(VK_RETURN, false);
    SendKeyInput(VK_CONTROL, false);
    for (int i = 0; i < 5; ++i)
      Application::Current()->PumpWaitingMessages();
  };
  for (const bool wantReturn : {true, false}) {
    SCOPED_TRACE(wantReturn ? "ES_WANTRETURN" : "without ES_WANTRETURN");
    notes.SetStyle(wantReturn ? notes.GetStyle() | ES_WANTRETURN
                              : notes.GetStyle() & ~ES_WANTRETURN);
    notes.SetText("ab");
    notes.SetSelection(1, 1);
    dialog.seen.clear();
    ctrlReturn(notes);
    EXPECT_EQ(notes.GetLineCount(), 2);
    EXPECT_EQ(notes.GetLine(0), "a");
    EXPECT_EQ(notes.GetLine(1), "b");
    EXPECT_FALSE(dialog.Saw(WM_COMMAND, IDOK, 0));
  }
  std::vector<std::pair<Handle, LParam>> asked;
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_CONTEXTMENU)
      return std::nullopt;
    asked.emplace_back(static_cast<Handle>(m.wParam), m.lParam);
    return 0;
  };
  notes.SetFocus();
  const Rect r = notes.GetClientRect();
  EXPECT_TRUE(SendContextMenuInput(notes, {r.right / 2, r.bottom / 2}));
  EXPECT_TRUE(SendContextMenuInput(notes, {0, 0}, true));
  dialog.onMessage = nullptr;
  ASSERT_EQ(asked.size(), 2u);
  const Point screen = notes.ClientToScreen({r.right / 2, r.bottom / 2});
  EXPECT_EQ(asked[0], std::make_pair(notes.GetHandle(), MakeLParam(screen.x, screen.y)));
  EXPECT_EQ(asked[1], std::make_pair(notes.GetHandle(), MakeLParam(-1, -1)));

  // In a single-line edit the key is the dialog's Enter.
  name.SetText("Wega");
  name.SetSelection(2, 2);
  ctrlReturn(name);
  EXPECT_EQ(name.GetText(), "Wega");
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, IDOK, 0));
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
