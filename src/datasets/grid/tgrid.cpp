/*
 * Keeps a grid's rows, columns, marks and scroll position, and moves a single editor over its
 * current cell. The current row is topRow plus currentOffset, and columns count from 1, with 0 for
 * none. A move to another row or column first commits the edit: the editor validates and hands
 * over its data, AcceptCell may refuse it, StoreCell keeps it, and a refusal stops the move. The
 * editor is then placed and loaded from the new cell. Until the first paint, cell and focus
 * requests are recorded and FirstPaint carries them out. The flags inPaste, inRowChange and
 * inValidate suppress drawing, scrolling or nested commits while such work runs.
 */
#include "datasets/grid/tgrid.h"

#include "base/text/float_specials.h"
#include "base/text/value_parse.h"
#include "datasets/grid/grid_parts.h"
#include "datasets/grid/tg_edit.h"
#include "platform/cursor.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "platform/response_table.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {
constexpr const char *kNoNumber = "Die Eingabe stellt keine Zahl dar!";
} // namespace

TGrid::TGrid(Window *parent, int id, int enterMode, int tabMode, int rowHeaderStyle, int rows,
             uint32_t flags)
    : Window(parent, id) {
  rowLimit = rows;
  Init(rows, enterMode, tabMode, rowHeaderStyle, flags);
}

TGrid::~TGrid() = default;

void TGrid::Init(int rows, int enterMode_, int tabMode_, int rowHeaderStyle_, uint32_t flags_) {
  rowLimit = rows;
  rowCount = std::max(rows, 0);
  columnCount = 0;
  topRow = currentOffset = scrollX = 0;
  columnWidth = 8;
  editorLeft = 1;
  // A negative width says that no layout has taken place; SetRowHeight then does not limit the
  // height to the window.
  outerWidth = -1;
  notPainted = true;
  noEditor = true;
  enterMode = enterMode_;
  tabMode = tabMode_;
  rowHeaderStyle = rowHeaderStyle_;
  flags = flags_;
  lineColor = 0x808080;
  backColor = 0xE0E0E0;
  markBackColor = GetSysColor(COLOR_HIGHLIGHT);
  markTextColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
  if (flags & TGF_VSCROLL)
    vBar = new GScroll(this, false);
  if (flags & TGF_HSCROLL)
    hBar = new GScroll(this, true);
  if (flags & TGF_COLUMNHEADER)
    columnHeader = new GTitle(this);
  if (flags & TGF_ROWHEADER)
    rowHeader = new GVerticalBar(this);
  frame = new GFrame(this);
  // Mode 0 has no marks, 1 a single mark, 2 any number of marks, and 3 a single mark that GoToRow
  // moves along with the current row.
  if (flags & TGF_SINGLEMARK)
    markMode = (flags & TGF_MULTIMARK) ? 3 : 1;
  else if (flags & TGF_MULTIMARK)
    markMode = 2;
  else
    markMode = 0;
  marks.clear();
  marksCount = marksCapacity = 0;
  if (markMode == 1 || markMode == 3) {
    // A single mark lives in one slot, where -1 means that no row is marked.
    marks.assign(1, -1);
    marksCapacity = marksCount = 1;
  } else if (markMode == 2) {
    // Here marks holds sorted row numbers in its first marksCount entries; the rest is spare room.
    marks.assign(10, 0);
    marksCapacity = 10;
  }
  if (const Font *stock = GetStockFont(DEFAULT_GUI_FONT))
    fontDescription = stock->GetDescription();
  currentColumn = 1;
  currentOffset = 0;
  // 1 lets FirstPaint open the current cell's editor; each further request raises the count, and
  // above 1 the grid also takes the focus.
  pendingFocus = 1;
}

bool &TGrid::MouseForwarded() {
  // One flag shared by all grids, not one for each.
  static bool forwarded = false;
  return forwarded;
}

// ---- editor and columns ----

void TGrid::SetColumnEditor(TGEdit *editor, int count, int align) {
  if (editor) {
    editorHolder = std::make_unique<GridEditorHolder>(this, editor);
    columnCount = count;
    // Only the number editor can step its value.
    editorKind = editor->StepValue(0, 0) ? EditorKind::Number : EditorKind::Text;
    editor->SetGrid(this);
    noEditor = false;
    // Without an editor argument only the column count changes, and only if an editor was set
    // before; kind and alignment stay.
    alignment = align;
  } else if (editorHolder) {
    columnCount = count;
    currentColumn = std::min(currentColumn, columnCount);
    if (currentColumn == 0)
      currentColumn = 1;
  }
  // One pixel is added for the border: 5 columns of 80 make 401.
  totalWidth = columnCount * columnWidth + 1;
}

void TGrid::WidenColumns(int delta) {
  const int width = std::max(columnWidth + delta, 8);
  if (width == columnWidth)
    return;
  columnWidth = width;
  // Column 3 at width 80, scrolled by 50, starts at 2 * 80 - 50 + 1 = 111.
  editorLeft = (std::max(currentColumn, 1) - 1) * columnWidth - scrollX + 1;
  totalWidth = columnCount * columnWidth + 1;
  UpdateHorizontalBar();
  InvalidateRect(*this);
  if (columnHeader)
    InvalidateRect(*columnHeader);
}

