#pragma once
// Edit control: single line (QLineEdit) or, with ES_MULTILINE, several lines. Sends EN_CHANGE
// after every change of its text (also by the program, as the window system does),
// EN_SETFOCUS / EN_KILLFOCUS, EN_MAXTEXT when typing hits the limit.
//
// Keys reach the control's own response table first (WM_KEYDOWN, WM_CHAR, WM_KEYUP); a table
// that takes a key swallows it, otherwise the edit handles it. A character filter may refuse
// typed characters; ES_NUMBER refuses all but digits; ES_UPPERCASE and ES_LOWERCASE convert
// typed letters. The modified flag is set by typing and by ReplaceSel, cleared by SetText.
//
// The edit's own table types what reaches it: WM_CHAR with a printable character ('\b'
// deletes backward, typed keys send it for Backspace; '\r' starts a new line in a multi-line
// edit with ES_WANTRETURN) types it as the window system's edit does, whether it came from the
// keyboard or was sent by the program; a table before it that takes WM_CHAR swallows the character.
// WM_KEYDOWN / WM_KEYUP that the program sends (SendMessage) act on the field as the typed key
// would (VK_LEFT moves the caret, VK_DELETE deletes, with Shift held the selection grows); they
// type no character.
//
// Before a single-line edit paints, its parent gets WM_CTLCOLOREDIT (wParam the DeviceContext*
// of the question, lParam the edit's handle); the text colour the parent sets in that context
// is the colour of the edit's text (a disabled edit keeps its gray). A parent that answers
// nonzero also gives the background: the background colour it set in the context.
//
// Pasting (Ctrl+V, Shift+Insert, Paste) is WM_PASTE to the edit's tables first; the edit's own
// pastes the clipboard's text. An edit whose WM_GETDLGCODE answer has DLGC_WANTALLKEYS keeps
// Tab, Enter and Escape from its dialog. EM_GETRECT (lParam a Rect*) gives the formatting
// rectangle: where the text stands inside the client area; EM_SETRECT (lParam a const Rect*)
// moves its left and right edges (single-line edits).
//
// A single-line edit with WS_VSCROLL shows a small scroll bar of its own (at the left with
// WS_EX_LEFTSCROLLBAR) whose arrows send WM_VSCROLL (SB_LINEUP / SB_LINEDOWN, lParam 0) to the
// edit itself. With SetFlat the frame follows WS_BORDER. UpdateStyle applies a changed style
// (WS_VSCROLL, WS_BORDER of a flat edit) to an edit that exists.

#include "platform/controls/control.h"

#include <functional>
#include <utility>

namespace platform {

class Edit : public Control {
public:
  Edit(Window *parent, int id);
  Edit(Window *parent, int id, std::string_view text, const Rect &rect, std::uint32_t style);

  bool IsMultiLine() const { return (GetStyle() & ES_MULTILINE) != 0; }
  // Maximum number of characters; 0 = the largest.
  void LimitText(int chars);
  int GetLimitText() const { return limit_; }
  bool IsModified() const;
  void SetModified(bool modified);
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const;
  // Selection in characters; end -1 = to the end. GetSelection answers (start, end).
  void SetSelection(int start, int end);
  std::pair<int, int> GetSelection() const;
  // Replaces the selection (not undoable) and sets the modified flag.
  void ReplaceSel(std::string_view text);
  // Removes the characters from start up to end (excluded) without selecting them: the caret
  // and the selection stay with the text that remains, and a multi-line control does not lay
  // out the text it drops. Sets the modified flag as ReplaceSel does.
  void RemoveText(int start, int end);
  // The edit menu's operations, as a person's keys do them (undoable, within the limit; the
  // clipboard's text).
  bool CanUndo() const;
  void Undo();
  void Redo();
  void Cut();
  void Copy();
  void Paste();
  void DeleteSelection();
  // The text's length in characters (UTF-16 units; a line break of a multi-line edit is one).
  int GetTextLength() const;
  int GetLineCount() const;
  std::string GetLine(int line) const;
  // Caret to the end of the text, scrolled into view.
  void ScrollCaretToEnd();
  // Typed characters for which filter answers false are dropped.
  void SetCharFilter(std::function<bool(char32_t)> filter) { filter_ = std::move(filter); }
  bool AcceptsChar(char32_t ch) const { return !filter_ || filter_(ch); }

  // Flat: without WS_BORDER the edit shows no frame (set before creation).
  void SetFlat(bool flat) { flat_ = flat; }
  bool IsFlat() const { return flat_; }
  void UpdateStyle();

  std::optional<LResult> Respond(const Message &m) override;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;
  int SetFocusCode() const override { return EN_SETFOCUS; }
  int KillFocusCode() const override { return EN_KILLFOCUS; }

private:
  friend class EditPeer;
  int limit_ = 30000;
  bool modified_ = false;
  bool flat_ = false;
  std::function<bool(char32_t)> filter_;
};

} // namespace platform
