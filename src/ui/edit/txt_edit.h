#pragma once
// TxtEdit: an edit of a dialog template bound to a text of the program, either a character
// buffer of a fixed size or a growable counted string (NewStr). It shows the text when the
// dialog sets it up, writes it back only on Store, and after every typed character that changed
// the text tells its parent: WM_COMMAND with (HEN_TEXTCHANGED << 16) | id and its handle.
// No check, stepping or value notice of its own.

#include "ui/edit/hedit.h"

class NewStr;

class TxtEdit : public HEdit {
public:
  // Bound to the counted string; it grows on Store; no text limit of its own.
  TxtEdit(platform::Window *parent, int id, NewStr *text);
  // Not bound; the text limit (characters that can be typed, plus one) is size.
  TxtEdit(platform::Window *parent, int id, int size);
  // Bound to buffer of size bytes (terminator included).
  TxtEdit(platform::Window *parent, int id, char *buffer, int size);

  // Binds buffer and shows it (the modified flag is cleared).
  void Bind(char *buffer, int size);
  // Shows the bound text again.
  void Refresh();
  // The window text into the bound text: a counted string grows to hold all of it; a buffer
  // takes at most size - 1 bytes (cut at a character boundary) and the terminator.
  void Store();
  // The bound buffer's size; -1 for a counted string.
  int GetSize() const { return size_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  const char *BoundText() const;

  char *buffer_ = nullptr;
  NewStr *string_ = nullptr;
  int size_ = 0;
};