void TGrid::RemoveColumn(int column) {
  if (!editorHolder || column < 1 || column > columnCount)
    return;
  // Only the grid's counts and the picture change here; the cells' data is not touched.
  totalWidth -= columnWidth;
  UpdateHorizontalBar();
  --columnCount;
  // Keeps the same cell content current: with column 5 current, removing column 2 makes it 4.
  // Removing the last remaining column leaves 0, which means none.
  if (currentColumn > column)
    --currentColumn;
  currentColumn = std::min(currentColumn, columnCount);
  // All columns from the removed one rightwards shift, so the strip reaches to the right edge. The
  // lower limit of left + 1 keeps it from being empty.
  const int left = std::max((column - 1) * columnWidth - scrollX, 0);
  const Rect r{left, 0, std::max(cellWidth, left + 1), std::max(cellHeight, 1)};
  InvalidateRect(*this, &r);
  if (columnHeader) {
    const Rect cr = columnHeader->GetClientRect();
    const Rect h{left, 0, cr.right, cr.bottom};
    InvalidateRect(*columnHeader, &h);
  }
}

Colour TGrid::GetPartColor(int kind) {
  // In this mode kinds 1 to 3 share the scroll bar colour and the others are black.
  if (flags & TGF_BARCOLOURS)
    return kind >= 1 && kind <= 3 ? GetSysColor(COLOR_SCROLLBAR) : 0;
  switch (kind) {
  case 0:
    return GetSysColor(COLOR_BTNTEXT);
  case 1:
    return GetSysColor(COLOR_BTNFACE);
  case 2:
    return GetSysColor(COLOR_BTNHIGHLIGHT);
  case 3:
    return GetSysColor(COLOR_BTNSHADOW);
  case 4:
    return GetSysColor(COLOR_WINDOWFRAME);
  default:
    return 0;
  }
}

std::string TGrid::GetColTitle(int column) { return std::to_string(column); }

std::optional<std::string> TGrid::GetRowTitle(int) { return std::nullopt; }

// ---- rows ----

int TGrid::RowDelta(int row) {
  // A row past the end is either cut to the last row or makes the grid grow. With 10 rows, asking
  // for row 10 gives row 9 under a positive limit; without one, CanAddRow decides, and its consent
  // makes 11 rows.
  if (row >= rowCount) {
    if (rowLimit > 0) {
      row = rowCount - 1;
    } else if (CanAddRow(row)) {
      // CanAddRow takes the row by reference, so this may be another row than the one asked for.
      SetRowCount(row + 1);
    } else {
      row = rowCount - 1;
      if (CurrentRow() == row)
        return 0;
    }
  }
  if (rowCount == 0)
    return 0;
  return std::max(row, 0) - CurrentRow();
}

int TGrid::GoToRow(int row, bool activate) {
  // Answers the signed number of rows really moved, so 0 can mean that the row was already current
  // or that the edit was refused.
  const int delta = RowDelta(row);
  if (delta == 0) {
    if (markMode == 3)
      ToggleMark(CurrentRow());
    else if (flags & TGF_COMMITONLEAVE)
      CommitCell();
    return 0;
  }
  // Has to come before topRow or currentOffset change, because CommitEdit stores into the row that
  // is current at that moment.
  if (!CommitCell())
    return 0;
  const int oldRow = CurrentRow();
  const int oldTop = topRow;
  const int target = oldRow + delta;
  // currentOffset still names the old row here, so its title is redrawn before the marker appears
  // at the new one.
  if (rowHeader && !notPainted && !inPaste)
    rowHeader->DrawRowTitle(currentOffset);
  // A cell without data loads nothing into a text editor, so the old row's text must go first.
  // Setting the text also clears the modified flag; otherwise the commit in SelectColumn could
  // store the old text into the new row.
  if (editorHolder && editorHolder->editor)
    editorHolder->editor->SetText("");
  const int newOffset = currentOffset + delta;
  if (newOffset < 0 || newOffset >= visibleRows) {
    // One step below the last visible row scrolls by one row, any other target outside by the
    // whole distance. With 10 visible rows, topRow 20 and offset 9, a delta of 5 gives topRow 25,
    // and the offset stays 9.
    topRow += newOffset == visibleRows ? 1 : delta;
    // A fixed grid does not scroll past its last page: 100 rows with 10 visible stop at topRow 90.
    if (rowLimit > 0 && rowCount < visibleRows + topRow)
      topRow = rowCount - visibleRows;
    topRow = std::max(topRow, 0);
  }
  currentOffset = target - topRow;
  if (currentOffset >= visibleRows)
    currentOffset = paintedRows - 1;
  if (currentOffset < 0)
    currentOffset = 0;
  if (topRow != oldTop && Exists() && !inPaste) {
    const int moved = topRow - oldTop;
    // Within one page the existing picture is shifted and only the uncovered strip is repainted;
    // two rows down at height 20 shift it by -40 pixels. A longer jump repaints all cells.
    if (std::abs(moved) < visibleRows) {
      const Rect area{1, 1, cellWidth - 3, cellHeight - 3};
      ScrollWindowEx(*this, 0, -moved * rowHeight, &area, &area, SW_INVALIDATE | SW_SCROLLCHILDREN);
    } else {
      const Rect area{1, 1, cellWidth - 3, cellHeight - 3};
      InvalidateRect(*this, &area);
    }
  }
  if (!inPaste) {
    if (rowHeader && rowHeader->Exists())
      InvalidateRect(*rowHeader);
    if (vBar)
      vBar->SetPosition(CurrentRow());
    if (topRow == oldTop && rowHeader && !notPainted)
      rowHeader->DrawMarker(currentOffset);
  }
  if (currentColumn > 0 && activate) {
    // Stops ShowCurrentColumn from scrolling sideways during a change of row. Without activate,
    // placing the editor is left to the caller, as in GoToCell.
    inRowChange = true;
    EnsureEditableColumn();
    inRowChange = false;
  }
  if (topRow != oldTop)
    TopRowChanged();
  if (CurrentRow() != oldRow) {
    CurrentRowChanged(CurrentRow(), oldRow);
    if (markMode == 3)
      ToggleMark(CurrentRow());
  }
  // Without an editor the keyboard focus goes to the vertical bar. It is posted, so it happens
  // after the current message is done.
  if (noEditor && vBar)
    PostMessage(kGridFocusMessage, 1, 0);
  return CurrentRow() - oldRow;
}

