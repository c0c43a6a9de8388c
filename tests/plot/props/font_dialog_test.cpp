/*
 * Checks the conversion between font points and pixel heights, then drives the modal font dialog
 * through scripts that type, pick and click as a user would. A script copies what it sees into
 * locals, and the expectations run after the dialog has ended. The window's base font carries data
 * both ways: it fills the controls at the start and receives the choice on Apply or OK.
 */
#include "plot/props/font_dialog.h"

#include "diagram/diagram.h"
#include "platform/controls/list_box.h"
#include "plot/window/plot_window.h"
#include "ui/dialog/modal_script.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace platform;
using uitest::Click;
using uitest::Type;

// The pairs fit 96 pixels per 72 points with rounding to the nearest: 13 px is 9.75, so 10 points,
// and 14 points are 18.67, so 19 px. Heights come back negative, while either sign is accepted as
// input.
TEST(FontDialogSizes, PointsAndPixelsAtScreenResolution) {
  EXPECT_EQ(FontPointsFromPixels(-13), 10);
  EXPECT_EQ(FontPointsFromPixels(16), 12);
  EXPECT_EQ(FontPixelsFromPoints(12), -16);
  EXPECT_EQ(FontPixelsFromPoints(14), -19);
}

// Sends LBN_SELCHANGE itself after moving the selection, with the notification in the high word
// and the control id in the low word, so that the dialog reacts as to a user's choice.
void Pick(HDialog &d, int id, int index) {
  auto *list = dynamic_cast<ListBox *>(d.GetControl(id));
  ASSERT_NE(list, nullptr);
  list->SetSelIndex(index);
  d.SendMessage(WM_COMMAND, static_cast<WParam>(LBN_SELCHANGE << 16 | id),
                static_cast<LParam>(list->GetHandle()));
}

TEST(FontDialog, ShowsTheBaseFontAndAppliesWithinTheSizeRange) {
  uitest::Prompts prompts;
  uitest::HelpCapture help;
  PlotWindow window(nullptr, "Plot");
  ASSERT_TRUE(window.Create());
  window.AddDiagram(new Diagram(Diag2D), 0, "", -1);
  LogFont base;
  std::strcpy(base.faceName, "Beta Serif");
  base.height = FontPixelsFromPoints(12);
  base.weight = 700;
  window.SetBaseFont(base, 0);
  // Cleared after the font is set, so that a true value later can only come from the dialog's
  // Apply.
  window.Diagrams().GetAt(0)->layoutDirty = false;

  uitest::Scripted<FontDialog> dialog(&window, std::vector<std::string>{"Alpha Sans", "Delta"});
  std::string face, style, size, caption;
  bool dirtyAfterRefusal = true;
  LogFont applied;
  prompts.AnswerMessageBox(IDOK, "Ungültige Eingabe");
  const int code = dialog.Run([&](FontDialog &f) {
    caption = f.GetCaption();
    auto *faces = dynamic_cast<ListBox *>(f.GetControl(kFontFaceListId));
    auto *styles = dynamic_cast<ListBox *>(f.GetControl(kFontStyleListId));
    face = faces->GetString(faces->GetSelIndex());
    style = styles->GetString(styles->GetSelIndex());
    size = GetDlgItemText(f, kFontSizeId);
    Type(f, kFontSizeId, "60");
    Click(f, kFontApplyId); // refused
    dirtyAfterRefusal = window.Diagrams().GetAt(0)->layoutDirty;
    Type(f, kFontSizeId, "14");
    // The added "Beta Serif" leaves "Alpha Sans" at index 0.
    Pick(f, kFontFaceListId, 0);
    // Style 1 is italic at weight 400; style 3, used in the next test, is italic at weight 700.
    Pick(f, kFontStyleListId, 1);
    Click(f, kFontApplyId);
    window.GetBaseFont(applied, 0);
    Click(f, kCmdHelp);
    Click(f, IDCANCEL);
  });
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_EQ(caption, "Schriftart auswählen");
  EXPECT_EQ(face, "Beta Serif") << "a face the list lacks is added";
  EXPECT_EQ(style, "Fett");
  EXPECT_EQ(size, "12");
  EXPECT_FALSE(dirtyAfterRefusal);
  EXPECT_STREQ(applied.faceName, "Alpha Sans");
  EXPECT_EQ(applied.height, -19);
  EXPECT_EQ(applied.italic, 1);
  EXPECT_EQ(applied.weight, 400);
  EXPECT_TRUE(window.Diagrams().GetAt(0)->layoutDirty);
  ASSERT_EQ(help.sink.Requests().size(), 1u);
  EXPECT_EQ(help.sink.Requests()[0].context, static_cast<uint32_t>(kFontDialogHelp));
  LogFont after;
  window.GetBaseFont(after, 0);
  EXPECT_EQ(after, applied) << "cancel keeps what was applied";
}

TEST(FontDialog, OkSetsTheFont) {
  uitest::Prompts prompts;
  PlotWindow window(nullptr, "Plot");
  ASSERT_TRUE(window.Create());
  uitest::Scripted<FontDialog> dialog(&window, std::vector<std::string>{"Alpha Sans"});
  dialog.Run([&](FontDialog &f) {
    // The small end of the size range: 4 points pass without a message, whereas 60 was refused
    // above.
    Type(f, kFontSizeId, "4");
    Pick(f, kFontStyleListId, 3);
    Click(f, IDOK);
  });
  LogFont after;
  window.GetBaseFont(after, 0);
  EXPECT_EQ(after.height, FontPixelsFromPoints(4));
  EXPECT_EQ(after.weight, 700);
  EXPECT_EQ(after.italic, 1);
}

} // namespace
