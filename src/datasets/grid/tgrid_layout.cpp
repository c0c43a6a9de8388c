// Layout of a grid and its parts, painting of the cell area, sideways scrolling and the colours
// of its child controls.

#include "datasets/grid/grid_parts.h"
#include "datasets/grid/tg_edit.h"
#include "datasets/grid/tgrid.h"
#include "platform/paint.h"
#include "platform/resources.h"

#include <algorithm>

using namespace platform;

namespace {

// At least 2, since the layout takes the bar's width less 2 away from the cells.
int SystemVBarWidth() { return std::max(GetSystemMetrics(SM_CXVSCROLL), 2); }
int SystemHBarHeight() { return std::max(GetSystemMetrics(SM_CYHSCROLL), 2); }

// The horizontal dialog base unit of the system's dialog font.
int DialogBaseUnitX() { return std::max(MeasureDialogFont(FontSpec{}).cx, 1); }

void FillSolid(DeviceContext &dc, const Rect &r, Colour colour) {
  if (r.right > r.left && r.bottom > r.top)
    dc.FillRect(r, Brush{BS_SOLID, colour});
}

} // namespace

// The request comes in for the whole grid, headers and bars included, and pos leaves as the cell
// area alone. On the way the room is shared out: headers first, then the bars, then the rows that
// fit.
void TGrid::PlaceParts(WindowPos &pos) {
  const bool moves = !(pos.flags & SWP_NOMOVE);
  const bool sizes = !(pos.flags & SWP_NOSIZE);
  if (outerWidth < 0) {
    // Before the first layout the request is only recorded.
    if (moves) {
      outerLeft = pos.x;
      outerTop = pos.y;
    }
    // outerWidth stays negative on this path, so Relayout still measures the window itself.
    if (sizes)
      outerHeight = pos.cy;
    if (notPainted)
      return;
  }
  if (notPainted)
    return;
  const int oldTop = topRow, oldVisible = visibleRows;
  if (moves) {
    outerLeft = pos.x;
    outerTop = pos.y;
  }
  if (sizes) {
    outerWidth = pos.cx;
    outerHeight = pos.cy;
    cellWidth = outerWidth;
    cellHeight = outerHeight;
  } else {
    // A pure move starts from the extent used last time, and the headers and bars are taken off it
    // again below.
    cellWidth = usedWidth;
    cellHeight = usedHeight;
  }
  int cellLeft = outerLeft, cellTop = outerTop;
  int headerWidth = 0, headerHeight = 0;
  if (rowHeader) {
    headerWidth = rowHeader->PreferredWidth();
    // Neighbouring parts overlap by one pixel: a header 40 wide puts the cells at 39.
    cellWidth -= headerWidth - 1;
    cellLeft += headerWidth - 1;
  }
  if (columnHeader) {
    headerHeight = columnHeader->PreferredHeight();
    cellHeight -= headerHeight - 1;
    cellTop += headerHeight - 1;
  }
  const int barWidth = SystemVBarWidth(), barHeight = SystemHBarHeight();
  if (vBar)
    cellWidth -= barWidth - 2;
  if (hBar)
    cellHeight -= barHeight - 2;
  if (totalWidth < cellWidth && scrollX > 0)
    ScrollHorizontally(totalWidth - cellWidth);
  bool hShown = hBar && hBar->IsVisibleItself();
  if (sizes && hBar) {
    if (cellWidth < totalWidth) {
      if (!hBar->IsVisibleItself() && IsVisible())
        hBar->Show(SW_SHOWNA);
      hBarHiddenUnneeded = false;
      hBar->Enable(true);
      hShown = true;
    } else {
      if (flags & TGF_DISABLEHBAR)
        hBar->Enable(false);
      if (flags & TGF_HIDEHBAR) {
        hBar->Show(SW_HIDE);
        hBarHiddenUnneeded = true;
        hShown = false;
        // The height set aside for the bar goes back to the cells, so this has to be settled
        // before the rows are counted below.
        cellHeight += barHeight - 2;
      }
    }
  }
  if (hBar && hBarHiddenUnneeded && !sizes) {
    hShown = false;
  }
  bool vShown = vBar && !vBarHiddenUnneeded;
  if ((moves || sizes) && rowHeight > 0 && pos.cy > 0) {
    if (cellHeight < rowHeight)
      rowHeight = std::max(cellHeight, 2);
    paintedRows = SetVisibleRows(cellHeight / rowHeight);
    // Below 1 there is no limit and the vertical bar stays on; with a limit the bar is needed
    // while fewer rows than that fit.
    if (rowLimit < 1 || visibleRows < rowLimit) {
      if (vBar) {
        if (!vBar->IsVisibleItself() && IsVisible())
          vBar->Show(SW_SHOWNA);
        vBar->Enable(true);
      }
      vBarHiddenUnneeded = false;
      vShown = vBar != nullptr;
    } else {
      if (vBar && (flags & TGF_DISABLEVBAR))
        vBar->Enable(false);
      if (vBar && (flags & TGF_HIDEVBAR)) {
        vBar->Show(SW_HIDE);
        cellWidth += barWidth - 2;
        vBarHiddenUnneeded = true;
        vShown = false;
      }
      visibleRows = paintedRows = rowLimit;
    }
    // With 0 the page keys, which multiply by this count, would move no rows.
    visibleRows = std::max(visibleRows, 1);
    if (vBar)
      vBar->page = visibleRows;
    if (visibleRows != oldVisible) {
      const int row = CurrentRow();
      GoToRow(0, true);
      GoToRow(row, true);
    }
    // Twelve whole rows of 16 make 193, the extra pixel being the closing line; the rest of a
    // partly visible row is left out.
    if (flags & TGF_WHOLEROWS)
      cellHeight = visibleRows * rowHeight + 1;
    else
      cellHeight += 1;
  } else if (vBar && vBarHiddenUnneeded) {
    vShown = false;
  }
  if (flags & TGF_NARROW)
    cellWidth = std::min(cellWidth, totalWidth);
  cellWidth = std::max(cellWidth, 0);
  // The sum of the parts less their shared border pixels; the next pure move starts from these
  // values.
  usedWidth = (rowHeader ? headerWidth - 1 : 0) + (vShown ? barWidth - 1 : 0) + cellWidth;
  usedHeight = (columnHeader ? headerHeight - 1 : 0) + (hShown ? barHeight - 1 : 0) + cellHeight;
  cellHeight = std::max(cellHeight, 0);
  usedHeight = std::max(usedHeight, 0);

  // With SWP_NOZORDER the HWND_TOP and HWND_BOTTOM below have no effect; Relayout sets the order.
  const unsigned partFlags = SWP_NOACTIVATE | SWP_NOZORDER;
  const unsigned keep = (moves ? 0u : SWP_NOMOVE) | (sizes ? 0u : SWP_NOSIZE);
  if (frame && frame->Exists())
    frame->SetWindowPos(HWND_BOTTOM, outerLeft, outerTop, usedWidth, usedHeight, partFlags | keep);
  if (columnHeader && columnHeader->Exists())
    columnHeader->SetWindowPos(HWND_TOP, cellLeft, outerTop, cellWidth, headerHeight,
                               partFlags | keep);
  if (rowHeader && rowHeader->Exists()) {
    rowHeader->SetWindowPos(HWND_TOP, outerLeft, cellTop, headerWidth, cellHeight,
                            partFlags | keep);
    InvalidateRect(*rowHeader);
  }
  // The bars are positioned even when the request just sizes, since their place depends on the
  // extent of the cell area.
  const unsigned barFlags = partFlags | (sizes ? 0u : SWP_NOSIZE);
  if (vBar && vBar->Exists() && vShown)
    vBar->SetWindowPos(HWND_TOP, cellLeft + cellWidth - 1, cellTop, barWidth, cellHeight, barFlags);
  if (hBar && hBar->Exists() && hShown) {
    hBar->SetWindowPos(HWND_TOP, cellLeft, cellTop + cellHeight - 1, cellWidth, barHeight,
                       barFlags);
    UpdateHorizontalRange();
  }
  // The grid window itself is the cell area.
  pos.x = cellLeft;
  pos.y = cellTop;
  pos.cx = cellWidth;
  pos.cy = cellHeight;
  // A request that just moves or just sizes can change both for the cell area, so both have to
  // take effect.
  pos.flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
  if (topRow != oldTop || visibleRows != oldVisible)
    TopRowChanged();
}

