// Ranges chosen in the program's own dialog where the office has no windows: cell names read and
// written, and the dialog's proposal of the used area and its check of a typed range. The
// imports through the dialog against the real office are in spreadsheet_office_test.cpp.

#include "app/client/client_fixture.h"

#include "exchange/spreadsheet/sheet_range_dialog.h"
#include "exchange/spreadsheet/spreadsheet_app.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/edit.h"
#include "platform/dialog.h"
#include "platform/messages.h"
#include "platform/qt_prompter.h"
#include "support/dialog_answer.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Tests the cell ranges of the spreadsheet import without an office: first the conversion between
// names such as "A1:C31" and blocks, then the dialog that proposes and checks such a range. Blocks
// count columns and rows from 0, with both corners included, and this comparison of the four edges
// serves both parts. The dialog asks a callback for a sheet's used area, so the test supplies the
// areas itself and can see which sheets were asked for.
bool operator==(const CellBlock &a, const CellBlock &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(CellBlocks, NamesReadAndWritten) {
  struct Case {
    const char *text;
    bool valid;
    CellBlock block;
  };
  // The order is left, top, right, bottom: C31 is column 2, row 30, and AA, the column after Z, is
  // 26. XFD1048576 is the last cell allowed; one step further either way, XFE1 or A1048577, is
  // refused.
  const Case cases[] = {
      {"A1:C31", true, {0, 0, 2, 30}},
      {" $A$1 : $B$31 ", true, {0, 0, 1, 30}},
      {"c31:a1", true, {0, 0, 2, 30}}, // corners in any order
      {"B2", true, {1, 1, 1, 1}},
      {"AA10:AB11", true, {26, 9, 27, 10}},
      {"A1:XFD1048576", true, {0, 0, kLastSheetColumn, kLastSheetRow}},
      {"", false, {}},
      {"A", false, {}},
      {"17", false, {}},
      {"A0", false, {}},
      {"XFE1", false, {}},
      {"A1048577", false, {}},
      {"A1:", false, {}},
      {"A1:B", false, {}},
      {"A1;B2", false, {}},
      {"A1:B2 C3", false, {}},
      {"ABCDE1", false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Filled with a value that no case expects, to show that a refused text leaves the caller's
    // block untouched.
    CellBlock block{7, 7, 7, 7};
    EXPECT_EQ(ParseCellBlock(c.text, block), c.valid);
    EXPECT_TRUE(block == (c.valid ? c.block : CellBlock{7, 7, 7, 7}));
  }
  EXPECT_EQ(CellBlockText({0, 0, 2, 30}), "A1:C31");
  // Crosses from one-letter to two-letter columns: 25 is Z, 27 is AB.
  EXPECT_EQ(CellBlockText({25, 0, 27, 0}), "Z1:AB1");
  EXPECT_EQ(CellBlockText({1, 1, 1, 1}), "B2");
  EXPECT_EQ(CellBlockText({0, 0, kLastSheetColumn, kLastSheetRow}), "A1:XFD1048576");
}

class SheetRangeDialogTest : public ClientTest {
protected:
  void SetUp() override {
    ClientTest::SetUp();
    Start();
  }
};

TEST_F(SheetRangeDialogTest, ProposesTheUsedAreaOfTheChosenSheetAndRefusesABadRange) {
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, kBadCellBlock);
  std::vector<int> asked;
  // Sheet 0 uses A1:A2, sheet 1 A1:B31. The calls are noted in asked.
  SheetRangeDialog dialog(nullptr, "Bitte wählen.", {"Notiz", "Messung"}, 0, [&](int sheet) {
    asked.push_back(sheet);
    return sheet == 0 ? CellBlock{0, 0, 0, 1} : CellBlock{0, 0, 1, 30};
  });
  bool answered = false;
  uitest::DialogAnswer answer([&](HDialog &d) {
    if (answered)
      return;
    // Set before the steps, so that a further call, for instance while OK is being handled,
    // returns at once and doesn't run them twice.
    answered = true;
    EXPECT_EQ(GetDlgItemText(d, kSheetRangePromptId), "Bitte wählen.");
    auto *combo = dynamic_cast<ComboBox *>(d.GetControl(kSheetRangeSheetId));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetString(1), "Messung");
    EXPECT_EQ(GetDlgItemText(d, kSheetRangeRangeId), "A1:A2");
    combo->PickItem(1);
    EXPECT_EQ(GetDlgItemText(d, kSheetRangeRangeId), "A1:B31");
    // A range cut short is refused and the dialog stays; a corrected one closes it.
    auto *edit = dynamic_cast<Edit *>(d.GetControl(kSheetRangeRangeId));
    ASSERT_NE(edit, nullptr);
    // 0 to -1 selects the whole text, so ReplaceSel() replaces the proposal instead of adding to
    // it.
    edit->SetSelection(0, -1);
    edit->ReplaceSel("A2:B");
    uitest::DialogAnswer::Press(d, IDOK);
    EXPECT_TRUE(d.Exists());
    edit->SetSelection(0, -1);
    edit->ReplaceSel("B31:A2");
    uitest::DialogAnswer::Press(d, IDOK);
  });
  EXPECT_EQ(dialog.RunModal(), IDOK);
  EXPECT_TRUE(answered);
  // One call for the sheet shown first and one for the sheet picked; checking the typed ranges
  // asks for no area again.
  EXPECT_EQ(asked, (std::vector<int>{0, 1}));
  EXPECT_EQ(dialog.Sheet(), 1);
  // "B31:A2" comes back with its corners sorted: columns 0 to 1, rows 1 to 30.
  EXPECT_TRUE(dialog.Block() == (CellBlock{0, 1, 1, 30}));
  // The queued answer was used, so the refusal did show its message.
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
}

