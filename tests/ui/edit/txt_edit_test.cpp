// The text edit: binding, storing into a buffer or a counted string, and the notice after each
// changing keystroke.

#include "ui/edit/edit_test_dialog.h"

#include "base/text/new_str.h"
#include "platform/keyboard.h"
#include "ui/support/ui_fixture.h"

#include <cstring>

namespace {

using namespace platform;
using namespace edittest;

void Press(int vk) {
  SendKeyInput(vk, true);
  SendKeyInput(vk, false);
  uitest::Pump();
}

TEST(TxtEdit, StoreGrowsACountedStringAndCutsIntoABuffer) {
  EditDialog dialog;
  NewStr text("kurz");
  text.Reserve(9); // size 10
  ASSERT_EQ(text.size, 10u);
  auto *grown = new TxtEdit(&dialog, 0, &text);
  EXPECT_EQ(grown->GetSize(), -1);
  // A window text of 30 characters: a new buffer of 32 holds it all.
  const std::string thirty(30, 'x');
  grown->SetText(thirty);
  grown->Store();
  EXPECT_EQ(text.size, 32u);
  EXPECT_STREQ(text.text, thirty.c_str());
  // A shorter text keeps the buffer.
  const char *buffer = text.text;
  grown->SetText("Deneb");
  grown->Store();
  EXPECT_EQ(text.text, buffer);
  EXPECT_STREQ(text.text, "Deneb");
  // A fixed buffer takes size - 1 bytes, cut at a character boundary.
  char small[8];
  std::memset(small, '#', sizeof small);
  TxtEdit cut(&dialog, 0, small, sizeof small);
  cut.SetText("123456789012");
  cut.Store();
  EXPECT_STREQ(small, "1234567");
  cut.SetText("äääää");
  cut.Store();
  EXPECT_STREQ(small, "äää");
  // A negative size becomes 0: nothing is copied.
  char none[4] = "abc";
  TxtEdit empty(&dialog, 0, none, -5);
  EXPECT_EQ(empty.GetSize(), 0);
  empty.SetText("zz");
  empty.Store();
  EXPECT_STREQ(none, "abc");
  // Not bound: Store writes nothing anywhere.
  TxtEdit loose(&dialog, 0, 10);
  loose.SetText("frei");
  loose.Store();
}

TEST(TxtEdit, ShowsItsTextAtSetUpAndTellsEveryChangingKeystroke) {
  uitest::Prompts prompts;
  EditDialog dialog;
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  TxtEdit &t = *dialog.txt;
  EXPECT_EQ(t.GetText(), "Vega");
  EXPECT_FALSE(t.IsModified());
  const WParam changed = CommandWParam(kTxt, HEN_TEXTCHANGED);
  t.SetFocus();
  t.SetSelection(4, 4);
  Press('X');
  EXPECT_EQ(t.GetText(), "Vegax");
  EXPECT_EQ(dialog.Count(changed), 1);
  EXPECT_EQ(dialog.commands.back().lParam, static_cast<LParam>(t.GetHandle()));
  Press(VK_BACK);
  EXPECT_EQ(t.GetText(), "Vega");
  EXPECT_EQ(dialog.Count(changed), 2);
  // A key beyond the limit (15 characters for the 16-byte buffer) changes nothing: no notice,
  // and the field stays modified.
  t.SetText("123456789012345");
  t.MarkModified();
  t.SetSelection(15, 15);
  Press('Y');
  EXPECT_EQ(t.GetText(), "123456789012345");
  EXPECT_EQ(dialog.Count(changed), 2);
  EXPECT_TRUE(t.IsModified());
  Press(VK_LEFT); // navigation keeps the pending state too
  EXPECT_TRUE(t.IsModified());
  // The variable changes only on Store; Refresh and Bind show the bound text again.
  EXPECT_STREQ(dialog.name, "Vega");
  t.Store();
  EXPECT_STREQ(dialog.name, "123456789012345");
  std::strcpy(dialog.name, "Altair");
  t.Refresh();
  EXPECT_EQ(t.GetText(), "Altair");
  char other[8] = "Rigel";
  t.Bind(other, sizeof other);
  EXPECT_EQ(t.GetText(), "Rigel");
  EXPECT_FALSE(t.IsModified());
  dialog.Destroy(0);
}

} // namespace
