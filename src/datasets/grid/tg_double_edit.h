#pragma once
// TGDoubleEdit: the grid's in-cell editor for doubles. It shows its value with a number of
// digits, reads typed text through its grid (numbers or expressions, with the comma rule),
// checks a range, and steps the value by factors of 1.01 from Ctrl with '+'/'-', its own scroll
// bar and the grid's step request.
//
// Digits here are in the editor's convention (n >= 0 fixed decimals, n < 0 significant digits);
// the user's convention is the opposite sign (tg_double_edit_text.h).

#include "datasets/grid/tg_double_edit_text.h"
#include "datasets/grid/tg_edit.h"

#include <string>

class TGDoubleEdit : public TGEdit {
public:
  // A child window of the given place and size; the text limit is one more than given.
  TGDoubleEdit(platform::Window *parent, int id, double value, int x, int y, int width, int height,
               int textLimit, int digits, double lower, double upper);
  // Bound to a dialog's edit control; value 0, bounds unlimited.
  TGDoubleEdit(platform::Window *parent, int resourceId, int textLimit, int digits);

  void SetDigits(int n);
  int Digits() const { return digits_; }
  const std::string &DisplayFormat() const { return format_; }
  void SetValue(double x);
  double Value() const { return value_; }
  void SetBounds(double lower, double upper) {
    lower_ = lower;
    upper_ = upper;
  }
  double LowerBound() const { return lower_; }
  double UpperBound() const { return upper_; }
  // Accept NaN and values beyond a bound that is the unlimited value.
  void SetAcceptSpecial(bool on) { acceptSpecial_ = on; }
  bool AcceptSpecial() const { return acceptSpecial_; }
  // The value as the display format writes it.
  std::string Format(double x) const { return FormatWithDigits(format_, x); }

  // Parses the window text into the value and checks the range; reports errors in a box.
  bool Validate() override { return Validate(true); }
  bool Validate(bool report);
  // Multiplies (direction and value of one sign) or divides by 1.01^x; x = 0 jumps to the
  // upper or lower bound. Then shows the value and commits it without validation.
  void StepBy(int direction, double x);

  void DrawCell(platform::DeviceContext &dc, const platform::Rect &cell, int column,
                const void *data, int alignment) override;
  bool OnKeyDown(int key, int repeat, unsigned flags) override;
  bool OnKeyUp(int key, int repeat, unsigned flags) override;
  bool StepValue(int direction, int step) override;
  // 8 bytes: the value; 0 when a get finds the text refused.
  std::size_t Transfer(void *buffer, TransferDirection direction) override;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void Init(int digits);
  // The '+' or '-' key (either keyboard position): +1, -1, else 0.
  static int StepKey(int key);
  // x from the keyboard state: 10 with Shift, else 1; times 0.1 with Ctrl.
  static double StepFromKeys();

  int digits_ = -6;
  bool acceptSpecial_ = false;
  double value_ = 0;
  // The text known to stand for value_ (what SetValue showed, or what the last check read):
  // an editor still holding it keeps value_ whole, without formatting or parsing again.
  std::string valueText_;
  bool valueTextKnown_ = false;
  double lower_ = -kUnlimitedBound;
  double upper_ = kUnlimitedBound;
  std::string format_;

  static constexpr double kUnlimitedBound = 1.797693e308;
};