// The picture of the dialog (ORV_SHEET_RANGE_PNG, default sheet_range.png), with the prompt of
// the menu's import. Run with --gtest_also_run_disabled_tests under xvfb-run.
TEST_F(SheetRangeDialogTest, DISABLED_Picture) {
  platform::QtPrompter real;
  // The real prompter is a local object, so the previous one has to be put back before the test
  // returns.
  platform::Prompter *previous = platform::SetPrompter(&real);
  const char *path = std::getenv("ORV_SHEET_RANGE_PNG");
  const std::string file = path ? path : "sheet_range.png";
  SheetRangeDialog dialog(
      nullptr,
      "Bitte das Arbeitsblatt und den ersten/nächsten gewünschten Datenbereich wählen, dann "
      "bestätigen.\n\nErlaubte Bereichsformen sind einzelne Zeilen oder Spalten oder Paare davon "
      "und 2D-Bereiche\nmit oder ohne X-Zeile und Y-Spalte sowie sinnvolle Kombinationen (X vor "
      "Y und 1D- vor 2D-Bereichen).",
      {"Notiz", "Messung"}, 1, [](int) { return CellBlock{0, 0, 1, 30}; });
  test::TestWindow timer;
  int ticks = 0;
  timer.onMessage = [&](test::TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_TIMER)
      return std::nullopt;
    // Ten ticks of 100 ms give the dialog about a second to appear. The test for equality takes
    // the picture once, even if further ticks arrive.
    if (++ticks == 10) {
      const std::string cmd = "import -window root '" + file + "' >/dev/null 2>&1";
      EXPECT_EQ(std::system(cmd.c_str()), 0);
      uitest::DialogAnswer::Press(dialog, IDCANCEL);
    }
    return 0;
  };
  timer.Create();
  // Must run before RunModal(), which doesn't return until the timer's handler presses Cancel.
  timer.SetTimer(1, 100);
  EXPECT_EQ(dialog.RunModal(), IDCANCEL);
  platform::SetPrompter(previous);
}

} // namespace
