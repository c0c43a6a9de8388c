#pragma once
// HEdit: the base of the program's validated edit fields (typed number edits, the text edit).
// It wraps an EDIT control of a dialog template, named by its control id, and adds the four
// operations every member uses: replacing the whole text, showing a message owned by the field,
// the standard input-error box, and marking the text as pending input.
//
// The flags, message numbers and notification codes of the validated edits live here too, so
// that dialogs can name them without the typed members.

#include "platform/controls/edit.h"

#include <cstdint>
#include <string>

// Flags of a typed edit (ValueEdit::flags); the dialogs set and clear them directly.
inline constexpr uint16_t EF_NOTIFYSTEP = 0x0001;    // change notice after a step (reason 1)
inline constexpr uint16_t EF_NOTIFYCOMMIT = 0x0002;  // notice after a commit on leaving (2)
inline constexpr uint16_t EF_CHECKLEAVE = 0x0004;    // check the input when the field is left
inline constexpr uint16_t EF_STORE = 0x0008;         // write the bound variable on leave / step
inline constexpr uint16_t EF_BLANK = 0x0020;         // field empty until focus or scroll
inline constexpr uint16_t EF_NAN = 0x0040;           // double fields: NaN allowed, empty = NaN
inline constexpr uint16_t EF_CMDNOTIFY = 0x0080;     // notice as a command with id 317
inline constexpr uint16_t EF_SIBLINGNOTIFY = 0x0100; // notice to the control with id - 1
inline constexpr uint16_t EF_REASONMASK = 0x0600;    // reason of the last notice (bits 9-10)
inline constexpr int EF_REASONSHIFT = 9;

// The change notice of a typed edit: a control notification code (WM_COMMAND, high word), the
// command id with EF_CMDNOTIFY, or the message sent to the sibling with EF_SIBLINGNOTIFY.
inline constexpr int HEN_CHANGED = 317;
// The remote key: wParam a virtual-key code, lParam 0.
inline constexpr std::uint32_t HEM_KEY = 318;
// Notification code of a text edit after a keystroke that changed its text: the parent gets
// WM_COMMAND with wParam (HEN_TEXTCHANGED << 16) | id.
inline constexpr int HEN_TEXTCHANGED = 318;

// Caption of every input-error box.
inline constexpr const char *kInputErrorCaption = "Eingabefehler";

class HEdit : public platform::Edit {
public:
  HEdit(platform::Window *parent, int id) : platform::Edit(parent, id) {}

  // Selects the whole text, replaces it with text when one is given (null: keeps it) and
  // clears the modified flag. 0 without a window, else 1.
  int ReplaceText(const char *text);
  // A box owned by the field with text (none when text is null), caption and the stop icon;
  // then the parent comes to the top and the focus goes into the field.
  void ShowMessage(const char *text, const char *caption = kInputErrorCaption);
  // The input-error box: "Ungültige Eingabe   »»»»»   " with the field's text, then by kind:
  // 1 the largest allowed value, 2 the smallest, 3 the excluded range (text "max bis min"),
  // 0 nothing, a negative kind text alone. Then as ShowMessage.
  void ShowInputError(int kind, const char *text);
  // The message ShowInputError shows (at most 199 bytes, cut at a character boundary).
  std::string InputErrorText(int kind, const char *text) const;
  void MarkModified() { SetModified(true); }

protected:
  // Line 0 of the field as a buffer of room characters reads it: at most room - 1 characters
  // (cut at a character boundary). False when the line did not fit.
  bool ReadLine(std::string &text, int room) const;
};

// The first chars characters of text (UTF-8; a broken sequence counts byte by byte).
std::string Utf8Prefix(const std::string &text, std::size_t chars, bool *cut = nullptr);
