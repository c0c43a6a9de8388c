/*
 * Checks how a grid divides its area between cells, headers and scroll bars, and what it paints
 * there. Most tests build a GridWindow with certain flags and a fixed rectangle and compare window
 * rectangles or metrics. The painting tests render the grid into a memory device context and
 * sample single pixels. Many expected numbers follow from one rule: a column or row is one pixel
 * larger than the editor, for the grid line, and one more line closes the last one.
 */
#include "datasets/grid/support/grid_fixture.h"

#include "platform/dc.h"

namespace {

using namespace platform;
using namespace gridtest;

TEST(TGridLayout, WholeRowsOrAPartialRow) {
  struct Case {
    uint32_t flags;
    int painted, cellHeight;
  } cases[] = {{TGF_WHOLEROWS, 4, 81}, {0, 5, 96}};
  for (const Case &c : cases) {
    // 95 pixels of cell height, rows of 20.
    GridWindow w(c.flags, -1, {10, 10, 310, 105}, 3, 59, 19);
    // Four rows of 20 fit into 95 pixels. With TGF_WHOLEROWS the height shrinks to 4 * 20 + 1 =
    // 81; without it a cut fifth row is painted but does not count as visible.
    EXPECT_EQ(w.grid->VisibleRows(), 4) << c.flags;
    EXPECT_EQ(w.grid->PaintedRows(), c.painted) << c.flags;
    EXPECT_EQ(w.grid->CellHeight(), c.cellHeight) << c.flags;
    // The grid window is the cell area.
    EXPECT_EQ(w.grid->GetWindowRect().Height(), c.cellHeight) << c.flags;
  }
}

TEST(TGridLayout, VerticalBarHiddenOrDisabledWhileAllRowsFit) {
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  {
    GridWindow w(TGF_VSCROLL | TGF_HIDEVBAR, 3);
    EXPECT_FALSE(w.grid->VerticalBar()->IsVisibleItself());
    EXPECT_TRUE(w.grid->VBarHiddenUnneeded());
    EXPECT_EQ(w.grid->CellWidth(), 300); // the bar's width went back to the cells
    EXPECT_EQ(w.grid->VisibleRows(), 3);
  }
  {
    GridWindow w(TGF_VSCROLL | TGF_DISABLEVBAR, 3);
    EXPECT_TRUE(w.grid->VerticalBar()->IsVisibleItself());
    EXPECT_FALSE(w.grid->VerticalBar()->IsEnabled());
    // The bar takes two pixels less from the cells than its system width: at 17 pixels, 285 of 300
    // would remain.
    EXPECT_EQ(w.grid->CellWidth(), 300 - (bar - 2));
  }
  {
    GridWindow w(TGF_VSCROLL | TGF_HIDEVBAR, -1);
    EXPECT_TRUE(w.grid->VerticalBar()->IsVisibleItself());
    EXPECT_TRUE(w.grid->VerticalBar()->IsEnabled());
    // The bar stands right of the cells, sharing one pixel column.
    const Rect cells = w.grid->GetWindowRect(), bar = w.grid->VerticalBar()->GetWindowRect();
    EXPECT_EQ(bar.left, cells.right - 1);
  }
}

TEST(TGridLayout, HeadersShareAPixelWithTheCells) {
  GridWindow w(TGF_COLUMNHEADER | TGF_ROWHEADER, -1);
  const Rect cells = w.grid->GetWindowRect();
  const Rect title = w.grid->ColumnHeader()->GetWindowRect();
  const Rect rows = w.grid->RowHeader()->GetWindowRect();
  // Right and bottom edges are exclusive, so an overlap of one pixel shows as + 1.
  EXPECT_EQ(title.bottom, cells.top + 1);
  EXPECT_EQ(rows.right, cells.left + 1);
  EXPECT_EQ(title.left, cells.left);
  EXPECT_EQ(rows.top, cells.top);
  // The frame lies behind the whole area asked for.
  const Rect frame = w.grid->Frame()->GetWindowRect();
  EXPECT_EQ(frame.left, rows.left);
  EXPECT_EQ(frame.top, title.top);
}

TEST(TGridLayout, WideningTheAreaScrollsBackToTheLeft) {
  GridWindow w(TGF_HSCROLL, -1, {10, 10, 310, 210}, 10);
  w.grid->ScrollToX(200);
  EXPECT_EQ(w.grid->ScrollX(), 200);
  // Scrolling stops where the last column ends at the right edge.
  w.grid->ScrollToX(100000);
  // Ten columns of 60 make 601 pixels; with 300 visible the limit is 301.
  EXPECT_EQ(w.grid->ScrollX(), w.grid->TotalWidth() - w.grid->CellWidth());
  w.grid->MoveWindow({10, 10, 800, 210});
  // At 790 pixels all 601 fit, so the old offset would leave an empty strip on the right.
  EXPECT_EQ(w.grid->ScrollX(), 0);
}

TEST(TGridLayout, ARowTallerThanTheCellsShrinksToThem) {
  GridWindow w(TGF_COLUMNHEADER, -1, {10, 10, 310, 60});
  w.grid->SetRowHeight(45, true);
  // The pixel held back is for the closing grid line.
  EXPECT_EQ(w.grid->RowHeight(), w.grid->CellHeight() - 1);
  EXPECT_LT(w.grid->RowHeight(), 45);
  EXPECT_EQ(w.grid->VisibleRows(), 1);
}

TEST(TGridLayout, ColumnsShareTheWidthOfTheWindow) {
  GridWindow w(TGF_FITCOLUMNS, -1, {10, 10, 411, 210}, 4);
  // One pixel goes to the closing line and the remaining 400 are shared by four columns.
  EXPECT_EQ(w.grid->CellWidth(), 401);
  EXPECT_EQ(w.grid->ColumnWidth(), 100);
}

TEST(TGridLayout, AGridWithoutEditorPaintsItsBackground) {
  test::TestWindow top;
  top.MoveWindow({50, 50, 300, 200});
  auto *grid = new TextGrid(&top, 0);
  grid->MoveWindow({0, 0, 120, 80});
  top.Create();
  top.Show(SW_SHOW);
  for (int i = 0; i < 3; ++i) {
    UpdateWindow(*grid);
    uitest::Pump(2);
  }
  EXPECT_FALSE(grid->NotPainted());
  EXPECT_EQ(grid->RowHeight(), 16); // no editor to take it from
  MemoryDC dc({120, 80});
  ASSERT_TRUE(RenderWindow(*grid, dc));
  for (int x = 0; x < 120; x += 7)
    for (int y = 0; y < 80; y += 5)
      ASSERT_EQ(dc.GetPixel({x, y}), 0xE0E0E0u) << x << "," << y;
}

TEST(TGridLayout, CellsPaintInTheEditorsLookAndAbsentCellsAsBackground) {
  GridWindow w(0, 2, {10, 10, 190, 70});
  w.grid->states[{0, 2}] = kCellAbsent;
  w.grid->backs[{1, 3}] = 0x0000FF;
  w.grid->HideEditor();
  w.Paint();
  const Rect r = w.grid->GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(*w.grid, dc));
  // Columns start at x 0, 60 and 120, rows at y 0 and 20, so the four points lie in cells (0, 2),
  // (1, 3) and (1, 1) and on the line at x 60.
  EXPECT_EQ(dc.GetPixel({70, 5}), 0xE0E0E0u);                  // absent
  EXPECT_EQ(dc.GetPixel({130, 25}), 0x0000FFu);                // coloured by the subclass
  EXPECT_EQ(dc.GetPixel({10, 25}), GetSysColor(COLOR_WINDOW)); // the editor's background
  EXPECT_EQ(dc.GetPixel({60, 5}), 0x808080u);                  // a grid line
}

TEST(TGridLayout, ThumbPositionsAreScaledIntoTheBarsRange) {
  GridWindow w(TGF_VSCROLL, -1);
  w.grid->SetRowCount(100000);
  GScroll *bar = w.grid->VerticalBar();
  EXPECT_EQ(bar->Maximum(), 99999);
  int min = 0, max = 0;
  bar->GetRange(min, max);
  // The bar keeps the logical maximum of 99999 but gives the window a range that fits a signed
  // 16-bit position. Row 50000 thus sits at 16383, rounded down.
  EXPECT_EQ(max, 32767);
  w.grid->GoToRow(50000, true);
  EXPECT_EQ(bar->GetPosition(), static_cast<int>(50000.0 * 32767 / 99999));
  bar->Scroll(SB_THUMBTRACK, 32767);
  // Scaled back, the end of the range has to reach the last row exactly.
  EXPECT_EQ(w.grid->CurrentRow(), 99999);
  bar->Scroll(SB_THUMBPOSITION, 0);
  EXPECT_EQ(w.grid->CurrentRow(), 0);
}

} // namespace