void TGrid::MoveRows(int delta, bool activate) { GoToRow(CurrentRow() + delta, activate); }

void TGrid::GoHome() {
  GoToRow(0, true);
  FirstColumn();
}

void TGrid::SetRowHeight(int height, bool relayout) {
  if (outerWidth >= 0)
    height = std::min(height, outerHeight);
  if (height < 1)
    return;
  rowHeight = height;
  // At least one row counts as visible, even if it is taller than the cell area.
  paintedRows = SetVisibleRows(rowHeight > 0 ? std::max(cellHeight / rowHeight, 1) : 1);
  if (relayout && Exists()) {
    InvalidateRect(*this);
    // The position and size are the old ones; the call brings on WM_WINDOWPOSCHANGING, whose
    // handler places the parts again for the new row height.
    SetWindowPos(HWND_TOP, outerLeft, outerTop, outerWidth, outerHeight, SWP_NOACTIVATE);
  }
}

void TGrid::SetRowLimit(int limit) {
  // Reads the old limit before it is overwritten: a grid limited to 50 rows that gets a negative
  // limit keeps 50 rows but is open to growth.
  rowCount = limit < 0 ? std::max(rowLimit, 0) : limit;
  rowLimit = limit;
  if (CurrentRow() >= rowCount && rowCount > 0)
    GoToRow(rowCount - 1, true);
  if (vBar)
    vBar->SetMaximum((limit >= 0 ? limit : rowCount) - 1);
}

void TGrid::SetRowCount(int count) {
  rowCount = std::max(count, 0);
  // The smaller count is already set, so CommitEdit finds the current row past the end and answers
  // true without storing. An edit in a row that no longer exists is thus dropped and does not
  // block the move.
  if (CurrentRow() >= rowCount && rowCount > 0)
    GoToRow(rowCount - 1, true);
  if (vBar)
    vBar->SetMaximum(rowCount - 1);
  if (rowCount == 0)
    HideEditor();
}

void TGrid::SetCellState(int state) {
  const bool changed = state != defaultCellState;
  defaultCellState = state;
  if (changed)
    RedrawVisibleRows();
}

void TGrid::SwapRows(int a, int b) {
  if (a == b || a < 0 || b < 0)
    return;
  if (rowLimit >= 0 && (a >= rowLimit || b >= rowLimit))
    return;
  // A pending edit must reach its row before the swap, or it would be missing from the data
  // exchanged.
  if (!CommitCell())
    return;
  TGEdit *editor = ColumnEditor();
  if (!editor)
    return;
  const std::size_t size = editor->Transfer(nullptr, TransferDirection::Get);
  for (int c = 1; c <= columnCount; ++c) {
    if (editorKind == EditorKind::Text) {
      const auto *ta = static_cast<const char *>(CellData(a, c));
      const auto *tb = static_cast<const char *>(CellData(b, c));
      // Both texts are copied before either is stored, since storing row a may overwrite the
      // memory that its pointer refers to.
      const std::string sa = ta ? ta : "", sb = tb ? tb : "";
      StoreCell(a, c, sb.c_str());
      StoreCell(b, c, sa.c_str());
    } else {
      // Fixed-size data is swapped as raw bytes in the editor's transfer size. A cell without data
      // counts as zero bytes, which is 0.0 for a double. Neither AcceptCell nor CellStored is
      // asked here.
      std::vector<char> da(size), db(size);
      if (const void *p = CellData(a, c))
        std::memcpy(da.data(), p, size);
      if (const void *p = CellData(b, c))
        std::memcpy(db.data(), p, size);
      StoreCell(a, c, db.data());
      StoreCell(b, c, da.data());
    }
  }
  for (int row : {a, b}) {
    const int k = row - topRow;
    if (k >= 0 && k < paintedRows && Exists()) {
      const Rect r{0, k * rowHeight, cellWidth - 2, k * rowHeight + rowHeight - 1};
      InvalidateRect(*this, &r);
    }
  }
  // Selecting the column again loads the swapped content into the editor.
  EnsureEditableColumn();
}

