// Key and character messages that the program sends to an edit act on it as typing would.

#include "platform/dialog/recording_dialog.h"

#include "platform/application.h"
#include "platform/controls/edit.h"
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
  // Control characters other than backspace type nothing; the styles still apply.
  edit.SendMessage(WM_CHAR, 7, 1);
  EXPECT_EQ(edit.GetText(), "VWega");
  Edit &number = *dialog.GetControlAs<Edit>(kSpinEdit);
  number.SetStyle(number.GetStyle() | ES_NUMBER);
  number.SetText("");
  for (char32_t ch : {U'1', U'x', U'2'})
    number.SendMessage(WM_CHAR, ch, 1);
  EXPECT_EQ(number.GetText(), "12");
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
