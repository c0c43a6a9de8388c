#pragma once
// Rich-edit control: a multi-line edit whose characters carry a format (face, height, bold,
// italic, underline, strike-out, text and background colour) and whose paragraphs carry an
// alignment and bullets. Text goes in and out as plain text or RTF, the whole text or the
// selection. It keeps an undo history, searches, tracks a modified flag (set by every change of
// text or format the user or the program makes after the last SetModified(false) or whole-text
// load) and sends EN_CHANGE to its parent after every change. For printing it lays a range of
// the text out onto pages of a device context.
//
// Positions count UTF-16 units of the text with one unit between paragraphs, as the window
// system's control counts them. Texts are UTF-8.

#include "platform/controls/control.h"
#include "platform/dc.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// Character format; mask says which fields count (CFM_...), effects holds CFE_... bits.
struct CharFormat {
  std::uint32_t mask = 0;
  std::uint32_t effects = 0;
  int height = 0; // twips
  Colour textColour = 0;
  Colour backColour = 0;
  std::string face;
};

// Paragraph format; mask says which fields count (PFM_...).
struct ParaFormat {
  std::uint32_t mask = 0;
  int numbering = 0; // 0 or PFN_BULLET
  int alignment = PFA_LEFT;
  int numberingTab = 0; // twips between bullet and text
};

// One page to lay out: the text from first to last (-1: the end) into page (twips of the
// device), drawn into dc when render is set, else only measured.
struct FormatRange {
  DeviceContext *dc = nullptr;
  Rect page;
  int first = 0;
  int last = -1;
};

class RichEdit : public Control {
public:
  RichEdit(Window *parent, int id);
  RichEdit(Window *parent, int id, std::string_view text, const Rect &rect, std::uint32_t style);

  // Whole text (SF_TEXT or SF_RTF), or with SFF_SELECTION the selection, replaced by data.
  // Loading the whole text clears the undo history and the modified flag; loading into the
  // selection is undoable and sets the flag. False (and nothing changed) when data is not RTF
  // in RTF format.
  bool StreamIn(std::string_view data, unsigned format);
  // Whole text or (SFF_SELECTION) the selection as plain text (lines end in "\r\n") or RTF.
  std::string StreamOut(unsigned format) const;

  // TM_PLAINTEXT or TM_RICHTEXT; only while the control is empty. In plain-text mode character
  // and paragraph formats apply to the whole text.
  bool SetTextMode(unsigned mode);
  unsigned GetTextMode() const { return mode_; }

  bool CanUndo() const;
  bool CanRedo() const;
  bool Undo();
  bool Redo();
  void EmptyUndoBuffer();

  bool IsModified() const;
  void SetModified(bool modified);
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const;
  void LimitText(int chars);
  int GetLimitText() const { return limit_; }
  // Number of positions (see above) in the text.
  int GetTextLength() const;

  // Selection; end -1 = to the end. GetSelection answers (start, end).
  void SetSelection(int start, int end);
  std::pair<int, int> GetSelection() const;
  std::string GetSelectedText() const;
  // Replaces the selection with text in the format at the selection; sets the modified flag.
  void ReplaceSel(std::string_view text, bool undoable = true);

  // The next occurrence of what from start: forward up to the end with FR_DOWN, else backward
  // from start; FR_MATCHCASE, FR_WHOLEWORD. (start, end) of the match or nullopt.
  std::optional<std::pair<int, int>> FindText(std::string_view what, int start,
                                              unsigned flags) const;
  // Replaces every occurrence of what (undoable as one step); returns how many.
  int ReplaceAll(std::string_view what, std::string_view with, unsigned flags);

  // SCF_SELECTION: the format all selected characters share (mask: the fields they agree in;
  // an empty selection answers the format typing would use); SCF_DEFAULT: the default format.
  CharFormat GetCharFormat(unsigned which = SCF_SELECTION) const;
  // Applies the masked fields to the selection (SCF_SELECTION), everything (SCF_ALL) or the
  // default format for new text (SCF_DEFAULT).
  bool SetCharFormat(const CharFormat &format, unsigned which = SCF_SELECTION);
  // The format of the paragraph holding the selection's start (mask: fields shared by all
  // selected paragraphs).
  ParaFormat GetParaFormat() const;
  bool SetParaFormat(const ParaFormat &format);

  // Lays out range.first.. onto range.page; answers the position of the first character that
  // did not fit (the text length when all did). A page too small for one line takes one line.
  int FormatRange(const FormatRange &range, bool render);

  std::optional<LResult> Respond(const Message &m) override;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;
  int SetFocusCode() const override { return EN_SETFOCUS; }
  int KillFocusCode() const override { return EN_KILLFOCUS; }

private:
  friend class RichEditPeer;
  int limit_ = 0x7FFFFFFE;
  unsigned mode_ = TM_RICHTEXT;
};

} // namespace platform
