/*
 * Runs the edit window that a grid lays over its current cell, and the record that places it
 * there. Window messages enter through Respond, which calls the matching handler and passes the
 * message on to the base edit control unless the handler took it. Without a grid the handlers
 * decline, and the window acts as a plain edit control. Text, modified flag and selection go
 * through accessors that switch to fields of the object while the text is held. The grid reads and
 * loads cell data through Transfer.
 */
#include "datasets/grid/tg_edit.h"

#include "base/datafile/clipboard_file.h"
#include "base/text/new_str.h"
#include "datasets/grid/tgrid.h"
#include "platform/mouse.h"
#include "platform/prompter.h"

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

constexpr Colour kDisabledBack = 0xE8E8E8;

// Tab, Enter, Page Up, Page Down, End, Home, Up, Down, Insert and Delete go to the grid.
bool IsGridKey(int key) {
  switch (key) {
  case VK_TAB:
  case VK_RETURN:
  case VK_PRIOR:
  case VK_NEXT:
  case VK_END:
  case VK_HOME:
  case VK_UP:
  case VK_DOWN:
  case VK_INSERT:
  case VK_DELETE:
    return true;
  default:
    return false;
  }
}

std::string WithoutTrailingBlanks(const char *text) {
  std::string s = text ? text : "";
  // Only spaces count as blanks. "ab  " has its last other character at 1 and is cut to length 2;
  // null and all-blank texts become empty.
  const std::size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  return s;
}

} // namespace

TGEdit::TGEdit(Window *parent, int id, const char *text, int x, int y, int width, int height,
               int textLimit, bool multiLine)
    : Edit(parent, id, text ? text : "", Rect{x, y, x + width, y + height},
           WS_TABSTOP | ES_AUTOHSCROLL | (multiLine ? ES_MULTILINE : 0u)) {
  LimitText(textLimit);
  SetFlat(true);
  createdWidth = width;
  createdHeight = height;
  InitColors();
}

TGEdit::TGEdit(Window *parent, int resourceId, int textLimit) : Edit(parent, resourceId) {
  // The created size stays 0 x 0 here, which is the sign for SetupWindow to take it from the
  // window.
  LimitText(textLimit);
  SetFlat(true);
  InitColors();
}

TGEdit::~TGEdit() = default;

void TGEdit::InitColors() {
  // More than colours: the loaded text and the link to the grid go too, so a call after SetGrid
  // detaches the editor until SetGrid is called again.
  loadedText.reset();
  grid = nullptr;
  textColor = GetSysColor(COLOR_WINDOWTEXT);
  backColor = GetSysColor(COLOR_WINDOW);
  inMessage = false;
}

void TGEdit::SetCreatedSize(int width, int height) {
  createdWidth = width;
  createdHeight = height;
}

void TGEdit::HoldText(bool on) {
  // Holding does not nest: a second HoldText(true) changes nothing, and one HoldText(false) ends
  // it.
  if (on == held)
    return;
  if (on) {
    heldText = Edit::GetText();
    heldModified = Edit::IsModified();
    held = true;
    return;
  }
  held = false;
  Edit::SetText(heldText);
  Edit::SetSelection(0, -1);
  // Comes after SetText, which clears the window's flag.
  Edit::SetModified(heldModified);
}

std::string TGEdit::GetText() const { return held ? heldText : Edit::GetText(); }

void TGEdit::SetText(std::string_view text) {
  if (!held) {
    Edit::SetText(text);
    return;
  }
  // As the window's text: cut at the limit (in characters), and setting it clears the flag.
  std::size_t end = 0;
  // Each round takes one UTF-8 character: its first byte and the continuation bytes (10xxxxxx)
  // after it. With limit 2, "äbc" gives ä (2 bytes) and b, so end is 3. A limit of 0 or less cuts
  // nothing.
  for (int chars = 0; end < text.size() && (GetLimitText() <= 0 || chars < GetLimitText()); ++chars)
    do
      ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
  heldText.assign(text.substr(0, end));
  heldModified = false;
}

bool TGEdit::IsModified() const { return held ? heldModified : Edit::IsModified(); }

void TGEdit::SetModified(bool modified) {
  if (held)
    heldModified = modified;
  else
    Edit::SetModified(modified);
}

void TGEdit::SetSelection(int start, int end) {
  // The held text is given whole-selected when it is released.
  if (!held)
    Edit::SetSelection(start, end);
}

void TGEdit::SetupWindow() {
  // A template-bound editor learns its size from the template.
  if (createdWidth == 0 && createdHeight == 0) {
    const Rect r = GetWindowRect();
    createdWidth = r.Width();
    createdHeight = r.Height();
  }
  Edit::SetupWindow();
}

