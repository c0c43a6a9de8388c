#pragma once
// Dialogs that ask for one value: an int (with or without a scroll bar), a double, one or two
// texts. The template comes from the table of input_info.h by the kind of value and what the
// caller passes for help; the bound variables change only when OK's check succeeds, except that
// the extra button 1281 of a number dialog leaves ExtraButtonMarker(minimum) in the variable and
// closes with IDCANCEL.
//
//   int32_t n = 3;
//   InputInfo info;
//   info.InitHelpText("Achse laden", "In welche Gruppe?", "&Neue Gruppe", nullptr,
//   kInputScrollBar); if (IntInputDialog(window, info, n, 1, 4).RunModal() == IDOK) ...
//
// AskItemNumber asks a 1-based item number and answers it 0-based.

#include "ui/dialog/hdialog.h"
#include "ui/dialog/input_info.h"

#include <cstdint>

class DblEdit;
class IntEdit;
class NewStr;
class TxtEdit;

class xxxInputDialog : public HDialog {
public:
  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  // The extra button closed the dialog.
  bool ExtraPressed() const { return extraPressed_; }

protected:
  xxxInputDialog(platform::Window *parent, InputVariant variant, InputInfo &info);
  // Without an InputInfo: help value > 0 help id, < 0 -template id, 0 none; or a help text.
  xxxInputDialog(platform::Window *parent, InputVariant variant, const char *caption,
                 const char *prompt, int helpValue, const char *helpText);

  // Caption, prompt, extra button text and check box.
  void SetupWindow() override;
  // The check box's state into flag bit 0 (only with an extra text).
  void StoreCheck();
  // What the extra button leaves in the variable.
  virtual void MarkExtra() {}

  InputInfo *info_ = nullptr;
  const char *caption_ = nullptr;
  const char *prompt_ = nullptr;
  const char *extraButton_ = nullptr;
  platform::Window *valueControl_ = nullptr;

private:
  void OnExtraButton();
  bool extraPressed_ = false;
};

class IntInputDialog : public xxxInputDialog {
public:
  // With kInputScrollBar an edit with a scroll bar (1277, 1278), else a plain edit (1276).
  IntInputDialog(platform::Window *parent, InputInfo &info, int32_t &value, int32_t min,
                 int32_t max);
  IntInputDialog(platform::Window *parent, const char *caption, const char *prompt, int32_t &value,
                 int32_t min, int32_t max, int helpValue = 0);

protected:
  IntInputDialog(platform::Window *parent, const char *caption, const char *prompt, int32_t &value,
                 int32_t min, int32_t max, int helpValue, bool scroll);
  void SetupWindow() override;
  bool CanClose() override;
  void MarkExtra() override;

private:
  void CreateEdit(bool scroll);
  int32_t &value_;
  int32_t min_, max_;
  IntEdit *edit_ = nullptr;
  bool scroll_ = false;
};

class IntScrollDialog : public IntInputDialog {
public:
  IntScrollDialog(platform::Window *parent, const char *caption, const char *prompt, int32_t &value,
                  int32_t min, int32_t max, int helpValue = 0)
      : IntInputDialog(parent, caption, prompt, value, min, max, helpValue, true) {}
};

class DblInputDialog : public xxxInputDialog {
public:
  DblInputDialog(platform::Window *parent, InputInfo &info, double &value, double min, double max);
  DblInputDialog(platform::Window *parent, const char *caption, const char *prompt, double &value,
                 double min, double max, int helpValue = 0);

  // NaN (and an empty field) allowed.
  DblInputDialog &AllowNaN();
  // Display precision: significant digits minus one.
  DblInputDialog &SetPrecision(int digitsMinusOne);

protected:
  void SetupWindow() override;
  bool CanClose() override;
  void MarkExtra() override;

private:
  void CreateEdit(bool scroll);
  double &value_;
  double min_, max_;
  DblEdit *edit_ = nullptr;
  bool scroll_ = false;
};

class TxtInputDialog : public xxxInputDialog {
public:
  // Two texts, the second under info.secondLabel.
  TxtInputDialog(platform::Window *parent, InputInfo &info, NewStr &first, NewStr &second);
  // One text, with the info's help, extra button (which leaves the text alone) or check box.
  TxtInputDialog(platform::Window *parent, InputInfo &info, NewStr &text);
  // One text.
  TxtInputDialog(platform::Window *parent, const char *caption, const char *prompt, NewStr &text,
                 const char *helpText);
  TxtInputDialog(platform::Window *parent, const char *caption, const char *prompt, NewStr &text,
                 int helpValue = 0);

protected:
  void SetupWindow() override;
  bool CanClose() override;

private:
  TxtEdit *first_ = nullptr;
  TxtEdit *second_ = nullptr;
};

// A number from 1 to count, preset + 1 at first (at most count); the answer from 0, -1 for
// Cancel, -2 for the extra button. With fewer than two items nothing is asked.
int AskItemNumber(platform::Window *parent, int preset, int count, const char *prompt,
                  const char *caption, const char *extraButton = nullptr);
int AskItemNumberInfo(platform::Window *parent, int preset, int count, InputInfo &info);
