/*
 * Paints the strips and corners around a grid and turns mouse and scroll messages on them into
 * calls on the grid. Each header keeps a drag field: a press near a border captures the mouse,
 * moves recompute the one size shared by all columns or rows, and the release ends the drag and
 * places the cell editor again. Presses elsewhere go to the grid in its own coordinates.
 * WM_ERASEBKGND is answered without erasing, so the headers fill the damaged area themselves in
 * WM_PAINT.
 */
#include "datasets/grid/grid_parts.h"

#include "datasets/grid/res/grid_cursors.h"
#include "datasets/grid/tg_edit.h"
#include "datasets/grid/tgrid.h"
#include "platform/cursor.h"
#include "platform/mouse.h"
#include "platform/paint.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Scroll messages carry the thumb position in 16 bits, so larger ranges are scaled down by
// SetPosition and back by MapThumb.
constexpr int kMaxThumb = 32767;

void FillSolid(DeviceContext &dc, const Rect &r, Colour colour) {
  if (r.right > r.left && r.bottom > r.top)
    dc.FillRect(r, Brush{BS_SOLID, colour});
}

// LineTo leaves out its end point: a line from (5, 0) to (5, 20) colours rows 0 to 19.
void Line(DeviceContext &dc, Point a, Point b, Colour colour) {
  const Pen old = dc.SelectPen(Pen{PS_SOLID, 1, colour});
  dc.MoveTo(a);
  dc.LineTo(b);
  dc.SelectPen(old);
}

bool Meets(const Rect &a, const Rect &b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The grid's font measured once per call.
TextMetrics GridFontMetrics(TGrid &grid) {
  MemoryDC dc({1, 1});
  dc.SelectFont(grid.FontDescriptionOf());
  return dc.GetTextMetrics();
}

// A click on a part goes to the grid in the grid's client coordinates.
Point ToGridPoint(Window &part, TGrid &grid, LParam lParam) {
  return grid.ScreenToClient(part.ClientToScreen(PointOfLParam(lParam)));
}

} // namespace

// The frame is drawn on the right and bottom coordinates themselves, so a caller passes right - 1
// and bottom - 1 to stay inside a Rect. As LineTo stops before its end point, the dark pen starts
// on the bottom left corner the light one left open.
void Draw3DFrame(DeviceContext &dc, int left, int top, int right, int bottom, int rings,
                 Colour light, Colour dark) {
  for (int i = 0; i < rings; ++i, ++left, ++top, --right, --bottom) {
    const Pen old = dc.SelectPen(Pen{PS_SOLID, 1, light});
    dc.MoveTo({right, top});
    dc.LineTo({left, top});
    dc.LineTo({left, bottom});
    dc.SelectPen(Pen{PS_SOLID, 1, dark});
    dc.LineTo({right, bottom});
    dc.LineTo({right, top});
    dc.SelectPen(old);
  }
}

// ---- column header ----

GTitle::GTitle(TGrid *g) : Window(g->GetParent(), -1), grid(g) {}

void GTitle::SetupWindow() {
  Window::SetupWindow();
  const Rect r = grid->GetWindowRect();
  const Point tl = GetParent() ? GetParent()->ScreenToClient({r.left, r.top}) : Point{};
  const int h = PreferredHeight();
  SetWindowPos(HWND_BOTTOM, tl.x, tl.y - h, r.Width(), h, SWP_NOACTIVATE);
}

// Gives 15 while the window or the grid's font is missing; otherwise a font height of 16 gives 20.
int GTitle::PreferredHeight() {
  if (!Exists() || !grid->GetFont())
    return 15;
  return std::max(GridFontMetrics(*grid).height + 4, 8);
}

int GTitle::BorderAt(int x) {
  if (!(grid->Flags() & TGF_DRAGCOLUMNS))
    return 0;
  const int width = grid->ColumnWidth();
  // All columns share one width, so border c lies at c * width less the scroll offset: width 50
  // and offset 20 put border 2 at 80, and x = 82 finds it. If two borders qualify, the lower
  // column wins.
  for (int c = 1; c <= grid->ColumnCount(); ++c) {
    const int border = c * width - grid->ScrollX();
    if (std::abs(x - border) <= 3)
      return c;
  }
  return 0;
}

