// The input side of a grid: navigation keys from its editor and vertical bar, mouse buttons and
// wheel, and the pasting of a tab- and line-separated block into many cells.

#include "base/datafile/clipboard_file.h"
#include "base/text/float_specials.h"
#include "base/text/new_str.h"
#include "datasets/grid/grid_parts.h"
#include "datasets/grid/tg_edit.h"
#include "datasets/grid/tgrid.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/paint.h"
#include "ui/dialog/client_request.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/shell_ids.h"

#include <string>

using namespace platform;

namespace {

constexpr const char *kPasteQuestion = "Block über mehrere Zellen einfügen?";
constexpr const char *kPasteCaption = "Einfügen aus der Zwischenablage:";

bool IsSeparator(char c) { return c == '\t' || c == '\r' || c == '\n'; }

} // namespace

// A handler returns true when it has used the key up, even if the move itself was refused, and
// false when the key is left to others.
bool TGrid::HandleKey(int key, int repeat) {
  const bool ctrl = IsKeyDown(VK_CONTROL), shift = IsKeyDown(VK_SHIFT);
  repeat = std::max(repeat, 1);
  switch (key) {
  case VK_TAB:
    return OnTabKey(ctrl, shift, repeat);
  case VK_RETURN:
    return OnEnterKey(ctrl, shift, repeat);
  case VK_ESCAPE:
    return OnEscKey(ctrl, shift, repeat);
  case VK_PRIOR:
    return OnPgUpKey(ctrl, shift, repeat);
  case VK_NEXT:
    return OnPgDnKey(ctrl, shift, repeat);
  case VK_END:
    return OnEndKey(ctrl, shift, repeat);
  case VK_HOME:
    return OnHomeKey(ctrl, shift, repeat);
  case VK_LEFT:
    return OnLeftKey(ctrl, shift, repeat);
  case VK_RIGHT:
    return OnRightKey(ctrl, shift, repeat);
  case VK_UP:
    return OnUpKey(ctrl, shift, repeat);
  case VK_DOWN:
    return OnDownKey(ctrl, shift, repeat);
  case VK_INSERT:
    return OnInsKey(ctrl, shift, repeat);
  case VK_DELETE:
    return OnDelKey(ctrl, shift, repeat);
  default:
    return false;
  }
}

// Ctrl+Tab, or Tab in mode 2, leaves the grid for another control of the parent. Mode 1 walks the
// cells and goes on into the neighbouring row; other modes stop at the end of the row.
bool TGrid::OnTabKey(bool ctrl, bool shift, int repeat) {
  if (ctrl || tabMode == 2) {
    CommitCell();
    Window *parent = GetParent();
    if (parent) {
      // The next (previous) control with a tab stop after the grid.
      std::vector<Window *> order = ControlsInOrder(*parent);
      if (shift)
        std::reverse(order.begin(), order.end());
      auto at = std::find(order.begin(), order.end(), static_cast<Window *>(this));
      // The search starts behind the grid and does not wrap; a grid missing from the list finds
      // nothing.
      for (auto it = at == order.end() ? order.end() : at + 1; it != order.end(); ++it) {
        auto *c = dynamic_cast<Control *>(*it);
        if (c && c != ColumnEditor() && (c->GetStyle() & WS_TABSTOP) && c->IsVisible() &&
            c->IsEnabled()) {
          HideEditor();
          c->SetFocus();
          break;
        }
      }
    }
    return true;
  }
  if (!ValidateEdit())
    return true;
  for (int i = 0; i < repeat; ++i) {
    if (tabMode == 1) {
      if (shift ? PreviousColumn() : NextColumn())
        continue;
      const int row = CurrentRow();
      // Backwards the walk ends at row 0. Forwards there is no bound here: GoToRow decides whether
      // a further row can be entered and returns 0 if not.
      if (shift ? row > 0 : true) {
        const int moved = GoToRow(row + (shift ? -1 : 1), false);
        if (moved != 0) {
          if (!(shift ? LastColumn() : FirstColumn()))
            EnsureEditableColumn();
          continue;
        }
      }
      SelectColumn(currentColumn);
      break;
    }
    if (!(shift ? PreviousColumn() : NextColumn()))
      break;
  }
  return true;
}

// Where marking is on, Shift marks the row whatever the mode. Mode 0 goes on cell by cell and into
// the next row, mode 1 goes down by the repeat count to the first column, and mode 3 swallows the
// key.
bool TGrid::OnEnterKey(bool ctrl, bool shift, int repeat) {
  if (ctrl)
    return false;
  if (shift && markMode != 0) {
    ToggleMark(CurrentRow());
    return true;
  }
  switch (enterMode) {
  case 0:
    if (!ValidateEdit())
      return true;
    for (int i = 0; i < repeat; ++i) {
      if (NextColumn())
        continue;
      if (GoToRow(CurrentRow() + 1, false) != 0)
        FirstColumn();
      else
        break;
    }
    return true;
  case 1:
    if (!ValidateEdit())
      return true;
    MoveRows(repeat, false);
    FirstColumn();
    return true;
  case 3:
    return true;
  default:
    return false;
  }
}

