/*
 * Drives a grid through keys, mouse, wheel and clipboard, then checks the current cell, the stored
 * cells and the messages its parent received. Most key tests call the handlers directly, where
 * true means the key was taken and false leaves it to others; one sends keystrokes to the editor's
 * window instead. The paste tests share PasteCase, which fills the clipboard, and they queue the
 * message box answer before they start the paste. Rows count from 0, columns from 1.
 */
#include "datasets/grid/support/grid_fixture.h"

#include "base/datafile/clipboard_file.h"
#include "platform/clipboard.h"
#include "platform/controls/control.h"
#include "platform/keyboard.h"

namespace {

using namespace platform;
using namespace gridtest;

constexpr const char *kPasteQuestion = "Block über mehrere Zellen einfügen?";

// Cancel commands the grid's parent received.
int Cancels(test::TestWindow &w) {
  int n = 0;
  for (const Message &m : w.received)
    n += m.msg == WM_COMMAND && LowWord(m.wParam) == IDCANCEL;
  return n;
}

TEST(TGridKeys, CtrlPageDownWithFewRowsEndsOnTheLastRow) {
  GridWindow w(TGF_VSCROLL, -1, {10, 10, 310, 210});
  w.grid->canAddRow = false;
  w.grid->SetRowCount(3);
  // With more rows visible than exist, a jump by screen lines would overshoot; the key has to stop
  // at index 2, the last of three rows.
  ASSERT_GT(w.grid->VisibleRows(), 3);
  EXPECT_TRUE(w.grid->OnPgDnKey(true, false, 1));
  EXPECT_EQ(w.grid->CurrentRow(), 2);
  EXPECT_TRUE(w.grid->OnPgUpKey(true, false, 1));
  EXPECT_EQ(w.grid->CurrentRow(), 0);
}

TEST(TGridKeys, EnterInModeZeroAtTheLastCell) {
  for (bool open : {true, false}) {
    GridWindow w(TGF_VSCROLL, -1);
    w.grid->canAddRow = open;
    w.grid->SetRowCount(2);
    w.grid->GoToRow(1, true);
    w.grid->LastColumn();
    EXPECT_TRUE(w.grid->OnEnterKey(false, false, 1));
    // From row 1, column 3, an open grid appends row 2 and goes on in column 1. A closed grid
    // still takes the key but stays in the cell.
    if (open) {
      EXPECT_EQ(w.grid->RowCount(), 3);
      EXPECT_EQ(w.grid->CurrentRow(), 2);
      EXPECT_EQ(w.grid->CurrentColumn(), 1);
    } else {
      EXPECT_EQ(w.grid->CurrentRow(), 1);
      EXPECT_EQ(w.grid->CurrentColumn(), 3);
    }
    // Ctrl+Enter is left to others.
    EXPECT_FALSE(w.grid->OnEnterKey(true, false, 1));
  }
}

TEST(TGridKeys, TabModeOneWrapsToTheNeighbouringRow) {
  GridWindow w(TGF_VSCROLL, -1);
  w.grid->SetRowCount(4);
  w.grid->GoToRow(2, true);
  w.grid->FirstColumn();
  // Shift+Tab in column 1 of row 2 goes back to column 3 of row 1, and a plain Tab returns the
  // same way.
  EXPECT_TRUE(w.grid->OnTabKey(false, true, 1));
  EXPECT_EQ(w.grid->CurrentRow(), 1);
  EXPECT_EQ(w.grid->CurrentColumn(), 3);
  EXPECT_TRUE(w.grid->OnTabKey(false, false, 1));
  EXPECT_EQ(w.grid->CurrentRow(), 2);
  EXPECT_EQ(w.grid->CurrentColumn(), 1);
  EXPECT_TRUE(w.grid->OnTabKey(false, false, 2));
  EXPECT_EQ(w.grid->CurrentColumn(), 3);
}

TEST(TGridKeys, CtrlUpStepsOnlyANumberEditor) {
  {
    GridWindow w(TGF_VSCROLL, -1);
    EXPECT_FALSE(w.grid->OnUpKey(true, false, 1));
    EXPECT_FALSE(w.grid->OnDownKey(true, true, 1));
  }
  // The final true makes the fixture's editor a StepEdit, which the static_cast below relies on.
  GridWindow w(TGF_VSCROLL, -1, {10, 10, 310, 210}, 3, 59, 19, true);
  auto *editor = static_cast<StepEdit *>(w.editor);
  EXPECT_TRUE(w.grid->OnUpKey(true, false, 1));
  EXPECT_TRUE(w.grid->OnUpKey(true, true, 1));
  EXPECT_TRUE(w.grid->OnDownKey(true, false, 3));
  // A plain step is 10 and one with Shift 100. The repeat count is multiplied in, so Down with
  // count 3 arrives as one step of -30, not as three calls.
  EXPECT_EQ(editor->steps, (std::vector<int>{10, 100, -30}));
  // With 0x200 Ctrl+Down moves the row instead.
  w.grid->SetFlag(TGF_MOVEROWS, true);
  w.grid->SetRowCount(3);
  w.grid->cells[std::pair(0, 1)] = "top";
  w.grid->GoToRow(0, true);
  EXPECT_TRUE(w.grid->OnDownKey(true, false, 1));
  // The text travelled from row 0 to row 1 and the current row went with it.
  EXPECT_EQ(w.grid->cells[std::pair(1, 1)], "top");
  EXPECT_EQ(w.grid->CurrentRow(), 1);
}

TEST(TGridKeys, EscapeCancelsTheParentUnlessAModifierIsHeld) {
  GridWindow w(TGF_VSCROLL, -1);
  EXPECT_FALSE(w.grid->OnEscKey(true, false, 1));
  EXPECT_FALSE(w.grid->OnEscKey(false, true, 1));
  EXPECT_EQ(Cancels(w.top), 0);
  EXPECT_TRUE(w.grid->OnEscKey(false, false, 1));
  uitest::Pump();
  EXPECT_EQ(Cancels(w.top), 1);
}

TEST(TGridKeys, KeysTypedInTheEditorReachTheGrid) {
  GridWindow w(TGF_VSCROLL, -1);
  w.grid->SetRowCount(5);
  w.editor->SetFocus();
  // Tab moves on and commits; Escape on a modified text without a loaded text keeps it.
  w.editor->SetText("4");
  // The flag stands in for real typing. Escape depends on it: on a modified text it stays with the
  // editor, on an unmodified one it cancels the parent.
  w.editor->SetModified(true);
  SendKeyInput(VK_TAB, true, w.editor);
  SendKeyInput(VK_TAB, false, w.editor);
  uitest::Pump();
  EXPECT_EQ(w.grid->CurrentColumn(), 2);
  EXPECT_EQ(w.grid->cells[std::pair(0, 1)], "4");
  w.editor->SetText("typed");
  w.editor->SetModified(true);
  SendKeyInput(VK_ESCAPE, true, w.editor);
  SendKeyInput(VK_ESCAPE, false, w.editor);
  uitest::Pump();
  EXPECT_EQ(w.editor->GetText(), "typed");
  EXPECT_TRUE(w.editor->IsModified());
  // The editor used up this Escape although it had nothing to restore.
  EXPECT_EQ(Cancels(w.top), 0);
  // With a loaded text Escape restores it.
  w.editor->SetLoadedText("old  ");
  w.editor->SetText("new");
  w.editor->SetModified(true);
  SendKeyInput(VK_ESCAPE, true, w.editor);
  SendKeyInput(VK_ESCAPE, false, w.editor);
  uitest::Pump();
  // The trailing blanks went when the text was loaded, so Escape brings back old without them.
  EXPECT_EQ(w.editor->GetText(), "old");
  EXPECT_FALSE(w.editor->IsModified());
  // Left and Right stay in the editor.
  SendKeyInput(VK_LEFT, true, w.editor);
  SendKeyInput(VK_LEFT, false, w.editor);
  uitest::Pump();
  EXPECT_EQ(w.grid->CurrentColumn(), 2);
  // Escape on an unmodified text cancels the grid's parent, once.
  SendKeyInput(VK_ESCAPE, true, w.editor);
  SendKeyInput(VK_ESCAPE, false, w.editor);
  uitest::Pump();
  // The count is still 1 in total, as the two earlier Escapes met a modified text. The restore
  // cleared the flag, which is why this one gets through.
  EXPECT_EQ(Cancels(w.top), 1);
}

TEST(TGridMouse, ClickRightOfTheColumnsKeepsTheColumn) {
  GridWindow w(TGF_VSCROLL, -1, {10, 10, 310, 210}, 3);
  w.grid->SetRowCount(6);
  w.grid->SelectColumn(2);
  // x 250 lies right of the three columns (181 pixels), y in row 3.
  w.grid->MouseEvent(0, {250, 3 * w.grid->RowHeight() + 5}, WM_LBUTTONDOWN, true);
  EXPECT_EQ(w.grid->CurrentRow(), 3);
  EXPECT_EQ(w.grid->CurrentColumn(), 2);
  // A click into a cell selects it.
  w.grid->MouseEvent(0, {150, 5}, WM_LBUTTONDOWN, true);
  EXPECT_EQ(w.grid->CurrentRow(), 0);
  EXPECT_EQ(w.grid->CurrentColumn(), 3);
}

TEST(TGridMouse, ReadOnlyCellsAreNotEntered) {
  GridWindow w(TGF_VSCROLL, -1);
  w.grid->SetRowCount(4);
  w.grid->states[{0, 3}] = kCellReadOnly;
  // The click hits the read-only cell (0, 3), so the column stays at 1.
  w.grid->MouseEvent(0, {150, 5}, WM_LBUTTONDOWN, true);
  EXPECT_EQ(w.grid->CurrentColumn(), 1);
  // A row whose cells are all read-only is left again.
  for (int c = 1; c <= 3; ++c)
    w.grid->states[{2, c}] = kCellReadOnly;
  w.grid->MouseEvent(0, {10, 2 * w.grid->RowHeight() + 5}, WM_LBUTTONDOWN, true);
  // Row 0 is where the click came from; row 2 offers no cell to stay in.
  EXPECT_EQ(w.grid->CurrentRow(), 0);
}

// ---- block paste ----

struct PasteCase : GridWindow {
  // Puts the text on the clipboard for a grid of three rows that cannot add one by itself. Tests
  // that want more rows set canInsertRows afterwards, before pasting.
  explicit PasteCase(const char *text) : GridWindow(TGF_VSCROLL, -1) {
    grid->canAddRow = false;
    grid->SetRowCount(3);
    PutClipboardText(&top, text, true);
  }
  // As a member it is set up after the grid window but before the constructor's body, and it is
  // destroyed before the window.
  uitest::Prompts prompts;
};

TEST(TGridPaste, OneValueGoesIntoTheEditorWithoutAQuestion) {
  // A closing line break, or a tab followed by nothing but blanks, does not make a second value.
  // PasteBlock then returns false, which leaves the paste to the editor.
  for (const char *text : {"12.5\r\n", "word", "7\t   "}) {
    PasteCase p(text);
    EXPECT_FALSE(p.grid->PasteBlock()) << text;
    EXPECT_TRUE(p.prompts.Records().empty()) << text;
  }
  // The editor then pastes the text itself, replacing the selection.
  PasteCase p("word");
  p.editor->SetText("old");
  p.editor->SetSelection(0, -1);
  p.editor->Paste();
  EXPECT_EQ(p.editor->GetText(), "word");
}

TEST(TGridPaste, CancelAndNo) {
  {
    PasteCase p("1\t2");
    p.prompts.AnswerMessageBox(IDCANCEL, kPasteQuestion);
    // Cancel also returns true: the paste counts as dealt with, so the editor must not insert the
    // text on its own.
    EXPECT_TRUE(p.grid->PasteBlock());
    EXPECT_TRUE(p.grid->stored.empty());
    EXPECT_EQ(p.editor->GetText(), "");
    ASSERT_EQ(p.prompts.Records().size(), 1u);
    EXPECT_EQ(p.prompts.Records()[0].caption, "Einfügen aus der Zwischenablage:");
  }
  {
    PasteCase p("1\t2");
    p.prompts.AnswerMessageBox(IDNO, kPasteQuestion);
    p.editor->Paste();
    // After No the text lands in the one cell as it is, tab included, and no cell is stored.
    EXPECT_EQ(p.editor->GetText(), "1\t2");
    EXPECT_TRUE(p.grid->stored.empty());
  }
}

TEST(TGridPaste, FillsCellsLineByLineAndDropsWhatDoesNotFit) {
  PasteCase p("a\tb\tc\td\r\ne\tf\n\ng");
  // Starting at column 2 of 3, a line has room for two fields: a and b fit, c and d do not. The
  // lines go to rows 0 and 1, the empty one uses up row 2, and g needs a new row 3.
  p.grid->SelectColumn(2);
  p.grid->canInsertRows = true;
  p.prompts.AnswerMessageBox(IDYES, kPasteQuestion);
  EXPECT_TRUE(p.grid->PasteBlock());
  EXPECT_EQ(p.grid->cells[std::pair(0, 2)], "a");
  EXPECT_EQ(p.grid->cells[std::pair(0, 3)], "b");
  // The last column could not be widened: the rest of the line is dropped, once asked.
  EXPECT_EQ(p.grid->insertColsAsked, (std::vector<int>{4}));
  EXPECT_EQ(p.grid->cells[std::pair(1, 2)], "e");
  EXPECT_EQ(p.grid->cells[std::pair(1, 3)], "f");
  // An empty line leaves its row; the last field stays in the editor, modified.
  EXPECT_EQ(p.grid->cells.count(std::pair(2, 2)), 0u);
  EXPECT_EQ(p.grid->CurrentRow(), 3);
  EXPECT_EQ(p.grid->RowCount(), 4);
  EXPECT_EQ(p.grid->filledRows, 1);
  EXPECT_EQ(p.editor->GetText(), "g");
  EXPECT_TRUE(p.editor->IsModified());
}

TEST(TGridPaste, ASeparatorAtTheEndAddsNoRow) {
  for (const char *end : {"", "\r\n", "\n", "\r", "\n\r", "\t"}) {
    PasteCase p((std::string("1\t2\r\n3\t4\n\r5\t6\n7\t8") + end).c_str());
    p.grid->canInsertRows = true;
    p.prompts.AnswerMessageBox(IDYES, kPasteQuestion);
    EXPECT_TRUE(p.grid->PasteBlock());
    EXPECT_EQ(p.grid->insertRowsAsked, (std::vector<int>{3})) << end;
    EXPECT_EQ(p.grid->RowCount(), 4) << end;
    EXPECT_EQ(p.grid->CurrentRow(), 3) << end;
    EXPECT_EQ(p.grid->CurrentColumn(), 2) << end;
    EXPECT_EQ(p.grid->cells[std::pair(1, 2)], "4") << end;
    EXPECT_EQ(p.grid->cells[std::pair(3, 1)], "7") << end;
    // The last field waits in the editor's window as a modified edit.
    const Edit &window = *p.editor;
    EXPECT_EQ(window.GetText(), "8") << end;
    EXPECT_TRUE(window.IsModified()) << end;
  }
}

TEST(TGridPaste, EndsAtTheLastFilledRowWhenNoRowCanBeAdded) {
  // Four lines meet three rows and canInsertRows is not set. The request for row 3 is refused, 7
  // and 8 are dropped, and the paste ends in the last cell it filled, (2, 2).
  PasteCase p("1\t2\n3\t4\n5\t6\n7\t8\n");
  p.prompts.AnswerMessageBox(IDYES, kPasteQuestion);
  EXPECT_TRUE(p.grid->PasteBlock());
  EXPECT_EQ(p.grid->cells[std::pair(2, 1)], "5");
  EXPECT_EQ(p.grid->cells[std::pair(2, 2)], "6");
  EXPECT_EQ(p.grid->CurrentRow(), 2);
  EXPECT_EQ(p.grid->CurrentColumn(), 2);
  EXPECT_EQ(p.grid->insertRowsAsked, (std::vector<int>{3}));
}

TEST(TGridPaste, HostileTextsEndCleanly) {
  {
    // Lone carriage returns end lines; a NUL byte ends the text.
    PasteCase p("1\r2\r3");
    p.grid->canInsertRows = true;
    p.prompts.AnswerMessageBox(IDYES, kPasteQuestion);
    EXPECT_TRUE(p.grid->PasteBlock());
    EXPECT_EQ(p.grid->cells[std::pair(0, 1)], "1");
    EXPECT_EQ(p.grid->cells[std::pair(1, 1)], "2");
    EXPECT_EQ(p.editor->GetText(), "3");
  }
  {
    std::string many;
    for (int i = 0; i < 1000000; ++i)
      many += "1\t";
    PasteCase p(many.c_str());
    p.prompts.AnswerMessageBox(IDYES, kPasteQuestion);
    EXPECT_TRUE(p.grid->PasteBlock());
    // A million fields on one line must not mean a million requests: the first refusal settles the
    // rest of the line.
    EXPECT_EQ(p.grid->insertColsAsked.size(), 1u);
    EXPECT_EQ(p.grid->cells[std::pair(0, 3)], "1");
  }
}

TEST(TGridPaste, ABlockedClipboardShowsTheErrorAndPastesNothing) {
  PasteCase p("1\t2");
  p.prompts.AnswerMessageBox(IDOK, "Die Zwischenablage wird momentan von einer anderen Applikation "
                                   "blockiert!");
  // Holding the clipboard open here makes the grid's own attempt fail. It has to happen after
  // PasteCase has put its text there.
  ASSERT_TRUE(Clipboard::Get().Open());
  EXPECT_TRUE(p.grid->PasteBlock());
  Clipboard::Get().Close();
  EXPECT_TRUE(p.grid->stored.empty());
  // No answer left over means the error box did appear.
  EXPECT_EQ(p.prompts.PendingAnswers(), 0u);
}

} // namespace