// ---- redrawing ----

void TGrid::RedrawAllCells() {
  // Unlike RedrawVisibleRows, this goes through RedrawCell for the data columns and so also
  // reloads the editor when the current cell is among them.
  for (int row = topRow; row < topRow + paintedRows; ++row)
    for (int c = 1; c <= columnCount; ++c)
      RedrawCell(row, c);
}

void TGrid::RedrawVisibleRows() {
  for (int row = topRow; row < topRow + paintedRows; ++row)
    RedrawRow(row);
}

void TGrid::RedrawCell(int row, int column) {
  const int k = row - topRow;
  if (k < 0 || k >= paintedRows || rowHeight <= 0)
    return;
  // Column 0 stands for the row's title.
  if (column < 1) {
    if (rowHeader && rowHeader->Exists() && !inPaste) {
      const Rect r{0, k * rowHeight, rowHeader->GetClientRect().right, (k + 1) * rowHeight};
      InvalidateRect(*rowHeader, &r);
    }
    return;
  }
  // The editor covers this cell, so repainting it would not show new data. Reloading replaces its
  // text, and typing not yet committed is lost.
  if (row == CurrentRow() && column == currentColumn && CurrentEditor())
    ReloadEditor();
  if (!Exists() || inPaste)
    return;
  const int left = 1 + (column - 1) * columnWidth - scrollX;
  const Rect r{std::max(left, 0), k * rowHeight, std::min(left + columnWidth - 1, cellWidth - 2),
               (k + 1) * rowHeight - 1};
  if (r.right > r.left)
    InvalidateRect(*this, &r);
}

void TGrid::RedrawRow(int row) {
  const int k = row - topRow;
  if (k < 0 || k >= paintedRows || rowHeight <= 0 || !Exists())
    return;
  const Rect r{0, k * rowHeight, cellWidth - 2, k * rowHeight + rowHeight};
  InvalidateRect(*this, &r);
  RedrawCell(row, 0);
}

// ---- marks ----

void TGrid::RedrawMarkedRow(int row) {
  RedrawRow(row);
  if (row == CurrentRow() && CurrentEditor())
    InvalidateRect(*CurrentEditor());
}

bool TGrid::ToggleMark(int row) {
  if (markMode == 0 || row >= rowCount)
    return false;
  if (markMode == 1 || markMode == 3) {
    const int old = marks[0];
    // A second toggle of the marked row removes the mark; toggling another row reports the old one
    // as unmarked first and then the new one as marked. The slot is changed before the redraw and
    // the hook, so both see the new state. A negative row just clears an existing mark.
    if (row == old) {
      marks[0] = -1;
      RedrawMarkedRow(row);
      MarkChanged(row, false);
      return true;
    }
    if (old >= 0) {
      marks[0] = -1;
      RedrawMarkedRow(old);
      MarkChanged(old, false);
    }
    if (row >= 0) {
      marks[0] = row;
      RedrawMarkedRow(row);
      MarkChanged(row, true);
    }
    return true;
  }
  if (row < 0)
    return false;
  auto begin = marks.begin(), end = marks.begin() + marksCount;
  // Needs the used entries in ascending order; so does IsMarked.
  auto at = std::lower_bound(begin, end, row);
  if (at != end && *at == row) {
    marks.erase(at);
    marks.push_back(0); // the array keeps its capacity
    --marksCount;
    RedrawMarkedRow(row);
    MarkChanged(row, false);
    return true;
  }
  // A free entry exists here because the array grows as soon as it is full: the tenth mark raises
  // the capacity from 10 to 20.
  marks[static_cast<std::size_t>(marksCount++)] = row;
  if (marksCount == marksCapacity) {
    marksCapacity += 10;
    marks.resize(static_cast<std::size_t>(marksCapacity));
  }
  std::sort(marks.begin(), marks.begin() + marksCount);
  RedrawMarkedRow(row);
  MarkChanged(row, true);
  return true;
}

bool TGrid::IsMarked(int row) const {
  if (markMode == 1 || markMode == 3)
    return row >= 0 && marks[0] == row;
  if (markMode == 2)
    return std::binary_search(marks.begin(), marks.begin() + marksCount, row);
  return false;
}

// ---- the subclasses' hooks ----