void TGrid::Relayout() {
  if (outerWidth < 0) {
    const Rect r = GetWindowRect();
    const Point tl =
        GetParent() ? GetParent()->ScreenToClient({r.left, r.top}) : Point{r.left, r.top};
    outerLeft = tl.x;
    outerTop = tl.y;
    outerWidth = r.Width();
    outerHeight = r.Height();
  }
  if (rowHeight > outerHeight)
    rowHeight = outerHeight;
  if (TGEdit *editor = ColumnEditor()) {
    if (!editor->Exists() && editor->GetParent() && editor->GetParent()->Exists())
      editor->Create();
    if (rowHeight == 0)
      SetRowHeight(editorHolder->EditorHeight() + 1, false);
    editorLeft = 1;
    // A width of exactly 8 is not kept: the editor's width plus one pixel for the grid line takes
    // its place.
    if (columnWidth == 8)
      columnWidth = editorHolder->EditorWidth() + 1;
    if (editor->GetParent() != this)
      editor->SetParent(this);
    if (!editor->Exists() && Exists())
      editor->Create();
    editor->Show(SW_HIDE);
  }
  if (rowHeight == 0)
    rowHeight = 16;
  // Three columns of 50 give 151, the last pixel being the closing line on the right.
  totalWidth = columnCount * columnWidth + 1;
  if (vBar) {
    vBar->SetMaximum((rowLimit >= 0 ? rowLimit : rowCount) - 1);
    vBar->SetPosition(CurrentRow());
  }
  if (hBar) {
    hBar->lineStep = DialogBaseUnitX();
    hBar->SetPosition(scrollX);
  }
  if (frame && frame->Exists())
    frame->SetWindowPos(HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The whole layout: the request sizes and moves, and the grid comes above its parts.
  const int width = outerWidth, height = outerHeight;
  // PlaceParts takes a negative outerWidth for a grid not laid out yet, so it must not be negative
  // when the request arrives.
  outerWidth = std::max(outerWidth, 0);
  SetWindowPos(HWND_TOP, outerLeft, outerTop, width, height, SWP_NOACTIVATE);
  if ((flags & TGF_FITCOLUMNS) && columnCount > 0) {
    int available = cellWidth;
    // While the bar is hidden, cellWidth covers its strip too; that strip is left free so that the
    // columns still fit once the bar shows.
    if (vBar && (vBarHiddenUnneeded || !vBar->IsVisibleItself()))
      available -= SystemVBarWidth() - 1;
    // Four columns of 60 in 401 pixels: 400 / 4 - 60 widens each by 40.
    WidenColumns((available - 1) / columnCount - columnWidth);
  }
}

void TGrid::OnPaint(DeviceContext &dc, bool erase, const Rect &rect) {
  if (notPainted) {
    // Cleared before FirstPaint, because PlaceParts lays nothing out while it is set. The
    // invalidation afterwards brings the paint that draws the cells.
    notPainted = false;
    FirstPaint(dc, erase, rect);
    if (Exists())
      InvalidateRect(*this);
    return;
  }
  PaintCells(dc, rect);
}

void TGrid::PaintCells(DeviceContext &dc, const Rect &rect) {
  dc.SaveDC();
  dc.IntersectClipRect(rect);
  TGEdit *editor = ColumnEditor();
  // Cells are drawn by the editor, so without one the area is plain background.
  if (!editorHolder || !editor) {
    FillSolid(dc, rect, backColor);
    dc.RestoreDC(-1);
    return;
  }
  const FontDescription oldFont = dc.SelectFont(fontDescription);
  for (int k = 0; k < paintedRows && rowHeight > 0; ++k) {
    const int y = k * rowHeight;
    int row = topRow + k;
    // Painting can lengthen an open grid by the rows it shows. This comes before the test against
    // the clip rectangle, so the row count does not depend on which part is repainted.
    if (rowLimit < 0 && row >= rowCount) {
      if (!CanAddRow(row)) {
        FillSolid(dc, {0, y, cellWidth, cellHeight}, backColor);
        break;
      }
      SetRowCount(row + 1);
    }
    if (y >= rect.bottom || y + rowHeight <= rect.top)
      continue;
    // Columns left of the scroll position are skipped without a loop over them.
    const int first = std::max(scrollX / std::max(columnWidth, 1), 0) + 1;
    for (int i = first; i <= columnCount; ++i) {
      const int edge = 1 + (i - 1) * columnWidth;
      if (edge + columnWidth - 1 <= scrollX)
        continue;
      const int left = edge - scrollX;
      if (left >= cellWidth)
        break;
      // The last pixel to the right and below stays free for the grid lines: column 2 of width 50,
      // scrolled by 30, covers 21 to 69, and the next line lies at 70.
      const Rect cell{left, y, left + columnWidth - 1, y + rowHeight - 1};
      if (cell.right <= rect.left || cell.left >= rect.right)
        continue;
      if (GetCellState(row, i) == kCellAbsent)
        FillSolid(dc, cell, backColor);
      else
        editor->DrawCell(dc, cell, i, CellData(row, i), alignment);
    }
  }
  dc.SelectFont(oldFont);
  if (cellWidth >= totalWidth - scrollX) {
    const int x = totalWidth - scrollX - 1;
    FillSolid(dc, {std::max(x, 0), 0, cellWidth, cellHeight}, backColor);
    const Pen old = dc.SelectPen(Pen{PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME)});
    dc.MoveTo({x, 0});
    dc.LineTo({x, cellHeight - 2});
    dc.SelectPen(old);
  }
  dc.RestoreDC(-1);
  dc.SaveDC();
  dc.IntersectClipRect(rect);
  const Pen old = dc.SelectPen(Pen{PS_SOLID, 1, lineColor});
  // The lines come last, over the finished cells. With rows of 16 the first is at y = 15, the
  // pixel that the cells of the top row leave free.
  for (int k = 1; k < paintedRows; ++k) {
    const int y = k * rowHeight - 1;
    dc.MoveTo({0, y});
    dc.LineTo({cellWidth - 2, y});
  }
  for (int i = std::max(scrollX / std::max(columnWidth, 1), 0) + 1; i <= columnCount; ++i) {
    const int x = (i - 1) * columnWidth - scrollX;
    if (x < 0)
      continue;
    if (x >= cellWidth)
      break;
    dc.MoveTo({x, 0});
    dc.LineTo({x, cellHeight - 2});
  }
  dc.SelectPen(old);
  dc.RestoreDC(-1);
}