bool TGrid::OnEscKey(bool ctrl, bool shift, int) {
  if (ctrl || shift)
    return false;
  // Posted rather than sent, so the parent acts on the cancel after this handler has returned.
  if (Window *parent = GetParent())
    parent->PostMessage(WM_COMMAND, CommandWParam(IDCANCEL, 0), 0);
  return true;
}

bool TGrid::OnPgUpKey(bool ctrl, bool, int repeat) {
  if (ctrl)
    GoToRow(0, true);
  else
    MoveRows(-repeat * visibleRows, true);
  return true;
}

bool TGrid::OnPgDnKey(bool ctrl, bool, int repeat) {
  if (ctrl) {
    // With 100 rows and 20 visible the cursor goes to row 79 and then to row 99, the last one, as
    // rows count from 0.
    GoToRow(rowCount - visibleRows - 1, false);
    GoToRow(rowCount - 1, true);
  } else {
    MoveRows(repeat * visibleRows, true);
  }
  return true;
}

bool TGrid::OnEndKey(bool ctrl, bool, int) {
  if (!ctrl)
    return false;
  if (ValidateEdit())
    LastColumn();
  return true;
}

bool TGrid::OnHomeKey(bool ctrl, bool, int) {
  if (!ctrl)
    return false;
  if (ValidateEdit())
    FirstColumn();
  return true;
}

bool TGrid::OnLeftKey(bool, bool, int repeat) {
  for (int i = 0; i < repeat && PreviousColumn(); ++i) {
  }
  return true;
}

bool TGrid::OnRightKey(bool, bool, int repeat) {
  for (int i = 0; i < repeat && NextColumn(); ++i) {
  }
  return true;
}

bool TGrid::OnUpKey(bool ctrl, bool shift, int repeat) {
  if (!ctrl) {
    MoveRows(-repeat, true);
    return true;
  }
  if (flags & TGF_MOVEROWS) {
    for (int i = 0; i < repeat && CurrentRow() > 0; ++i) {
      // The cursor follows the swapped row, so the next round moves the same row again: two
      // repeats from row 5 end at row 3.
      SwapRows(CurrentRow() - 1, CurrentRow());
      MoveRows(-1, true);
    }
    return true;
  }
  return StepValue(+1, shift, repeat);
}

bool TGrid::OnDownKey(bool ctrl, bool shift, int repeat) {
  if (!ctrl) {
    MoveRows(repeat, true);
    return true;
  }
  if (flags & TGF_MOVEROWS) {
    for (int i = 0; i < repeat && CurrentRow() < rowCount - 1; ++i) {
      SwapRows(CurrentRow(), CurrentRow() + 1);
      MoveRows(1, true);
    }
    return true;
  }
  return StepValue(-1, shift, repeat);
}

bool TGrid::OnInsKey(bool ctrl, bool, int repeat) {
  if (!ctrl)
    return false;
  // The pending edit is stored while its row still has its old number; if it is refused, nothing
  // is inserted.
  if (!CommitCell())
    return true;
  for (int i = 0; i < repeat; ++i)
    if (!InsertRows(CurrentRow(), 1, false, 0))
      break;
  if (Exists())
    InvalidateAll();
  EnsureEditableColumn();
  return true;
}

bool TGrid::OnDelKey(bool ctrl, bool, int) {
  if (!ctrl)
    return false;
  // The pending edit belongs to the row about to go, so its modified mark is taken off before the
  // deletion.
  if (TGEdit *editor = ColumnEditor())
    editor->SetModified(false);
  if (DeleteRows(CurrentRow(), 1)) {
    if (Exists())
      InvalidateAll();
    EnsureEditableColumn();
  }
  return true;
}

bool TGrid::StepValue(int direction, bool big, int repeat) {
  TGEdit *editor = CurrentEditor() ? ColumnEditor() : nullptr;
  // A step of zero in direction zero just asks whether the editor can step; if not, the key stays
  // unused.
  if (!editor || !editor->StepValue(0, 0))
    return false;
  if (editor->IsModified() && !CommitCell())
    return true;
  // Ten units a repeat, a hundred with big: three repeats with Shift give 300.
  if (editor->StepValue(direction, repeat * (big ? 100 : 10))) {
    if (Exists())
      InvalidateRect(*this);
    EnsureEditableColumn();
  }
  return true;
}

// ---- mouse ----