namespace {

TEST(TGridMouse, TheWheelMovesRowsAndCtrlLeavesItToTheParent) {
  GridWindow w(TGF_VSCROLL, -1, {10, 10, 310, 210});
  w.grid->SetRowCount(100);
  // The wheel message carries screen coordinates, unlike the button messages, so the client point
  // is converted first.
  const Point screen = w.grid->ClientToScreen({20, 20});
  const LParam at = MakeLParam(screen.x, screen.y);
  auto wheel = [&](int delta, unsigned keys) {
    // The delta sits in the high word as a signed 16-bit value. The cast keeps its bits, turning
    // -120 into 65416.
    w.grid->SendMessage(WM_MOUSEWHEEL, MakeWParam(keys, static_cast<std::uint16_t>(delta)), at);
  };
  wheel(-120, 0);
  EXPECT_EQ(w.grid->CurrentRow(), 1);
  wheel(120, 0);
  EXPECT_EQ(w.grid->CurrentRow(), 0);
  wheel(-120, MK_SHIFT);
  // With Shift one notch moves a whole page: from row 0 to the row numbered VisibleRows().
  EXPECT_EQ(w.grid->CurrentRow(), w.grid->VisibleRows());
  // Cleared so that the count below covers the Ctrl notch alone.
  w.top.received.clear();
  wheel(-120, MK_CONTROL);
  uitest::Pump();
  EXPECT_EQ(w.grid->CurrentRow(), w.grid->VisibleRows());
  EXPECT_EQ(w.top.Count(WM_MOUSEWHEEL), 1);
}

TEST(TGrid, AFollowingMarkMovesWithTheCurrentRow) {
  GridWindow w(TGF_VSCROLL | TGF_SINGLEMARK | TGF_MULTIMARK, -1);
  // Both mark flags together give mode 3, in which the mark sits on the current row: first on 4,
  // then, two rows on, on 6.
  ASSERT_EQ(w.grid->MarkMode(), 3);
  w.grid->SetRowCount(10);
  w.grid->GoToRow(4, true);
  EXPECT_TRUE(w.grid->IsMarked(4));
  w.grid->MoveRows(2, true);
  EXPECT_FALSE(w.grid->IsMarked(4));
  EXPECT_TRUE(w.grid->IsMarked(6));
  EXPECT_EQ(w.grid->markChanges.back(), (std::pair<int, bool>(6, true)));
}

TEST(TGrid, ACellAskedForBeforeTheFirstPaintIsTakenThen) {
  test::TestWindow top;
  top.MoveWindow({50, 50, 450, 350});
  auto *grid = new TextGrid(&top, TGF_VSCROLL, -1);
  grid->MoveWindow({10, 10, 310, 110});
  auto *editor = new TGEdit(&top, 101, "", 0, 0, 59, 19, 200);
  grid->SetColumnEditor(editor, 3, 2);
  grid->SetRowCount(40);
  // Called before any window exists. The row is taken at once, while the column and the editor's
  // place are checked after painting.
  grid->GoToCell(12, 1);
  EXPECT_EQ(grid->CurrentRow(), 12);
  top.Create();
  top.Show(SW_SHOW);
  for (int i = 0; i < 3; ++i) {
    UpdateWindow(*grid);
    uitest::Pump(2);
  }
  EXPECT_EQ(grid->CurrentRow(), 12);
  EXPECT_EQ(grid->CurrentColumn(), 2);
  // The row is on screen with the editor over the cell.
  EXPECT_LE(grid->TopRow(), 12);
  EXPECT_LT(12, grid->TopRow() + grid->VisibleRows());
  EXPECT_TRUE(editor->IsVisibleItself());
  const Rect e = editor->GetWindowRect(), g = grid->GetWindowRect();
  EXPECT_EQ(e.top - g.top, (12 - grid->TopRow()) * grid->RowHeight());
  // Column 2 begins one column width in, and the extra pixel steps over the grid line.
  EXPECT_EQ(e.left - g.left, grid->ColumnWidth() + 1);
}

} // namespace