// The frame ends at x + width - 2, which leaves the column's last pixel for the dividing line
// drawn by Paint.
void GTitle::DrawTitle(DeviceContext &dc, int x, int width, const std::string &text,
                       unsigned alignment) {
  const int height = GetClientRect().Height();
  Draw3DFrame(dc, x, 0, x + width - 2, height - 3, 1, grid->GetPartColor(2), grid->GetPartColor(3));
  if (text.empty())
    return;
  dc.SetTextColor(grid->GetPartColor(0));
  dc.SetBkColor(grid->GetPartColor(1));
  Rect r{x + 1, 1, x + width - 3, height - 4};
  dc.DrawText(text, r, alignment | DT_VCENTER | DT_SINGLELINE);
}

void GTitle::Paint(DeviceContext &dc, const Rect &rect) {
  FillSolid(dc, rect, grid->GetPartColor(1));
  dc.SaveDC();
  dc.IntersectClipRect(rect);
  const FontDescription old = dc.SelectFont(grid->FontDescriptionOf());
  const int height = GetClientRect().Height();
  static constexpr unsigned kAlign[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  const unsigned align =
      (grid->Flags() & TGF_CENTERTITLES) ? DT_CENTER : kAlign[std::clamp(grid->Alignment(), 0, 2)];
  const int width = grid->ColumnWidth();
  int x = 1 - grid->ScrollX();
  // Columns left of the visible part are skipped by computation.
  const int first = std::max(grid->ScrollX() / std::max(width, 1), 0) + 1;
  // With width 50 and offset 120, first is 120 / 50 + 1 = 3 and x moves from -119 to -19: the
  // third column starts left of the window.
  x += (first - 1) * width;
  const int right = GetClientRect().Width();
  // Each column from the second on draws the line at its left; the last also draws the one at its
  // right, once x has moved on.
  for (int i = first; i <= grid->ColumnCount() && x - 1 < right; ++i) {
    if (i >= 2)
      Line(dc, {x - 1, 0}, {x - 1, height}, grid->GetPartColor(4));
    DrawTitle(dc, x, width, grid->GetColTitle(i), align);
    x += width;
    if (i == grid->ColumnCount())
      Line(dc, {x - 1, 0}, {x - 1, height}, grid->GetPartColor(4));
  }
  dc.SelectFont(old);
  dc.RestoreDC(-1);
}

// dragColumn is 0 when idle, else the column whose border is held; until the release the grid then
// gets no mouse events from here.
std::optional<LResult> GTitle::Respond(const Message &m) {
  switch (m.msg) {
  case WM_PAINT:
    if (PaintDC *dc = PaintDCOf(m)) {
      Paint(*dc, dc->GetPaintRect());
      return 0;
    }
    break;
  case WM_ERASEBKGND:
    return 1;
  case WM_SETCURSOR: {
    const Point p = ScreenToClient(GetCursorPos());
    if (dragColumn > 0 || BorderAt(p.x) > 0)
      SetCursor(LoadGridCursor(kColumnSizeCursor));
    else
      SetCursor(LoadCursor(IDC_ARROW));
    return 1;
  }
  case WM_LBUTTONDOWN: {
    if (dragColumn > 0)
      return 0;
    const Point p = PointOfLParam(m.lParam);
    dragColumn = BorderAt(p.x);
    if (dragColumn == 0) {
      grid->MouseEvent(KeyFlagsOf(m.wParam), ToGridPoint(*this, *grid, m.lParam), WM_LBUTTONDOWN,
                       true);
      return 0;
    }
    // Capture keeps moves and the release coming when the pointer leaves the header; without it a
    // release outside would leave dragColumn set.
    SetCapture(*this);
    grid->HideEditor();
    return 0;
  }
  case WM_MOUSEMOVE: {
    if (dragColumn <= 0) {
      grid->MouseEvent(KeyFlagsOf(m.wParam), ToGridPoint(*this, *grid, m.lParam), WM_MOUSEMOVE,
                       true);
      return 0;
    }
    const Point p = PointOfLParam(m.lParam);
    // The content position divided by the column number, rounded, is the new width: border 3
    // dragged to x = 170 at offset 10 gives 180 / 3 = 60. WidenColumns takes the difference, 10
    // for columns that were 50 wide.
    const int width =
        static_cast<int>(std::floor(double(p.x + grid->ScrollX()) / dragColumn + 0.5));
    grid->WidenColumns(width - grid->ColumnWidth());
    grid->HideEditor();
    return 0;
  }
  case WM_LBUTTONUP:
    if (dragColumn <= 0) {
      grid->MouseEvent(KeyFlagsOf(m.wParam), ToGridPoint(*this, *grid, m.lParam), WM_LBUTTONUP,
                       true);
      return 0;
    }
    ReleaseCapture();
    dragColumn = 0;
    InvalidateRect(*grid);
    if (grid->CurrentColumn() > 0 && grid->EditorHolder())
      grid->EditorHolder()->Place(false);
    return 0;
  default:
    break;
  }
  return Window::Respond(m);
}

// ---- row header ----

GVerticalBar::GVerticalBar(TGrid *g) : Window(g->GetParent(), -1), grid(g) {}

void GVerticalBar::SetupWindow() {
  Window::SetupWindow();
  const Rect r = grid->GetWindowRect();
  const Point tl = GetParent() ? GetParent()->ScreenToClient({r.left, r.top}) : Point{};
  SetWindowPos(HWND_BOTTOM, tl.x, tl.y, PreferredWidth(), r.Height(), SWP_NOACTIVATE);
}

// Characters averaging 7 pixels and the initial titleChars of 4 give 7 * 4 + 8 = 36. SetTitleChars
// alone does not resize the window.
int GVerticalBar::PreferredWidth() {
  if (!Exists() || !grid->GetFont())
    return 16;
  return std::max(GridFontMetrics(*grid).aveCharWidth * titleChars + 8, 16);
}

int GVerticalBar::BorderAt(int y) {
  const int h = grid->RowHeight();
  if (h <= 0)
    return -1;
  // The border is a row's last pixel: at height 20 row 0 ends at 19 and is found for y from 16 to
  // 22.
  for (int k = 0; k < grid->PaintedRows(); ++k)
    if (std::abs(y - ((k + 1) * h - 1)) <= 3)
      return k;
  return -1;
}

// k counts from the top visible row. The cell lies inside the frame drawn by Paint, so filling it
// leaves the frame intact.
Rect GVerticalBar::TitleCell(int k) const {
  const int h = grid->RowHeight();
  const int width = GetClientRect().Width();
  return {1, k * h + 1, width - 3, k * h + h - 2};
}

// Only marks the cell and one pixel around it as damaged; the next WM_PAINT does the drawing.
void GVerticalBar::DrawRowTitle(int k) {
  if (!Exists() || k < 0 || k >= grid->PaintedRows())
    return;
  const Rect cell = TitleCell(k);
  const Rect r{cell.left - 1, cell.top - 1, cell.right + 1, cell.bottom + 1};
  InvalidateRect(*this, &r);
}

// Paint chooses between title and marker by comparing k with CurrentOffset. When the current row
// moves, the old row must be invalidated too, or its marker stays.
void GVerticalBar::DrawMarker(int k) { DrawRowTitle(k); }

void GVerticalBar::DrawRowTitleIn(DeviceContext &dc, int k) {
  const Rect cell = TitleCell(k);
  FillSolid(dc, cell, grid->GetPartColor(1));
  if (grid->RowHeaderStyle() == 3)
    Draw3DFrame(dc, cell.left - 1, cell.top - 1, cell.right, cell.bottom, 1, grid->GetPartColor(2),
                grid->GetPartColor(3));
  // The first source that applies wins: the grid's title, the number, then column 0 of a text
  // grid. With top row 40, k = 2 is row 42, numbered 43.
  const int row = grid->TopRow() + k;
  std::string text;
  if (auto title = grid->GetRowTitle(row)) {
    text = *title;
  } else if (numbered) {
    text = std::to_string(row + 1);
  } else if (grid->GetEditorKind() == TGrid::EditorKind::Text) {
    const auto *data = static_cast<const char *>(grid->CellData(row, 0));
    if (!data)
      return;
    text = data;
  } else {
    return;
  }
  const FontDescription old = dc.SelectFont(grid->FontDescriptionOf());
  dc.SetTextColor(grid->GetPartColor(0));
  dc.SetBkColor(grid->GetPartColor(1));
  Rect r{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
  dc.DrawText(text, r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  dc.SelectFont(old);
}

// Style 1 shows a triangle instead of the title, 2 a triangle over the title, and 3 inverts the
// cell with its frame; other styles show no marker.
void GVerticalBar::DrawMarkerIn(DeviceContext &dc, int k) {
  const Rect cell = TitleCell(k);
  switch (grid->RowHeaderStyle()) {
  case 1:
    FillSolid(dc, cell, grid->GetPartColor(1));
    [[fallthrough]];
  case 2: {
    // Vertical lines form a triangle pointing right. At row height 20 the cell is 17 high, e is 15
    // / 4 = 3, and the lines are 9, 7, 7, 5, 5, 3, 3, 1 and 1 pixels long unless the cell's right
    // edge comes first.
    const int e = (cell.Height() - 2) / 4;
    int top = cell.top + e + 1, bottom = cell.bottom - e - 1;
    const Pen old = dc.SelectPen(Pen{PS_SOLID, 1, grid->GetPartColor(0)});
    for (int x = cell.left + 4; top < bottom && x < cell.right - 1; ++x) {
      dc.MoveTo({x, top});
      dc.LineTo({x, bottom});
      if ((x - cell.left - 4) % 2 == 0) {
        ++top;
        --bottom;
      }
    }
    dc.SelectPen(old);
    break;
  }
  case 3:
    // A second inversion would undo the first, so this relies on Paint having just refilled the
    // area and drawn the title under the same clip.
    dc.InvertRect({cell.left - 1, cell.top - 1, cell.right + 1, cell.bottom + 1});
    break;
  default:
    break;
  }
}

void GVerticalBar::Paint(DeviceContext &dc, const Rect &rect) {
  dc.SaveDC();
  dc.IntersectClipRect(rect);
  FillSolid(dc, rect, grid->GetPartColor(1));
  const int h = grid->RowHeight();
  const int width = GetClientRect().Width();
  for (int k = 0; k < grid->PaintedRows() && h > 0; ++k) {
    const Rect band{0, k * h, width - 1, (k + 1) * h};
    if (!Meets(band, rect))
      continue;
    dc.SaveDC();
    dc.IntersectClipRect(band);
    Draw3DFrame(dc, band.left, band.top, band.right - 1, band.bottom - 1, 1, grid->GetPartColor(2),
                grid->GetPartColor(3));
    if (k == grid->CurrentOffset()) {
      if (grid->RowHeaderStyle() != 1)
        DrawRowTitleIn(dc, k);
      DrawMarkerIn(dc, k);
    } else {
      DrawRowTitleIn(dc, k);
    }
    // The row's clip ends at width - 1 and must go first, or the line would lose its last pixel.
    dc.RestoreDC(-1);
    Line(dc, {0, band.bottom - 1}, {width, band.bottom - 1}, grid->GetPartColor(4));
  }
  dc.RestoreDC(-1);
}

void GVerticalBar::ToGrid(const Message &m, uint32_t msg) {
  grid->MouseEvent(KeyFlagsOf(m.wParam), ToGridPoint(*this, *grid, m.lParam), msg, true);
}

// dragRow is -1 when idle because 0 is a valid row.
std::optional<LResult> GVerticalBar::Respond(const Message &m) {
  switch (m.msg) {
  case WM_PAINT:
    if (PaintDC *dc = PaintDCOf(m)) {
      Paint(*dc, dc->GetPaintRect());
      return 0;
    }
    break;
  case WM_ERASEBKGND:
    return 1;
  case WM_SETCURSOR: {
    const Point p = ScreenToClient(GetCursorPos());
    if (dragRow >= 0 || BorderAt(p.y) >= 0)
      SetCursor(LoadGridCursor(kRowSizeCursor));
    else
      SetCursor(LoadCursor(IDC_ARROW));
    return 1;
  }
  case WM_LBUTTONDOWN:
    if (dragRow >= 0)
      return 0;
    dragRow = BorderAt(PointOfLParam(m.lParam).y);
    if (dragRow < 0) {
      ToGrid(m, WM_LBUTTONDOWN);
      return 0;
    }
    SetCapture(*this);
    grid->HideEditor();
    return 0;
  case WM_MOUSEMOVE: {
    if (dragRow < 0)
      return 0;
    const int limit = grid->OuterHeight() - 1 -
                      (grid->ColumnHeader() ? grid->ColumnHeader()->PreferredHeight() : 0);
    const int y = std::min(PointOfLParam(m.lParam).y, limit);
    // dragRow + 1 rows share the distance down to the held border: row 2 dragged to y = 75 gives
    // 75 / 3 = 25. Heights of 3 or less are ignored, so the rows keep their last size.
    const int height = static_cast<int>(std::floor(double(y) / (dragRow + 1) + 0.5));
    if (height != grid->RowHeight() && height > 3)
      grid->SetRowHeight(height, true);
    grid->HideEditor();
    return 0;
  }
  case WM_LBUTTONUP:
    if (dragRow < 0)
      return 0;
    ReleaseCapture();
    dragRow = -1;
    InvalidateRect(*grid);
    if (grid->CurrentColumn() > 0 && grid->EditorHolder())
      grid->EditorHolder()->Place(false);
    return 0;
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_RBUTTONDBLCLK:
    ToGrid(m, m.msg);
    return 0;
  default:
    break;
  }
  return Window::Respond(m);
}

// ---- scroll bars ----

GScroll::GScroll(TGrid *g, bool isHorizontal)
    : ScrollBar(g->GetParent(), -1, Rect{}, isHorizontal ? SBS_HORZ : SBS_VERT), grid(g),
      horizontal(isHorizontal) {
  SetRange(0, maximum);
}

// Belongs before SetPosition, which scales by the current maximum.
void GScroll::SetMaximum(int m) {
  maximum = std::max(m, 1);
  SetRange(0, std::min(maximum, kMaxThumb));
}

void GScroll::SetPosition(int position) {
  // The product needs a double: 100000 * 32767 does not fit an int. With that maximum, position
  // 50000 becomes thumb 16383.
  if (maximum > kMaxThumb)
    position = static_cast<int>(double(position) * kMaxThumb / maximum);
  ScrollBar::SetPosition(std::min(position, kMaxThumb));
}

// Inverse of SetPosition, though not exact for scaled ranges: with a maximum of 100000, thumb
// 16383 gives 49998.
int GScroll::MapThumb(int thumb) const {
  if (maximum > kMaxThumb)
    return static_cast<int>(double(maximum) * thumb / kMaxThumb);
  return thumb;
}

// The vertical bar works in rows, the horizontal one in pixels. Windows gives SB_LINEUP and
// SB_LINELEFT the same value, and so on for the other codes, so both use the vertical names.
void GScroll::Scroll(int code, int thumb) {
  if (!horizontal) {
    switch (code) {
    case SB_LINEUP:
      grid->MoveRows(-1, true);
      break;
    case SB_LINEDOWN:
      grid->MoveRows(1, true);
      break;
    case SB_PAGEUP:
      grid->MoveRows(-page, true);
      break;
    case SB_PAGEDOWN:
      grid->MoveRows(page, true);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      grid->GoToRow(MapThumb(thumb), true);
      break;
    case SB_TOP:
      grid->GoToRow(0, true);
      break;
    case SB_BOTTOM:
      grid->GoToRow(grid->RowCount() - 1, true);
      break;
    default:
      break;
    }
    return;
  }
  switch (code) {
  case SB_LINEUP:
    grid->ScrollHorizontally(-lineStep);
    break;
  case SB_LINEDOWN:
    grid->ScrollHorizontally(lineStep);
    break;
  case SB_PAGEUP:
    grid->ScrollHorizontally(-page);
    break;
  case SB_PAGEDOWN:
    grid->ScrollHorizontally(page);
    break;
  case SB_THUMBPOSITION:
  case SB_THUMBTRACK:
    if (MapThumb(thumb) != grid->ScrollX())
      grid->ScrollToX(MapThumb(thumb));
    break;
  case SB_TOP:
    if (grid->ScrollX() != 0)
      grid->ScrollToX(0);
    break;
  case SB_BOTTOM:
    grid->ScrollToX(maximum);
    break;
  default:
    break;
  }
}

std::optional<LResult> GScroll::Respond(const Message &m) {
  switch (m.msg) {
  case WM_VSCROLL:
  case WM_HSCROLL:
    // Windows sends these messages to the bar's parent, with the bar's handle in lParam, so this
    // branch depends on their being passed on.
    if (static_cast<Handle>(m.lParam) == GetHandle()) {
      Scroll(LowWord(m.wParam), HighWord(m.wParam));
      return 0;
    }
    break;
  case WM_KEYDOWN:
    if (horizontal)
      break;
    if (m.wParam == VK_RETURN) {
      // The low word of lParam is the key's repeat count. If the grid declines Return, the base
      // class gets it.
      if (grid->HandleKey(VK_RETURN, std::max<int>(LowWord(static_cast<WParam>(m.lParam)), 1)))
        return 0;
      break;
    }
    if (m.wParam == VK_SPACE) {
      grid->ToggleMark(grid->CurrentRow());
      return 0;
    }
    break;
  default:
    break;
  }
  return ScrollBar::Respond(m);
}

// ---- frame ----

GFrame::GFrame(TGrid *g) : Window(g->GetParent(), -1), grid(g) {}

void GFrame::DrawCorner(DeviceContext &dc, const Rect &rect) {
  Draw3DFrame(dc, rect.left, rect.top, rect.right - 1, rect.bottom - 1, 1, grid->GetPartColor(2),
              grid->GetPartColor(3));
  FillSolid(dc, {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1},
            grid->GetPartColor(1));
}

// Paints only the corners where two strips meet, each if it touches the damaged area; the rest of
// the client area is left as it is.
void GFrame::Paint(DeviceContext &dc, const Rect &rect) {
  const Rect client = GetClientRect();
  const int fw = client.Width(), fh = client.Height();
  const GTitle *header = grid->ColumnHeader();
  const GVerticalBar *rows = grid->RowHeader();
  const int hh = header ? const_cast<GTitle *>(header)->PreferredHeight() : 0;
  const int rw = rows ? const_cast<GVerticalBar *>(rows)->PreferredWidth() : 0;
  const int bw = GetSystemMetrics(SM_CXVSCROLL), bh = GetSystemMetrics(SM_CYHSCROLL);
  auto corner = [&](const Rect &r, bool back) {
    if (!Meets(r, rect))
      return;
    if (back)
      FillSolid(dc, r, grid->BackColor());
    DrawCorner(dc, r);
  };
  if (header && rows)
    corner({0, 0, rw - 2, hh - 2}, false);
  const bool vShown = grid->VerticalBar() && grid->VerticalBar()->IsVisibleItself();
  const bool hShown = grid->HorizontalBar() && grid->HorizontalBar()->IsVisibleItself();
  if (vShown) {
    if (header)
      corner({fw - bw, 0, fw - 2, hh - 2}, true);
    if (hShown)
      corner({fw - bw, fh - bh, fw - 2, fh - 2}, true);
  }
  if (hShown && rows)
    corner({0, fh - bh, rw - 2, fh - 2}, true);
}

std::optional<LResult> GFrame::Respond(const Message &m) {
  switch (m.msg) {
  case WM_PAINT:
    if (PaintDC *dc = PaintDCOf(m)) {
      Paint(*dc, dc->GetPaintRect());
      return 0;
    }
    break;
  case WM_ERASEBKGND:
    return 1;
  default:
    break;
  }
  return Window::Respond(m);
}