void TGrid::CellStored(int, int, const void *) {}
bool TGrid::AcceptCell(int, int, const void *) { return true; }
bool TGrid::DeleteCols(int, int) { return false; }
bool TGrid::InsertCols(int, int, bool, double) { return false; }
bool TGrid::DeleteRows(int, int) { return false; }
bool TGrid::InsertRows(int, int, bool, double) { return false; }
void TGrid::MarkChanged(int, bool) {}
void TGrid::CurrentRowChanged(int, int) {}
void TGrid::TopRowChanged() {}
// The base grid consents to each new row and leaves the row number as it is.
bool TGrid::CanAddRow(int &) { return true; }
bool TGrid::GetEditorColors(int, int, Colour &, Colour &) { return false; }
void TGrid::GetCellColors(int, int, Colour &, Colour &) {}
int TGrid::GetCellState(int, int) { return defaultCellState; }

const char *TGrid::ParseCell(const char *text, double &value) {
  // On refusal the value is left unchanged, and the caller gets the message text instead of null.
  if (!text || CheckNumberText(text, true) != 1)
    return kNoNumber;
  value = AtofSpecial(text);
  return nullptr;
}

// ---- columns and the editor ----

int TGrid::RowAtY(int y) {
  if (rowHeight > 0 && y >= 0 && y / rowHeight < paintedRows)
    return topRow + y / rowHeight;
  // A position outside the painted rows also answers 0, which cannot be told apart from row 0.
  return 0;
}

bool TGrid::FirstColumn() {
  // SelectColumn refuses read-only and absent cells, so the search steps over them.
  for (int c = 1; c <= columnCount; ++c)
    if (SelectColumn(c))
      return true;
  return false;
}

bool TGrid::LastColumn() {
  for (int c = columnCount; c >= 1; --c)
    if (SelectColumn(c))
      return true;
  return false;
}

bool TGrid::NextColumn() {
  // With no valid current column the search starts from 1, so the first column tried is 2.
  const int from = currentColumn >= 1 && currentColumn <= columnCount ? currentColumn : 1;
  for (int c = from + 1; c <= columnCount; ++c)
    if (SelectColumn(c))
      return true;
  return false;
}

bool TGrid::PreviousColumn() {
  const int from = currentColumn >= 1 && currentColumn <= columnCount ? currentColumn : 1;
  for (int c = from - 1; c >= 1; --c)
    if (SelectColumn(c))
      return true;
  return false;
}

bool TGrid::SelectColumn(int column, bool force) {
  if (!force && !IsEnabled())
    return false;
  TGEdit *editor = ColumnEditor();
  if (column < 1 || column > columnCount || !editor)
    return false;
  // force skips the checks of the editor's state and the cell's state, but not the column range or
  // the commit below.
  if (!force) {
    if (!editor->Exists() || !editor->IsEnabled() || !(editor->GetStyle() & WS_TABSTOP))
      return false;
    const int state = GetCellState(CurrentRow(), column);
    if (state == kCellReadOnly || state == kCellAbsent)
      return false;
  }
  // Must run before editorHolder->column changes: CommitEdit takes the column from there and would
  // otherwise store the old text in the new column.
  if (!CommitCell())
    return false;
  editorHolder->column = column;
  currentColumn = column;
  // An editor that holds the keyboard moves while shown: hiding it would hand the focus on to
  // the next control, and the keys typed into the new cell would never reach it.
  const bool focused = GetFocus() == editor && editor->IsVisibleItself();
  if (!inPaste && !focused)
    editorHolder->Hide();
  editorLeft = (column - 1) * columnWidth - scrollX + 1;
  // A hidden editor is placed and shown by Place(false). A focused one is still visible, and Place
  // would leave it where it is without the resize.
  if (!inPaste)
    editorHolder->Place(focused);
  ShowCurrentColumn(editor);
  return true;
}

void TGrid::ShowCurrentColumn(TGEdit *editor) {
  // Before the first paint nothing is loaded; FirstPaint selects the column again.
  if (notPainted || !editor || editor != ColumnEditor())
    return;
  if (!inRowChange) {
    // Scrolls just far enough: an editor at 350 with width 80 in a cell area of 400 needs 30
    // pixels. If it begins left of the area, the negative position is itself the distance.
    if (editorLeft >= 0 && editorLeft + columnWidth > cellWidth)
      ScrollHorizontally(editorLeft + columnWidth - cellWidth);
    else if (editorLeft < 0)
      ScrollHorizontally(editorLeft);
  }
  ReloadEditor();
}

void TGrid::ReloadEditor() {
  TGEdit *editor = ColumnEditor();
  if (!editor)
    return;
  editor->SetModified(false);
  editor->Transfer(const_cast<void *>(CellData(CurrentRow(), editorHolder->column)),
                   TransferDirection::Set);
  // Selects the loaded text, so that typing replaces it, and clears the flag again, because loaded
  // data is not an edit.
  editor->SelectAllUnmodified();
  if (!inPaste)
    editorHolder->Place(false);
}

