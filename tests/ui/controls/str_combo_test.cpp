/*
 * Puts the two combo boxes of the lists dialog through filling, typing, storing and error display.
 * Each test creates its own ListsDialog, works on the control while the dialog lives and ends with
 * Destroy. For the unit box, text comes from a bound char buffer, and Store takes it back, cut to
 * the size given with that buffer.
 */
#include "ui/controls/list_controls_dialog.h"

#include "platform/keyboard.h"
#include "ui/support/ui_fixture.h"

#include <cstring>

namespace {

using namespace listtest;

// Sends a press and a release per character, then pumps, so that the input is handled before the
// caller looks at the text.
void Type(Window &target, int vk, int times) {
  for (int i = 0; i < times; ++i) {
    SendKeyInput(vk, true, &target);
    SendKeyInput(vk, false, &target);
  }
  uitest::Pump(10);
}

TEST(StrComboBox, FillsFromItsStringsAndSelectsTheFirst) {
  ListsDialog d(nullptr);
  ASSERT_TRUE(d.Create());
  StrComboBox &box = *d.colourBox;
  EXPECT_EQ(box.GetCount(), 4);
  EXPECT_EQ(box.GetString(2), "Grün");
  EXPECT_EQ(box.GetSelIndex(), 0);
  static const char *const kTwo[] = {"Linie", "Fläche", nullptr};
  box.SetStrings(kTwo);
  EXPECT_EQ(box.GetCount(), 2);
  EXPECT_EQ(box.GetText(), "Linie");
  EXPECT_EQ(box.GetStrings(), kTwo);
  box.SetStrings(nullptr);
  EXPECT_EQ(box.GetCount(), 0);
  d.Destroy(IDCANCEL);
}

TEST(VComboBox, ABufferOf32BytesTakesAtMost31Characters) {
  char buffer[40];
  // The fill marks the bytes behind the 32 given to the box, so a store that runs too far shows in
  // buffer[32].
  std::memset(buffer, '#', sizeof buffer);
  std::strcpy(buffer, "cm");
  ListsDialog d(nullptr, {.unit = buffer, .unitSize = 32});
  ASSERT_TRUE(d.Create());
  VComboBox &box = *d.unitBox;
  EXPECT_EQ(box.GetSelIndex(), 1); // the list item with the bound text
  EXPECT_EQ(box.GetLimitText(), 31);

  box.SetFocus();
  // Selects the whole text, so the first typed letter replaces "cm" and the 40 key presses count
  // against the limit from zero.
  box.SetEditSel(0, -1);
  Type(box, 'A', 40);
  EXPECT_EQ(box.GetText(), std::string(31, 'a'));
  EXPECT_EQ(box.GetSelIndex(), -1);
  EXPECT_STREQ(buffer, "cm"); // only Store writes
  box.Store();
  EXPECT_EQ(std::strlen(buffer), 31u);
  EXPECT_EQ(buffer[32], '#');

  // A text that is no item goes into the field; a store into a small buffer is cut before a
  // character that does not fit.
  char small[12];
  std::memset(small, '#', sizeof small);
  std::strcpy(small, "Lj");
  box.Bind(small, 8);
  EXPECT_EQ(box.GetSelIndex(), -1);
  EXPECT_EQ(box.GetText(), "Lj");
  box.SetText("äöüäöü"); // 6 characters, 12 bytes
  // One of the 8 bytes is for the terminator. Three umlauts take 6 of the other 7; a fourth would
  // need 8 and is dropped whole.
  box.Store();
  EXPECT_STREQ(small, "äöü");
  EXPECT_EQ(small[8], '#');
  d.Destroy(IDCANCEL);
}

TEST(VComboBox, ShowErrorAsksThenGivesTheFieldTheFocus) {
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Einheit unbekannt!").AnswerMessageBox(IDOK);
  ListsDialog d(nullptr);
  ASSERT_TRUE(d.Create());
  d.colourBox->SetFocus();
  d.unitBox->ShowError("Einheit unbekannt!");
  d.unitBox->ShowError("Zu lang!", "Fehler:");
  d.unitBox->ShowError(nullptr); // no box, only the focus
  ASSERT_EQ(prompts.Records().size(), 2u);
  EXPECT_EQ(prompts.Records()[0].caption, "Eingabefehler");
  EXPECT_EQ(prompts.Records()[0].icon, MB_ICONERROR);
  EXPECT_EQ(prompts.Records()[1].caption, "Fehler:");
  EXPECT_EQ(Window::GetFocus(), d.unitBox);
  d.Destroy(IDCANCEL);
}

} // namespace
