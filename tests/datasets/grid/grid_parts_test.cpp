/*
 * Drives the grid's column and row headers with mouse messages sent straight to them, then reads
 * the new sizes back from the grid. Each drag follows one order: a press on a border picks the
 * line, moves resize the whole grid, and the release ends the drag. Sizes derive from the editor
 * handed to the fixture, so a 59-wide editor gives columns of 60. The sizing cursors and the frame
 * drawing are checked without a grid.
 */
#include "datasets/grid/support/grid_fixture.h"

#include "datasets/grid/res/grid_cursors.h"
#include "platform/mouse.h"

namespace {

using namespace platform;
using namespace gridtest;

LParam At(int x, int y) { return MakeLParam(x, y); }

TEST(GridParts, ColumnBordersDragOnlyWhenAllowed) {
  {
    GridWindow w(TGF_COLUMNHEADER | TGF_DRAGCOLUMNS, -1, {10, 10, 310, 210}, 3, 59, 19);
    GTitle *title = w.grid->ColumnHeader();
    ASSERT_EQ(w.grid->ColumnWidth(), 60);
    // Columns count from 1: the border after column 2 lies at 2 * 60 = 120, and a pixel beside it
    // still hits. 0 means no border.
    EXPECT_EQ(title->BorderAt(121), 2);
    EXPECT_EQ(title->BorderAt(90), 0);
    title->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(120, 5));
    EXPECT_EQ(title->DragColumn(), 2);
    EXPECT_EQ(GetCapture(), title);
    title->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(99, 5));
    // The pointer sets the right edge of two equal columns: (99 + 1) / 2 = 50.
    EXPECT_EQ(w.grid->ColumnWidth(), 50);
    title->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(5, 5));
    EXPECT_EQ(w.grid->ColumnWidth(), 8); // the grid's floor
    title->SendMessage(WM_LBUTTONUP, 0, At(5, 5));
    EXPECT_EQ(title->DragColumn(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
  }
  {
    GridWindow w(TGF_COLUMNHEADER, -1, {10, 10, 310, 210}, 3, 59, 19);
    GTitle *title = w.grid->ColumnHeader();
    EXPECT_EQ(title->BorderAt(120), 0);
    // The click goes to the grid: the third column becomes current.
    title->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(150, 5));
    EXPECT_EQ(title->DragColumn(), 0);
    EXPECT_EQ(w.grid->CurrentColumn(), 3);
    EXPECT_EQ(w.grid->ColumnWidth(), 60);
  }
}

TEST(GridParts, RowBordersDragTheRowHeight) {
  GridWindow w(TGF_ROWHEADER | TGF_VSCROLL, -1, {10, 10, 310, 210}, 3, 59, 15);
  GVerticalBar *rows = w.grid->RowHeader();
  ASSERT_EQ(w.grid->RowHeight(), 16);
  // The border below the third visible row.
  EXPECT_EQ(rows->BorderAt(3 * 16 - 1), 2);
  rows->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 3 * 16 - 1));
  // Rows count from 0, so -1 rather than 0 stands for no drag.
  ASSERT_EQ(rows->DragRow(), 2);
  rows->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(5, 8));
  EXPECT_EQ(w.grid->RowHeight(), 16); // 3 pixels or less are ignored
  rows->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(5, 61));
  // Three rows share the distance to the pointer: 61 / 3 gives 20, the fraction dropped.
  EXPECT_EQ(w.grid->RowHeight(), 20);
  rows->SendMessage(WM_LBUTTONUP, 0, At(5, 61));
  EXPECT_EQ(rows->DragRow(), -1);
  EXPECT_EQ(w.grid->VisibleRows(), w.grid->CellHeight() / 20);
}

TEST(GridParts, SizingCursorsAreResources) {
  for (int id : {kColumnSizeCursor, kRowSizeCursor}) {
    const Cursor c = LoadGridCursor(id);
    EXPECT_NE(c.id, 0) << id;
    // A loader that fell back to the arrow would pass the check above, but not this one.
    EXPECT_NE(c, LoadCursor(IDC_ARROW)) << id;
  }
  EXPECT_NE(LoadGridCursor(kColumnSizeCursor), LoadGridCursor(kRowSizeCursor));
}

TEST(GridParts, Draw3DFrameDrawsRingsInward) {
  MemoryDC dc({10, 10});
  dc.FillRect({0, 0, 10, 10}, Brush{BS_SOLID, 0xFFFFFF});
  // The corners are inclusive: 9 is the last pixel of the 10 x 10 bitmap. Colours are 0x00BBGGRR,
  // so light is green and dark is red.
  Draw3DFrame(dc, 0, 0, 9, 9, 2, 0x00FF00, 0x0000FF);
  EXPECT_EQ(dc.GetPixel({0, 5}), 0x00FF00u); // light: top and left
  EXPECT_EQ(dc.GetPixel({5, 0}), 0x00FF00u);
  EXPECT_EQ(dc.GetPixel({9, 5}), 0x0000FFu); // dark: right and bottom
  EXPECT_EQ(dc.GetPixel({5, 9}), 0x0000FFu);
  EXPECT_EQ(dc.GetPixel({1, 5}), 0x00FF00u); // the second ring
  EXPECT_EQ(dc.GetPixel({5, 5}), 0xFFFFFFu);
}

} // namespace