void TGrid::ScrollHorizontally(int delta) {
  int target = scrollX + delta;
  // The offset stays between 0 and totalWidth - cellWidth: with 501 and 200, a step of 50 from 290
  // stops at 301 and moves 11.
  if (target < 0 || cellWidth >= totalWidth)
    target = 0;
  else if (totalWidth - target < cellWidth)
    target = totalWidth - cellWidth;
  const int moved = target - scrollX;
  // The distance really moved is used, as SW_SCROLLCHILDREN shifts child windows by the same
  // amount.
  editorLeft -= moved;
  scrollX = target;
  if (moved != 0 && Exists()) {
    const Rect area{1, 1, cellWidth - 1, cellHeight - 2};
    ScrollWindowEx(*this, -moved, 0, &area, &area, SW_INVALIDATE | SW_SCROLLCHILDREN);
  }
  if (columnHeader && columnHeader->Exists())
    InvalidateRect(*columnHeader);
  if (hBar)
    hBar->SetPosition(scrollX);
}

void TGrid::UpdateHorizontalBar() {
  if (!hBar)
    return;
  const bool needed = cellWidth < totalWidth;
  // Showing or hiding the bar changes the height left for rows, so the whole layout is requested
  // again instead of just switching the bar.
  if ((flags & TGF_HIDEHBAR) && hBar->IsVisibleItself() != needed && IsVisible() &&
      outerWidth >= 0) {
    SetWindowPos(HWND_TOP, outerLeft, outerTop, outerWidth, outerHeight, SWP_NOACTIVATE);
  } else if (flags & TGF_DISABLEHBAR) {
    hBar->Enable(needed);
  }
  UpdateHorizontalRange();
}

void TGrid::UpdateHorizontalRange() {
  if (!hBar)
    return;
  hBar->SetMaximum(totalWidth - cellWidth - 1);
  hBar->page = cellWidth;
}

void TGrid::FitWindowWidth() {
  // The spare width is taken off the used one: 300 used, 280 for cells and 251 of content give
  // 271. Wider content changes nothing.
  if (totalWidth < cellWidth)
    SetWindowPos(HWND_TOP, 0, 0, usedWidth - cellWidth + totalWidth, usedHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Answers for the cell editor and returns false for other children. The colours of a marked row
// come first, then those from GetEditorColors, then the editor's own.
bool TGrid::ChildColor(DeviceContext &dc, Window *child, int kind) {
  (void)kind;
  TGEdit *editor = ColumnEditor();
  if (!editor || child != editor)
    return false;
  const int row = CurrentRow();
  if (IsMarked(row)) {
    dc.SetTextColor(markTextColor);
    dc.SetBkColor(markBackColor);
    return true;
  }
  Colour text = 0, back = 0;
  if (GetEditorColors(row, editorHolder->column, text, back)) {
    dc.SetTextColor(text);
    dc.SetBkColor(back);
    return true;
  }
  editor->CtlColor(dc);
  return true;
}
