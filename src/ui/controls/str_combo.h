#pragma once
// Combo boxes filled from a null-terminated array of strings (not owned; it must outlive the
// control). VComboBox binds the edit field to a caller's text buffer: an editable value with
// suggestions, written back only by Store.

#include "platform/controls/combo_box.h"

class StrComboBox : public platform::ComboBox {
public:
  StrComboBox(platform::Window *parent, int controlId, const char *const *strings);

  // The list cleared, the strings appended in array order, position 0 selected.
  void SetStrings(const char *const *strings);
  const char *const *GetStrings() const { return strings_; }

protected:
  // The platform's set-up, then SetStrings with the strings given.
  void SetupWindow() override;

private:
  const char *const *strings_;
};

class VComboBox : public StrComboBox {
public:
  VComboBox(platform::Window *parent, int controlId, const char *const *strings);
  VComboBox(platform::Window *parent, int controlId, const char *const *strings, char *textBuffer,
            int bufferSize);

  // Binds the buffer of bufferSize bytes (the field then takes at most bufferSize - 1
  // characters) and shows its text: the list item with that text is selected, else the text is
  // put into the field and selected.
  void Bind(char *textBuffer, int bufferSize);
  // The field's text into the buffer: at most bufferSize - 1 bytes, cut at a character
  // boundary, and the terminating zero.
  void Store();
  // A box with text (nothing for a null text) and caption (null: "Eingabefehler"), then the
  // parent to the top and the focus to the field.
  void ShowError(const char *text, const char *caption = nullptr);

protected:
  void SetupWindow() override;

private:
  void ShowText();

  char *text_ = nullptr;
  int size_ = 0;
};