bool TGrid::EnsureEditableColumn() {
  if (currentColumn < 1 || SelectColumn(currentColumn))
    return true;
  // Searches outwards, left before right: from column 4 of 6 the order is 4, 3, 5, 2, 6, 1.
  for (int d = 1; currentColumn - d >= 1 || currentColumn + d <= columnCount; ++d) {
    if (currentColumn - d >= 1 && SelectColumn(currentColumn - d))
      return true;
    if (currentColumn + d <= columnCount && SelectColumn(currentColumn + d))
      return true;
  }
  return false;
}

bool TGrid::ValidateEdit() {
  TGEdit *editor = ColumnEditor();
  if (!editor || !editor->IsModified())
    return true;
  // A pasted field is checked once before the grid moves on, not again by the move's commit.
  if (inPaste && pasteFieldValidated)
    return true;
  // An error box takes the focus from the editor; the flag keeps EditorLostFocus from starting
  // another commit meanwhile.
  inValidate = true;
  bool ok = false;
  try {
    ok = editor->Validate();
  } catch (...) {
    inValidate = false;
    throw;
  }
  inValidate = false;
  return ok;
}

bool TGrid::CommitEdit(bool validate) {
  const int row = CurrentRow();
  // True means that the caller may go on, not that something was stored. With no rows, a current
  // row past the end or no editor, there is nothing to store.
  if (rowCount == 0 || row >= rowCount || !editorHolder)
    return true;
  const int column = editorHolder->column;
  const int state = GetCellState(row, column);
  if (state == kCellReadOnly || state == kCellAbsent)
    return true;
  TGEdit *editor = ColumnEditor();
  if (!editor)
    return true;
  // Without validate the data is stored even if the modified flag is clear, and AcceptCell is not
  // asked. The editor can still refuse in Transfer.
  if (validate) {
    if (!editor->IsModified())
      return true;
    if (!ValidateEdit())
      return false;
  }
  const std::size_t size = editor->Transfer(nullptr, TransferDirection::Get);
  std::vector<char> buffer(size);
  // A transfer that the editor refuses (its validity check failed) stores nothing.
  if (size > 0 && editor->Transfer(buffer.data(), TransferDirection::Get) == 0)
    return false;
  const void *data = size > 0 ? buffer.data() : nullptr;
  if (validate && !AcceptCell(row, column, data))
    return false;
  // Reached only once all refusals are past. A refusal leaves the modified flag set, so the typed
  // text stays pending.
  StoreCell(row, column, data);
  pasteFieldValidated = false;
  CellStored(row, column, data);
  editor->SetModified(false);
  return true;
}

bool TGrid::CommitCell() { return CommitEdit(true); }

bool TGrid::CommitIfModified() {
  if (!IsEditModified())
    return true;
  if (!CommitCell())
    return false;
  // Selecting the cell again reloads the editor, which then shows the stored value in place of the
  // typed text.
  EnsureEditableColumn();
  return true;
}

void TGrid::EditorLostFocus(TGEdit *) {
  if (!inValidate && (flags & TGF_COMMITONLEAVE))
    CommitIfModified();
}

void TGrid::EditorGotFocus(TGEdit *editor) {
  if (!notPainted && editor == ColumnEditor() && editorHolder)
    editorHolder->Place(false);
}

TGEdit *TGrid::ColumnEditor() const { return editorHolder ? editorHolder->editor : nullptr; }

Window *TGrid::CurrentEditor() const { return currentColumn > 0 ? ColumnEditor() : nullptr; }

bool TGrid::ReopenEditor() { return currentColumn > 0 ? SelectColumn(currentColumn) : true; }

void TGrid::GoToCell(int row, int columnIndex) {
  // The index counts from 0, the grid's columns from 1; a negative index keeps the column.
  // CommitEdit uses the holder's column, so the pending edit still goes to its old cell.
  if (columnIndex >= 0)
    currentColumn = columnIndex + 1;
  if (notPainted) {
    if (row >= 0)
      currentOffset = row; // replayed by the first paint
    // Raises the count above 1 when it starts from Init's 1, so FirstPaint also gives the grid the
    // focus.
    ++pendingFocus;
    return;
  }
  if (row >= 0)
    GoToRow(row, false);
  SelectColumn(currentColumn);
}

bool TGrid::HasFocus() const {
  Window *focus = GetFocus();
  return focus && (focus == this || focus == ColumnEditor());
}

void TGrid::HideEditor() {
  if (currentColumn > 0 && editorHolder)
    editorHolder->Hide();
}

void TGrid::InvalidateAll() {
  if (inPaste)
    return; // the paste invalidates everything once at its end
  if (rowHeader && rowHeader->Exists())
    InvalidateRect(*rowHeader);
  if (columnHeader && columnHeader->Exists())
    InvalidateRect(*columnHeader);
  if (Exists())
    InvalidateRect(*this);
}

void TGrid::Redraw() {
  if (Exists())
    InvalidateRect(*this);
  ReloadEditor();
}