Colour TGEdit::CtlColor(DeviceContext &dc) {
  dc.SetTextColor(textColor);
  const Colour back = IsEnabled() ? backColor : kDisabledBack;
  dc.SetBkColor(back);
  return back;
}

void TGEdit::SetColors(Colour text, Colour back) {
  textColor = text;
  backColor = back;
}

bool TGEdit::Validate() { return true; }

void TGEdit::SelectAllUnmodified() {
  SetSelection(0, -1);
  SetModified(false);
}

bool TGEdit::StepValue(int, int) { return false; }

std::size_t TGEdit::Transfer(void *buffer, TransferDirection direction) {
  const std::size_t size = static_cast<std::size_t>(std::max(GetLimitText(), 0)) + 1;
  // A null buffer is a size query in both directions, so a Set from null leaves the editor's text
  // as it was.
  if (!buffer)
    return size;
  if (direction == TransferDirection::Get) {
    std::string text = GetText();
    // The limit counts characters but the buffer counts bytes, so text with multibyte characters
    // can exceed it. The cut keeps the terminating zero inside the buffer.
    if (text.size() >= size)
      text.resize(size - 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
  } else {
    SetText(static_cast<const char *>(buffer));
  }
  return size;
}

void TGEdit::SetLoadedText(const char *text) {
  loadedText = WithoutTrailingBlanks(text);
  SetText(*loadedText);
}

void TGEdit::ShowMessage(const char *text, const char *caption) {
  // The box shows the refused text: a held text goes to the window first.
  if (held) {
    // The text stays held afterwards; the window gets a copy.
    Edit::SetText(heldText);
    Edit::SetModified(heldModified);
  }
  // The box takes the focus: no validation may run on that.
  inMessage = true;
  try {
    GetPrompter().MessageBox(this, text ? text : "", caption ? caption : "",
                             MB_ICONEXCLAMATION | MB_TASKMODAL);
  } catch (...) {
    // Left set, the flag would make OnKillFocus and OnSetFocus ignore later focus changes.
    inMessage = false;
    throw;
  }
  inMessage = false;
}

// ---- drawing ----

void TGEdit::DrawCell(DeviceContext &dc, const Rect &cell, int column, const void *data,
                      int alignment) {
  const auto *text = static_cast<const char *>(data);
  // The row is found from the cell's top, so the rectangle must be in the grid's client
  // coordinates.
  const int row = grid ? grid->RowAtY(cell.top) : 0;
  const bool marked = grid && grid->IsMarked(row);
  Colour back, fore;
  if (marked) {
    back = grid->MarkBackColor();
    fore = grid->MarkTextColor();
  } else {
    // These are the defaults that GetCellColors may replace. A marked row does not ask it, so the
    // mark colours win over a cell's own.
    back = IsEnabled() ? backColor : kDisabledBack;
    fore = textColor;
    if (grid)
      grid->GetCellColors(row, column, back, fore);
  }
  dc.SetTextColor(fore);
  dc.SetBkColor(back);
  dc.FillRect(cell, Brush{BS_SOLID, back});
  if (!text || !*text)
    return;
  // The control's own formatting rectangle puts the drawn text where the editor would show it. An
  // empty one is replaced by margins of 2 pixels.
  Rect format{};
  SendMessage(EM_GETRECT, 0, reinterpret_cast<LParam>(&format));
  if (format.right <= format.left || format.bottom <= format.top)
    format = {2, 2, cell.Width() - 2, cell.Height() - 2};
  const int d = cell.Height() > format.bottom ? 1 : 0;
  // The left margin is used on both sides: a cell from 100 to 180 with margin 2 gives text from
  // 102 to 178, or to 176 when unmarked.
  Rect r{cell.left + format.left, cell.top + format.top + d, cell.right - format.left,
         cell.top + d + format.bottom};
  if (!marked)
    r.right -= 2;
  static constexpr unsigned kAlign[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  const unsigned align = kAlign[std::clamp(alignment, 0, 2)];
  // The cell is already filled, so the text is drawn without a background of its own.
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  dc.DrawText(text, r, align | DT_NOPREFIX);
  dc.SetBkMode(oldMode);
}

// ---- keys, focus, mouse, paste ----

bool TGEdit::OnKeyDown(int key, int repeat, unsigned) {
  if (!grid)
    return false;
  if (IsGridKey(key))
    return grid->HandleKey(key, repeat);
  // Escape in a changed text is kept from the grid, because OnChar then restores the loaded text.
  // In an unchanged one the grid gets the key, but false is still answered.
  if (key == VK_ESCAPE && !IsModified())
    grid->HandleKey(key, repeat);
  return false;
}

// The release of a key that went to the grid on its press is kept from the edit control as well.
bool TGEdit::OnKeyUp(int key, int, unsigned) { return grid && IsGridKey(key); }

bool TGEdit::OnChar(int ch, int, unsigned) {
  if (!grid)
    return false;
  // The grid acted on these two keys in OnKeyDown, so their characters are dropped.
  if (ch == '\t' || ch == '\r')
    return true;
  if (ch == 0x1B) {
    if (IsModified() && loadedText) {
      SetText(*loadedText);
      SetModified(false);
    }
    return true;
  }
  return false;
}

LResult TGEdit::OnGetDlgCode(LResult defaultCode) {
  // Asks the dialog manager to leave Tab, Enter, Escape and the arrows to this window; otherwise
  // they would not arrive as key messages.
  return grid ? (defaultCode | DLGC_WANTALLKEYS) : defaultCode;
}

void TGEdit::OnKillFocus() {
  if (grid && !inMessage)
    grid->EditorLostFocus(this);
}

void TGEdit::OnSetFocus() {
  if (grid && !inMessage)
    grid->EditorGotFocus(this);
}

void TGEdit::ForwardMouse(const Message &m) {
  if (!grid)
    return;
  // The point goes from this window's client area to the screen and from there to the grid's
  // client area.
  const Point p = grid->ScreenToClient(ClientToScreen(PointOfLParam(m.lParam)));
  grid->MouseEvent(KeyFlagsOf(m.wParam), p, m.msg, false);
}

bool TGEdit::OnPaste() {
  if (!grid)
    return false;
  // The grid has first choice, for a paste that spans cells. If it declines, the clipboard text
  // replaces the selection here. True is answered even when the clipboard gave no text, so no
  // default paste follows.
  if (grid->PasteBlock())
    return true;
  NewStr text;
  if (!GetClipboardText(this, text) && text.text && text.Length() > 0)
    ReplaceSel(std::string(text.text, std::strlen(text.text)));
  return true;
}

std::optional<LResult> TGEdit::Respond(const Message &m) {
  switch (m.msg) {
  case WM_KEYDOWN: {
    const int key = static_cast<int>(m.wParam);
    // Escape with an unmodified text also closes the dialog; keep that out of the edit.
    if (OnKeyDown(key, static_cast<int>(LowWord(static_cast<WParam>(m.lParam))),
                  static_cast<unsigned>(m.lParam)))
      return 0;
    break;
  }
  case WM_KEYUP:
    if (OnKeyUp(static_cast<int>(m.wParam), 1, static_cast<unsigned>(m.lParam)))
      return 0;
    break;
  case WM_CHAR:
    if (OnChar(static_cast<int>(m.wParam), 1, static_cast<unsigned>(m.lParam)))
      return 0;
    break;
  case WM_GETDLGCODE:
    // The base control is asked first, because OnGetDlgCode adds to its answer.
    return OnGetDlgCode(Edit::Respond(m).value_or(0));
  case WM_KILLFOCUS:
    OnKillFocus();
    break;
  case WM_SETFOCUS:
    OnSetFocus();
    break;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONUP:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_RBUTTONDBLCLK:
    // The base control still gets the button message after the grid has handled it.
    ForwardMouse(m);
    break;
  case WM_PASTE:
    if (OnPaste())
      return 0;
    break;
  default:
    break;
  }
  return Edit::Respond(m);
}

// ---- the holder ----

int GridEditorHolder::EditorHeight() const { return editor ? editor->GetCreatedHeight() : 0; }
int GridEditorHolder::EditorWidth() const { return editor ? editor->GetCreatedWidth() : 0; }

void GridEditorHolder::Hide() {
  if (editor && editor->IsVisibleItself())
    editor->Show(SW_HIDE);
}

void GridEditorHolder::ApplyFont() {
  if (editor && editor->Exists() && grid && grid->GetFont())
    editor->SendMessage(WM_SETFONT, grid->GetFont()->GetHandle(), 1);
}

void GridEditorHolder::Place(bool resize) {
  if (!editor || !grid || grid->RowCount() == 0 || grid->RowHeight() <= 0 ||
      grid->ColumnWidth() <= 0)
    return;
  // A visible editor is left where it is unless a resize is asked for; moving it while shown
  // therefore needs resize true.
  if (!resize && editor->IsVisibleItself())
    return;
  const int y = grid->RowHeight() * grid->CurrentOffset();
  // First placed one pixel too narrow without redrawing, then at full width. For a column of 80
  // the widths are 78 and 79, so the second call changes the size even if the editor already had
  // it.
  if (resize)
    editor->SetWindowPos(HWND_TOP, grid->EditorLeft(), y, grid->ColumnWidth() - 2,
                         grid->RowHeight() - 1, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  editor->SetWindowPos(HWND_TOP, grid->EditorLeft(), y, grid->ColumnWidth() - 1,
                       grid->RowHeight() - 1, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}
