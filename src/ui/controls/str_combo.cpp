/*
 * Fills combo boxes from a string array and, in VComboBox, lays a caller's text over the list.
 * Set-up fills the list first and shows the bound text afterwards; edits reach the buffer only
 * through Store.
 */
#include "ui/controls/str_combo.h"

#include "base/text/text_routines.h"
#include "platform/prompter.h"

using namespace platform;

StrComboBox::StrComboBox(Window *parent, int controlId, const char *const *strings)
    : ComboBox(parent, controlId), strings_(strings) {}

void StrComboBox::SetStrings(const char *const *strings) {
  // Clearing first lets set-up run again without doubling the entries. A null array leaves the
  // list empty.
  ClearList();
  strings_ = strings;
  for (const char *const *s = strings; s && *s; ++s)
    AddString(*s);
  SetSelIndex(0);
}

void StrComboBox::SetupWindow() {
  ComboBox::SetupWindow();
  SetStrings(strings_);
}

VComboBox::VComboBox(Window *parent, int controlId, const char *const *strings)
    : StrComboBox(parent, controlId, strings) {}

VComboBox::VComboBox(Window *parent, int controlId, const char *const *strings, char *textBuffer,
                     int bufferSize)
    : StrComboBox(parent, controlId, strings) {
  Bind(textBuffer, bufferSize);
}

void VComboBox::Bind(char *textBuffer, int bufferSize) {
  text_ = textBuffer;
  size_ = bufferSize;
  // A limit of 0 would mean "no limit": a one-byte buffer still holds only the terminator.
  LimitText(bufferSize > 1 ? bufferSize - 1 : 1);
  ShowText();
}

void VComboBox::ShowText() {
  if (!text_ || size_ <= 0)
    return;
  // A text found in the list is shown by selecting its item; any other text goes into the edit
  // field, fully selected so that typing replaces it.
  const int at = FindString(-1, text_, true);
  if (at >= 0) {
    SetSelIndex(at);
    return;
  }
  SetText(text_);
  SetEditSel(0, -1);
}

void VComboBox::SetupWindow() {
  StrComboBox::SetupWindow();
  // Must follow the base set-up, which selects position 0 and would otherwise hide the bound text.
  ShowText();
}

void VComboBox::Store() {
  if (text_ && size_ > 0)
    StrCopyN(text_, GetText().c_str(), size_);
}

void VComboBox::ShowError(const char *text, const char *caption) {
  if (text)
    GetPrompter().MessageBox(GetParent(), text, caption ? caption : "Eingabefehler", MB_ICONERROR);
  // Runs for a null text too, so a caller can use it just to bring the user back to the field.
  if (Window *parent = GetParent())
    parent->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetFocus();
}