bool TGrid::IsEditModified() const {
  TGEdit *editor = ColumnEditor();
  return currentColumn > 0 && editor && editor->IsModified();
}

void TGrid::SetFlag(uint32_t bits, bool on) { flags = on ? flags | bits : flags & ~bits; }

// ---- fonts ----

const Font *TGrid::GetFont() {
  if (!font)
    ApplyFont();
  return font.get();
}

void TGrid::ApplyFont() {
  // Must be set before the holder is called: the holder uses GetFont, which would come back here
  // while font is null.
  font = std::make_unique<Font>(fontDescription);
  if (Exists())
    SendMessage(WM_SETFONT, font->GetHandle(), 1);
  if (editorHolder)
    editorHolder->ApplyFont();
}

void TGrid::SetFontAttributes(const char *face, int height, int weight, bool italic) {
  // A Windows face name has room for 31 characters and the terminating zero. The new attributes
  // take effect with the next ApplyFont.
  if (face)
    fontDescription.face = std::string(face).substr(0, 31);
  if (height != 0)
    fontDescription.height = height;
  fontDescription.weight = weight;
  fontDescription.italic = italic;
}

void TGrid::SetLogFont(const FontDescription &description) { fontDescription = description; }

void TGrid::ScrollToX(int x) { ScrollHorizontally(x - scrollX); }

void TGrid::SetRowTitleWidth(int n) {
  if (!rowHeader)
    return;
  // A negative n switches to numbered titles, a positive one sets the width in characters, and 0
  // just ends the numbering.
  rowHeader->SetNumbered(n < 0);
  if (n > 0)
    rowHeader->SetTitleChars(n);
}

int TGrid::SetVisibleRows(int n) {
  visibleRows = n;
  if (vBar)
    vBar->page = n;
  if (flags & TGF_WHOLEROWS)
    return n;
  // Answers the rows to paint, which include a cut-off last row. Height 20 with 10 whole rows
  // needs 201 pixels, so a cell area of 205 gives 11.
  return rowHeight * n + 1 < cellHeight ? n + 1 : n;
}

bool TGrid::SetPointerShape(Point screen) {
  const Point p = ScreenToClient(screen);
  if (p.x >= 0 && p.y >= 0 && p.x < cellWidth && p.y < cellHeight) {
    SetCursor(LoadCursor(IDC_ARROW));
    return true;
  }
  return false;
}

void TGrid::FirstPaint(DeviceContext &, bool, const Rect &) {
  ApplyFont();
  Relayout();
  if (pendingFocus > 0) {
    if (currentColumn > 0)
      SelectColumn(currentColumn);
    if (pendingFocus > 1) {
      // Windows sends no WM_SETFOCUS to a window that already has the focus. The detour through
      // the frame makes the next call a real change, so OnSetFocus runs and can hand the focus to
      // the editor.
      if (frame && frame->Exists())
        frame->SetFocus();
      SetFocus();
    }
  }
  pendingFocus = 0;
}

// ---- window messages ----

bool TGrid::OnEraseBackground() { return true; }

// Losing the focus before the first paint also withdraws the recorded requests.
void TGrid::OnKillFocus() { pendingFocus = 0; }

void TGrid::OnLeftButtonDown(unsigned keys, Point point) {
  // The nearest ancestor with a caption comes to the top.
  Window *top = GetParent();
  // Climbs until a window has a caption or no parent is left.
  while (top && top->GetParent() && top->GetCaption().empty())
    top = top->GetParent();
  if (top && top->Exists())
    top->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  MouseEvent(keys, point, WM_LBUTTONDOWN, true);
}

void TGrid::OnSetFocus() {
  if (notPainted) {
    // With no request recorded, no column is current, so FirstPaint opens no cell for this focus
    // alone.
    if (pendingFocus == 0)
      currentColumn = 0;
    ++pendingFocus;
    return;
  }
  if (noEditor) {
    if (vBar)
      PostMessage(kGridFocusMessage, 1, 0);
    return;
  }
  // The grid does not keep the focus itself but passes it to the editor; with no usable editor or
  // column it looks for the first editable one.
  if (currentColumn > 0 && ColumnEditor() && ColumnEditor()->Exists())
    ColumnEditor()->SetFocus();
  else
    FirstColumn();
  RedrawRow(CurrentRow());
}

void TGrid::OnShowWindow(bool show) {
  for (Window *part : std::initializer_list<Window *>{frame, columnHeader, rowHeader})
    if (part && part->Exists())
      part->Show(show ? SW_SHOWNA : SW_HIDE);
  // A bar hidden because it is not needed stays hidden when the grid is shown.
  if (vBar && vBar->Exists())
    vBar->Show(show && !vBarHiddenUnneeded ? SW_SHOWNA : SW_HIDE);
  if (hBar && hBar->Exists())
    hBar->Show(show && !hBarHiddenUnneeded ? SW_SHOWNA : SW_HIDE);
}

