/*
 * Shows the error box of the validated edits and replaces or reads their text. ShowInputError has
 * InputErrorText compose a message around the field's first line and hands it to ShowMessage,
 * which puts the focus back into the field. What is read or quoted from the field is counted in
 * UTF-8 characters, the composed message in bytes.
 */
#include "ui/edit/hedit.h"

#include "base/text/text_encoding.h"
#include "platform/prompter.h"

#include <algorithm>

using namespace platform;

namespace {

// The composition buffer of the input-error box, terminator included.
constexpr std::size_t kErrorRoom = 200;
// Characters of the field shown between the arrows.
constexpr std::size_t kShownInputChars = 19;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Appends what fits of piece to out without passing room - 1 bytes; cuts at a character
// boundary.
void AppendBounded(std::string &out, const std::string &piece, std::size_t room) {
  // room counts the terminator, so with 200 a text of 199 bytes is full. Returning here also keeps
  // the unsigned room - 1 - out.size() below from wrapping around.
  if (out.size() + 1 >= room)
    return;
  out.append(piece, 0, Utf8FitLength(piece, room - 1 - out.size()));
}

} // namespace

std::string Utf8Prefix(const std::string &text, std::size_t chars, bool *cut) {
  // A character is a byte with the continuation bytes after it.
  std::size_t i = 0;
  // With chars 2, "aäb" gives the three bytes of "aä" and sets cut.
  for (std::size_t count = 0; i < text.size() && count < chars; ++count) {
    ++i;
    while (i < text.size() && IsContinuation(text[i]))
      ++i;
  }
  if (cut)
    *cut = i < text.size();
  return text.substr(0, i);
}

int HEdit::ReplaceText(const char *text) {
  if (!GetPeer())
    return 0;
  SetSelection(0, -1);
  if (text)
    ReplaceSel(text);
  // Cleared last, so that text put in by the program does not count as pending input.
  SetModified(false);
  return 1;
}

void HEdit::ShowMessage(const char *text, const char *caption) {
  if (text)
    GetPrompter().MessageBox(this, text, caption ? caption : kInputErrorCaption,
                             MB_OK | MB_ICONSTOP);
  if (Window *parent = GetParent(); parent && parent->Exists())
    parent->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // A modal box dispatches messages while it is open, so the window is tested again before it gets
  // the focus.
  if (Exists())
    SetFocus();
}

std::string HEdit::InputErrorText(int kind, const char *text) const {
  const std::string given = text ? text : "";
  std::string out;
  AppendBounded(out, "Ungültige Eingabe   »»»»»   ", kErrorRoom);
  AppendBounded(out, Utf8Prefix(GetLine(0), kShownInputChars), kErrorRoom);
  AppendBounded(out, "   «««««\n\n", kErrorRoom);
  switch (kind) {
  case 0:
    break;
  case 1:
    AppendBounded(out, "(Größter erlaubter Wert ist " + given + ")", kErrorRoom);
    break;
  case 2:
    AppendBounded(out, "(Kleinster erlaubter Wert ist " + given + ")", kErrorRoom);
    break;
  case 3:
    AppendBounded(out, "(Nicht erlaubter Bereich ist " + given + ")", kErrorRoom);
    break;
  default:
    AppendBounded(out, kind < 0 ? given : given + ")", kErrorRoom);
    break;
  }
  return out;
}

void HEdit::ShowInputError(int kind, const char *text) {
  ShowMessage(InputErrorText(kind, text).c_str(), kInputErrorCaption);
}

bool HEdit::ReadLine(std::string &text, int room) const {
  bool cut = false;
  // A room of 0 or 1 leaves no character: text comes back empty, and the result is true only for
  // an empty line.
  text = Utf8Prefix(GetLine(0), room > 1 ? static_cast<std::size_t>(room - 1) : 0, &cut);
  return !cut;
}
