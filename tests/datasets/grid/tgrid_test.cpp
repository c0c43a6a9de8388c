/*
 * Covers the grid's core: sizes taken from the editor, moving between rows, committing an edit,
 * marking, swapping rows and painting after a scroll. Leaving a cell first offers a modified text
 * to the grid; if it is accepted, the move goes on and the new cell is loaded, otherwise nothing
 * changes. Tests of marks and widths use a bare TextGrid, the others a GridWindow with an editor.
 */
#include "datasets/grid/support/grid_fixture.h"

#include "platform/dc.h"

namespace {

using namespace platform;
using namespace gridtest;

TEST(TGrid, TakesColumnWidthAndRowHeightFromItsEditor) {
  GridWindow w(TGF_VSCROLL, -1, {10, 10, 310, 210}, 3, 59, 19);
  // The editor's 59 by 19 pixels plus one for the grid line.
  EXPECT_EQ(w.grid->ColumnWidth(), 60);
  EXPECT_EQ(w.grid->RowHeight(), 20);
  EXPECT_EQ(w.grid->TotalWidth(), 3 * 60 + 1);
  // The editor covers the current cell inside the grid lines, as a child of the grid.
  EXPECT_EQ(w.editor->GetParent(), w.grid);
  ASSERT_TRUE(w.editor->IsVisibleItself());
  const Rect r = w.editor->GetWindowRect();
  EXPECT_EQ(r.Width(), 59);
  EXPECT_EQ(r.Height(), 19);
}

TEST(TGrid, WidenColumnsNeverGoesBelowEight) {
  test::TestWindow parent;
  TextGrid grid(&parent, 0);
  grid.SetColumnWidth(10);
  grid.WidenColumns(-5);
  // 10 - 5 would be 5, which is raised to the minimum of 8; the second call starts from 8 and
  // stays there.
  EXPECT_EQ(grid.ColumnWidth(), 8);
  grid.WidenColumns(-5);
  EXPECT_EQ(grid.ColumnWidth(), 8);
}

TEST(TGrid, DownOnTheLastRowGrowsAnOpenGridOnly) {
  {
    GridWindow w(TGF_VSCROLL, -1);
    w.grid->SetRowCount(3);
    w.grid->GoToRow(2, true);
    w.grid->HandleKey(VK_DOWN, 1);
    EXPECT_EQ(w.grid->RowCount(), 4);
    EXPECT_EQ(w.grid->CurrentRow(), 3);
  }
  {
    GridWindow w(TGF_VSCROLL | TGF_COMMITONLEAVE, -1);
    // With no row to be added the key has nowhere to go, yet it must not swallow the edit.
    w.grid->canAddRow = false;
    w.grid->SetRowCount(3);
    w.grid->GoToRow(2, true);
    w.editor->SetText("7");
    w.editor->SetModified(true);
    w.grid->HandleKey(VK_DOWN, 1);
    EXPECT_EQ(w.grid->RowCount(), 3);
    EXPECT_EQ(w.grid->CurrentRow(), 2);
    // Staying on the row still commits the edit.
    EXPECT_EQ(w.grid->cells[std::pair(2, 1)], "7");
    EXPECT_FALSE(w.editor->IsModified());
  }
}

TEST(TGrid, ARefusedCommitKeepsRowColumnAndEdit) {
  GridWindow w(TGF_VSCROLL, -1);
  w.grid->SetRowCount(10);
  w.grid->GoToRow(2, true);
  w.grid->SelectColumn(2);
  w.editor->SetText("abc");
  w.editor->SetModified(true);
  w.grid->accept = false;
  // The result is the number of rows moved: 0 when refused, and 3 further down for the way from
  // row 2 to 5.
  EXPECT_EQ(w.grid->GoToRow(5, true), 0);
  EXPECT_EQ(w.grid->CurrentRow(), 2);
  EXPECT_EQ(w.grid->CurrentColumn(), 2);
  EXPECT_EQ(w.editor->GetText(), "abc");
  EXPECT_TRUE(w.editor->IsModified());
  EXPECT_TRUE(w.grid->stored.empty());
  // Accepted, the move commits first and then loads the new cell.
  w.grid->accept = true;
  // Filled before the move so that the loaded x can be told from the committed abc.
  w.grid->cells[std::pair(5, 2)] = "x";
  EXPECT_EQ(w.grid->GoToRow(5, true), 3);
  EXPECT_EQ(w.grid->cells[std::pair(2, 2)], "abc");
  EXPECT_EQ(w.editor->GetText(), "x");
  EXPECT_FALSE(w.editor->IsModified());
}

TEST(TGrid, MarksOneRowOrAnyNumberSorted) {
  test::TestWindow parent;
  {
    TextGrid grid(&parent, TGF_SINGLEMARK, 20);
    EXPECT_TRUE(grid.ToggleMark(5));
    EXPECT_TRUE(grid.ToggleMark(7));
    EXPECT_FALSE(grid.IsMarked(5));
    EXPECT_TRUE(grid.IsMarked(7));
    // Marking row 7 first takes the mark from row 5, and the removal is reported as a change of
    // its own.
    const std::vector<std::pair<int, bool>> expected = {{5, true}, {5, false}, {7, true}};
    EXPECT_EQ(grid.markChanges, expected);
    grid.ToggleMark(7);
    EXPECT_FALSE(grid.IsMarked(7));
    EXPECT_FALSE(grid.ToggleMark(20)); // beyond the rows
  }
  {
    TextGrid grid(&parent, TGF_MULTIMARK, 40);
    for (int row : {30, 3, 12, 7, 1, 25, 9, 18, 2})
      grid.ToggleMark(row);
    // Nine marks, given out of order, leave one entry free. The tenth already makes the store grow
    // to 20, rather than the eleventh.
    EXPECT_EQ(grid.MarksCapacity(), 10);
    grid.ToggleMark(15); // the tenth mark
    EXPECT_EQ(grid.MarksCapacity(), 20);
    grid.ToggleMark(7);
    for (int row : {1, 2, 3, 9, 12, 15, 18, 25, 30})
      EXPECT_TRUE(grid.IsMarked(row)) << row;
    EXPECT_FALSE(grid.IsMarked(7));
    EXPECT_FALSE(grid.IsMarked(4));
  }
  {
    TextGrid grid(&parent, 0, 5);
    EXPECT_FALSE(grid.ToggleMark(1));
    EXPECT_FALSE(grid.IsMarked(1));
  }
}

TEST(TGrid, SwapsRowsCellByCell) {
  GridWindow w(TGF_VSCROLL, 6);
  w.grid->cells = {{{1, 1}, "a"}, {{1, 2}, "b"}, {{4, 1}, "c"}};
  // The same row twice, a negative row and row 6 of a grid with rows 0 to 5 must not store
  // anything. This runs before the real swap because stored is not cleared in between.
  for (auto [a, b] : std::vector<std::pair<int, int>>{{2, 2}, {-1, 3}, {1, 6}}) {
    w.grid->SwapRows(a, b);
    EXPECT_TRUE(w.grid->stored.empty()) << a << "," << b;
  }
  w.grid->SwapRows(1, 4);
  EXPECT_EQ(w.grid->cells[std::pair(4, 1)], "a");
  EXPECT_EQ(w.grid->cells[std::pair(4, 2)], "b");
  EXPECT_EQ(w.grid->cells[std::pair(1, 1)], "c");
  // Row 4 had no text in column 2, so the swap must also empty this cell instead of leaving b
  // behind.
  EXPECT_EQ(w.grid->cells[std::pair(1, 2)], "");
}

TEST(TGrid, PaintsTheRowsFromTheTopRowAfterScrolling) {
  GridWindow w(TGF_VSCROLL, -1, {10, 10, 310, 110});
  w.grid->SetRowCount(100);
  w.grid->GoToRow(50, true);
  ASSERT_GT(w.grid->TopRow(), 0);
  w.Paint();
  const int top = w.grid->TopRow();
  w.grid->cells[std::pair(top, 2)] = "seen";
  // The text was changed behind the grid's back, so it has to be told to repaint.
  w.grid->RedrawAllCells();
  w.Paint();
  // The first painted row is the top row: its cell shows the text.
  const Rect r = w.grid->GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(*w.grid, dc));
  int dark = 0;
  // Covers column 2 of the topmost painted row, two pixels inside its borders so that grid lines
  // are not counted as text.
  for (int x = 60 + 2; x < 120 - 2; ++x)
    for (int y = 2; y < 18; ++y)
      dark += dc.GetPixel({x, y}) != w.editor->GetBackColor();
  EXPECT_GT(dark, 5);
}

} // namespace