void TGrid::MouseEvent(unsigned keys, Point point, uint32_t msg, bool forward) {
  // Held by reference: the flag is set around the click sent to the editor below, so that a click
  // coming back from there is dropped instead of being handled again.
  bool &forwarded = MouseForwarded();
  if (forwarded) {
    forwarded = false;
    return;
  }
  if (msg != WM_LBUTTONDOWN)
    return;
  int offset = currentOffset;
  if (rowHeight > 0 && point.y >= 0 && point.y < cellHeight)
    offset = point.y / rowHeight;
  int column = 0;
  if (point.x >= 0 && point.x < totalWidth - scrollX) {
    // Column width 50, scrolled by 30: x = 40 gives 70 / 50 + 1 = column 2. The cap is for the
    // closing line's pixel: with three columns, x + scrollX = 150 would give column 4.
    column = std::min(columnCount, (point.x + scrollX) / std::max(columnWidth, 1) + 1);
  } else if (point.y >= 0 && point.y < cellHeight) {
    column = currentColumn;
    // Beside the columns the click counts for the current one, and x is moved one pixel inside it,
    // since the point may be handed to the editor later.
    point.x = (column - 1) * columnWidth - scrollX + 1;
  }
  const int oldRow = CurrentRow();
  bool rowMoved = false;
  if (offset != currentOffset && RowDelta(topRow + offset) != 0) {
    if (GoToRow(topRow + offset, false) == 0)
      return;
    rowMoved = true;
  } else if (column != currentColumn) {
    if (!CommitCell())
      return;
  }
  TGEdit *editor = ColumnEditor();
  if (column >= 1 && column <= columnCount && editor) {
    const int state = GetCellState(CurrentRow(), column);
    if (state != kCellReadOnly && state != kCellAbsent) {
      if (frame && frame->Exists())
        frame->SetFocus();
      if (rowMoved || column != currentColumn) {
        SelectColumn(column);
        if (editor->Exists())
          editor->SetFocus();
      } else if (editor->Exists()) {
        editor->SetFocus();
        // A click in the cell that is already current goes on to the editor, converted to the
        // editor's own coordinates. The flag is cleared afterwards in case no click came back to
        // clear it.
        if (forward) {
          const Point at = editor->ScreenToClient(ClientToScreen(point));
          forwarded = true;
          editor->SendMessage(WM_LBUTTONDOWN, keys, MakeLParam(at.x, at.y));
          forwarded = false;
          Window *top = GetTopLevel();
          if (top && top->Exists())
            top->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
      }
    } else if (rowMoved && currentColumn > 0) {
      // The clicked cell of the new row cannot be edited, so another column is tried; if that
      // fails, the cursor returns to the row it came from.
      inRowChange = true;
      const bool ok = EnsureEditableColumn();
      inRowChange = false;
      if (!ok)
        GoToRow(oldRow, true);
    }
  }
  if (noEditor && markMode != 3 && markMode != 0)
    ToggleMark(CurrentRow());
}

bool TGrid::OnMouseWheel(const Message &m) {
  const unsigned keys = KeyFlagsOf(m.wParam);
  if (keys & MK_CONTROL) {
    if (Window *parent = GetParent())
      parent->PostMessage(m.msg, m.wParam, m.lParam);
    return true;
  }
  if (IsKeyDown(VK_MENU)) {
    // The client's timer later takes the menu bar's Alt state back.
    PostMessage(WM_MOUSEHWHEEL, m.wParam, m.lParam);
    SendToMainWindow(this, WM_CLIENT_TIMER, 100, 0, kPostOnly | kToClient);
    return true;
  }
  if (!vBar)
    return false;
  // Just the sign of the delta counts: one message is one line or, with Shift, one page, however
  // far the wheel turned.
  const int delta = WheelDeltaOf(m.wParam);
  const bool page = (keys & MK_SHIFT) != 0;
  vBar->Scroll(delta <= 0 ? (page ? SB_PAGEDOWN : SB_LINEDOWN) : (page ? SB_PAGEUP : SB_LINEUP), 0);
  return true;
}

bool TGrid::OnMouseHWheel(const Message &m) {
  if (!hBar)
    return false;
  const int delta = WheelDeltaOf(m.wParam);
  const bool page = (KeyFlagsOf(m.wParam) & MK_SHIFT) != 0;
  // On Windows the vertical codes have the values of their sideways partners, so SB_LINEDOWN
  // scrolls to the right.
  hBar->Scroll(delta <= 0 ? (page ? SB_PAGEDOWN : SB_LINEDOWN) : (page ? SB_PAGEUP : SB_LINEUP), 0);
  return true;
}

// ---- block paste ----

bool TGrid::PasteBlock() {
  // True means the paste is settled, whether done, cancelled or failed; false tells the caller
  // that the text was not taken as a block.
  std::string all;
  if (const char *error = GetClipboardText(this, all)) {
    ErrorBox(this, error);
    return true;
  }
  if (all.empty())
    return true;
  std::size_t sep = all.find('\t');
  // LF is looked for before CR: in "12\r\n" nothing follows the LF, so the text counts as one
  // field. Seen from the CR, the LF would look like more content.
  if (sep == std::string::npos)
    sep = all.find('\n');
  if (sep == std::string::npos)
    sep = all.find('\r');
  if (sep == std::string::npos || all.find_first_not_of(' ', sep + 1) == std::string::npos)
    return false;
  const int answer =
      MsgBoxCentered(this, kPasteQuestion, kPasteCaption, MB_ICONWARNING | MB_YESNOCANCEL);
  if (answer == IDCANCEL)
    return true;
  if (answer != IDYES)
    return false;

  TGEdit *editor = ColumnEditor();
  // Every field goes through the editor, but neither the editor's window nor the grid's
  // windows follow each field and row: they are brought up to date once at the end.
  struct PasteScope {
    TGrid &grid;
    TGEdit *editor;
    // The scope ends on every way out of the loop below, so neither the hold on the editor nor the
    // inPaste flag can outlast the paste.
    PasteScope(TGrid &g, TGEdit *e) : grid(g), editor(e) {
      grid.inPaste = true;
      if (editor)
        editor->HoldText(true);
    }
    ~PasteScope() {
      grid.inPaste = false;
      grid.pasteFieldValidated = false;
      if (editor)
        editor->HoldText(false);
      grid.PasteEnded();
    }
  } scope(*this, editor);
  const int startColumn = currentColumn;
  bool dropping = false;     // the rest of this line is dropped
  bool insertFailed = false; // one failed column insertion per paste
  std::size_t pos = 0;
  const std::size_t n = all.size();
  while (pos <= n) {
    // One field: up to the next separator.
    while (pos < n && all[pos] == ' ')
      ++pos;
    std::size_t end = pos;
    while (end < n && !IsSeparator(all[end]))
      ++end;
    // An empty field enters nothing: in "1\t\t3" no text is set for the middle cell, but the
    // cursor still moves past it.
    if (end > pos && !dropping && currentColumn > 0 && editor) {
      const std::string field = all.substr(pos, end - pos);
      editor->SetLoadedText(field.c_str());
      editor->SetModified(true);
      pasteFieldValidated = false;
    }
    // The end of the text and a single separator as its last character both end the paste here: in
    // "1\t2\n" the field 2 is the last.
    if (end >= n || end + 1 >= n)
      break; // the last field stays in the editor as a modified edit
    if (!ValidateEdit())
      break;
    pasteFieldValidated = true;
    const char separator = all[end];
    pos = end + 1;
    if (separator == '\t') {
      if (dropping)
        continue;
      const int before = currentColumn;
      NextColumn();
      if (currentColumn != before)
        continue;
      CommitCell();
      if (!insertFailed && InsertCols(currentColumn + 1, 1, true, QuietNan())) {
        NextColumn();
        continue;
      }
      // Later lines do not try again: from here on, fields beyond the right edge are dropped line
      // by line.
      insertFailed = true;
      dropping = true;
      continue;
    }
    // A line end; CR LF and LF CR count once.
    if (pos < n && IsSeparator(all[pos]) && all[pos] != '\t' && all[pos] != separator)
      ++pos;
    if (pos >= n)
      break; // the text's last line end: no row after it
    dropping = false;
    const int lastRow = CurrentRow(), lastColumn = currentColumn;
    // Set before the row change, so that the new row is entered in the block's first column. The
    // old column is kept for the case that no row can be had.
    currentColumn = startColumn;
    const int next = lastRow + 1;
    // An open grid may grow by itself; otherwise the row is inserted.
    bool moved = GoToRow(next, false) != 0;
    // A row is inserted just at the end of the grid; a refused move to a row that exists ends the
    // paste.
    if (!moved && next >= rowCount) {
      if (!CommitCell())
        break;
      if (InsertRows(next, 1, true, QuietNan())) {
        moved = GoToRow(next, false) != 0;
      }
    }
    if (!moved) {
      currentColumn = lastColumn;
      SelectColumn(lastColumn);
      break;
    }
    SelectColumn(startColumn);
  }
  return true;
}

void TGrid::PasteEnded() {
  InvalidateAll();
  if (vBar)
    vBar->SetPosition(CurrentRow());
  if (!editorHolder || currentColumn < 1 || notPainted)
    return;
  // Left edge of the editor's column: column 3, width 50 and scroll position 30 give 2 * 50 - 30 +
  // 1 = 71.
  editorLeft = (editorHolder->column - 1) * columnWidth - scrollX + 1;
  editorHolder->Hide();
  editorHolder->Place(false);
}