void TGrid::OnWindowPosChanging(WindowPos &pos) { PlaceParts(pos); }

void TGrid::OnEnable(bool enable) {
  for (Window *part : std::initializer_list<Window *>{columnHeader, rowHeader, vBar, hBar})
    if (part)
      part->Enable(enable);
  if (TGEdit *editor = ColumnEditor())
    editor->Enable(enable);
  if (Exists())
    InvalidateRect(*this);
}

bool TGrid::OnSetCursor(const Message &m) {
  // Child windows pass this message up to their parent, so the handle check leaves their pointers
  // to them.
  if (static_cast<Handle>(m.wParam) != GetHandle() ||
      LowWord(static_cast<WParam>(m.lParam)) != HTCLIENT)
    return false;
  if (!SetPointerShape(GetCursorPos()))
    SetCursor(LoadCursor(IDC_ARROW));
  return true;
}

bool TGrid::CanClose() {
  if (IsEditModified()) {
    // An edit that is refused keeps the window open.
    if (!CommitCell())
      return false;
    EnsureEditableColumn();
  }
  return Window::CanClose();
}

void TGrid::SetupWindow() {
  notPainted = true;
  outerWidth = -1;
  hBarHiddenUnneeded = vBarHiddenUnneeded = false;
  const Rect r = GetWindowRect();
  // The place is kept in the parent's client coordinates, as SetWindowPos expects for a child
  // window.
  const Point tl =
      GetParent() ? GetParent()->ScreenToClient({r.left, r.top}) : Point{r.left, r.top};
  outerLeft = tl.x;
  outerTop = tl.y;
  outerHeight = r.Height();
  Window::SetupWindow();
  // Parts made after the parent was set up are created with the grid.
  for (Window *part : std::initializer_list<Window *>{frame, columnHeader, rowHeader, vBar, hBar})
    if (part && !part->Exists() && GetParent() && GetParent()->Exists())
      part->Create();
}

LResult TGrid::DefaultProcessing(const Message &m) { return Window::DefaultProcessing(m); }

std::optional<LResult> TGrid::Respond(const Message &m) {
  switch (m.msg) {
  case WM_ERASEBKGND:
    return OnEraseBackground() ? 1 : 0;
  case WM_KILLFOCUS:
    OnKillFocus();
    return 0;
  case WM_LBUTTONDOWN:
    OnLeftButtonDown(KeyFlagsOf(m.wParam), PointOfLParam(m.lParam));
    return 0;
  case WM_LBUTTONUP:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONUP:
  case WM_RBUTTONDBLCLK:
    MouseEvent(KeyFlagsOf(m.wParam), PointOfLParam(m.lParam), m.msg, true);
    return 0;
  case WM_RBUTTONDOWN:
    // A right press is first handled as a left press without forwarding, then as itself.
    MouseEvent(KeyFlagsOf(m.wParam), PointOfLParam(m.lParam), WM_LBUTTONDOWN, false);
    MouseEvent(KeyFlagsOf(m.wParam), PointOfLParam(m.lParam), WM_RBUTTONDOWN, true);
    return 0;
  case WM_MOUSEWHEEL:
    return OnMouseWheel(m) ? 0 : 0;
  case WM_MOUSEHWHEEL:
    OnMouseHWheel(m);
    return 0;
  case WM_PAINT:
    // With no paint context in the message, the base class handles the painting.
    if (PaintDC *dc = PaintDCOf(m)) {
      OnPaint(*dc, dc->Erase(), dc->GetPaintRect());
      return 0;
    }
    break;
  case WM_SETCURSOR:
    if (OnSetCursor(m))
      return 1;
    break;
  case WM_SETFOCUS:
    OnSetFocus();
    return 0;
  case WM_SHOWWINDOW:
    OnShowWindow(m.wParam != 0);
    return 0;
  case WM_ENABLE:
    OnEnable(m.wParam != 0);
    return 0;
  case WM_WINDOWPOSCHANGING:
    if (auto *pos = reinterpret_cast<WindowPos *>(m.lParam))
      OnWindowPosChanging(*pos);
    return 0;
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG:
  case WM_CTLCOLORSTATIC: {
    // Indexed by the distance from WM_CTLCOLOREDIT. The fifth entry belongs to the scroll bar
    // message, which has no case here, so it is not read; static controls get 6.
    static constexpr int kinds[] = {1, 2, 3, 4, 0, 6};
    auto *dc = reinterpret_cast<DeviceContext *>(m.wParam);
    Window *child = Window::FromHandle(static_cast<Handle>(m.lParam));
    if (dc && ChildColor(*dc, child, kinds[m.msg - WM_CTLCOLOREDIT]))
      return 1;
    return 0;
  }
  case kGridFocusMessage:
    // wParam 1: the focus goes to the vertical bar (a grid without editor); else to the grid.
    if (m.wParam == 1 && vBar && vBar->Exists())
      vBar->SetFocus();
    else if (Exists())
      SetFocus();
    return 0;
  default:
    break;
  }
  return Window::Respond(m);
}
