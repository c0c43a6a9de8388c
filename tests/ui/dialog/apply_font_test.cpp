/*
 * Checks that HDialog::ApplyFont sets a font on one control, hands back the window it was given
 * and leaves the dialog and its list on the dialog font. The test compares the handles that
 * WM_GETFONT reports, first with an empty holder and then with a filled one.
 */
#include "ui/dialog/test_dialog.h"

#include "ui/support/ui_fixture.h"

namespace {

using namespace platform;
using namespace uitest;

Handle FontOf(Window &w) { return static_cast<Handle>(w.SendMessage(WM_GETFONT)); }

TEST(HDialog, ApplyFontGivesAHeldFontToTheWindowAndNothingElse) {
  TestDialog dialog(nullptr, TestInfo());
  ASSERT_TRUE(dialog.Create());
  Window *edit = dialog.GetControl(kEdit);
  Window *list = dialog.GetControl(kList);
  ASSERT_TRUE(edit && list);
  const Handle dialogFont = FontOf(dialog);
  ASSERT_NE(dialogFont, 0u);
  EXPECT_EQ(FontOf(*edit), dialogFont);

  FontHolder empty;
  EXPECT_EQ(HDialog::ApplyFont(empty, edit), edit);
  EXPECT_EQ(FontOf(*edit), dialogFont) << "an empty holder changes nothing";
  EXPECT_EQ(HDialog::ApplyFont(empty, nullptr), nullptr);

  FontDescription big;
  big.face = "Courier New";
  big.height = -19;
  FontHolder font = std::make_unique<Font>(big);
  EXPECT_EQ(HDialog::ApplyFont(font, edit), edit);
  EXPECT_EQ(FontOf(*edit), font->GetHandle());
  EXPECT_EQ(edit->GetShownFont().height, -19);
  // The shown face is the substitute found for Courier New, not the name asked for, while the
  // height stays as asked.
  EXPECT_EQ(edit->GetShownFont().face, "Liberation Mono");
  // Shared: the holder keeps the object, and the rest of the dialog keeps its font.
  ASSERT_TRUE(font);
  EXPECT_EQ(FontOf(*list), dialogFont);
  EXPECT_EQ(FontOf(dialog), dialogFont);
  EXPECT_EQ(list->GetShownFont().height, dialog.GetShownFont().height);
  EXPECT_EQ(HDialog::ApplyFont(font, nullptr), nullptr);
  dialog.Destroy(0);
}

} // namespace
