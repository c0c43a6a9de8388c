/*
 * Edits a grid cell that holds a double. value_ keeps the number at full precision, while
 * valueText_ remembers the text that stands for it, so text left unchanged is never parsed back
 * from its rounded form. Transfer loads a cell through SetValue and hands it back through
 * Validate; keys and scroll arrows change value_ by a factor and ask the grid to commit at once.
 */
#include "datasets/grid/tg_double_edit.h"

#include "base/text/float_specials.h"
#include "datasets/grid/tgrid.h"
#include "platform/keyboard.h"
#include "platform/paint.h"

#include <cmath>
#include <cstring>

using namespace platform;

TGDoubleEdit::TGDoubleEdit(Window *parent, int id, double value, int x, int y, int width,
                           int height, int textLimit, int digits, double lower, double upper)
    : TGEdit(parent, id, "", x, y, width, height, textLimit + 1), value_(value), lower_(lower),
      upper_(upper) {
  Init(digits);
}

TGDoubleEdit::TGDoubleEdit(Window *parent, int resourceId, int textLimit, int digits)
    : TGEdit(parent, resourceId, textLimit) {
  Init(digits);
}

void TGDoubleEdit::Init(int digits) {
  acceptSpecial_ = false;
  SetDigits(digits);
}

// Init calls this from the constructors too, hence the tests for a grid and an existing window.
void TGDoubleEdit::SetDigits(int n) {
  digits_ = n;
  format_ = DigitsFormat(n);
  if (grid)
    grid->RedrawAllCells();
  if (Exists())
    InvalidateRect(*this);
}

void TGDoubleEdit::SetValue(double x) {
  value_ = x;
  valueText_ = Format(x);
  valueTextKnown_ = true;
  SetLoadedText(valueText_.c_str());
}

void TGDoubleEdit::SetupWindow() {
  TGEdit::SetupWindow();
  SetValue(value_);
}

// With 0.123456 shown as 0.123, an untouched field still yields 0.123456. A refused text leaves
// value_ as it was.
bool TGDoubleEdit::Validate(bool report) {
  const std::string text = GetText();
  double value = 0;
  if (valueTextKnown_ && text == valueText_) {
    // The shown value itself: kept whole, not cut to the digits it is shown with.
    value = value_;
  } else if (grid) {
    const char *error = ParseCellText(
        text, [this](const char *t, double &v) { return grid->ParseCell(t, v); }, value);
    if (error) {
      if (report)
        ShowMessage(error, kInputErrorCaption);
      return false;
    }
  } else {
    value = AtofSpecial(text.c_str());
  }
  if (!ValueInRange(value, lower_, upper_, acceptSpecial_)) {
    if (report)
      ShowMessage(RangeMessage(format_, lower_, upper_).c_str(), kInputErrorCaption);
    return false;
  }
  value_ = value;
  // The commit that follows a check reads the value again: it need not parse again. Moving
  // to another cell loads a new value, so an expression is not kept past its cell.
  valueText_ = text;
  valueTextKnown_ = true;
  return true;
}

void TGDoubleEdit::StepBy(int direction, double x) {
  if (direction == 0)
    return;
  // A step of 0 jumps straight to the upper or lower limit.
  if (x == 0) {
    value_ = direction > 0 ? upper_ : lower_;
  } else {
    // Typed text is taken over first; if it is refused, the step starts from the last accepted
    // value.
    if (IsModified())
      Validate(false);
    const double f = std::pow(1.01, x);
    // Stepping up must shrink a negative value's magnitude, so it divides there: with x = 10 the
    // factor is about 1.105, and 200 becomes 221 but -200 becomes -181. Zero stays zero.
    if ((direction >= 0) == (value_ >= 0))
      value_ *= f;
    else
      value_ /= f;
  }
  SetValue(value_);
  SetModified(true);
  if (grid)
    grid->CommitEdit(false);
}

bool TGDoubleEdit::StepValue(int direction, int step) {
  if (direction == 0)
    return true; // stepping is possible
  // step counts tenths: 10 changes the value by one per cent.
  const double f = std::pow(1.01, step / 10.0);
  if ((direction >= 0) == (value_ >= 0))
    value_ *= f;
  else
    value_ /= f;
  SetValue(value_);
  SetModified(true);
  if (grid)
    grid->CommitEdit(false);
  return true;
}

int TGDoubleEdit::StepKey(int key) {
  if (key == VK_ADD || key == VirtualKeyOfChar(U'+'))
    return 1;
  if (key == VK_SUBTRACT || key == VirtualKeyOfChar(U'-'))
    return -1;
  return 0;
}

// Shift gives 10, Ctrl 0.1, both together 1.
double TGDoubleEdit::StepFromKeys() {
  double x = IsKeyDown(VK_SHIFT) ? 10 : 1;
  if (IsKeyDown(VK_CONTROL))
    x *= 0.1;
  return x;
}

bool TGDoubleEdit::OnKeyDown(int key, int repeat, unsigned flags) {
  if (IsKeyDown(VK_CONTROL)) {
    if (const int direction = StepKey(key)) {
      // Ctrl is down here, so the factor 10 turns 0.1 into one step of 1 per cent, or ten steps
      // with Shift.
      StepBy(direction, 10 * StepFromKeys());
      return true;
    }
  }
  return TGEdit::OnKeyDown(key, repeat, flags);
}

bool TGDoubleEdit::OnKeyUp(int key, int repeat, unsigned flags) {
  // The release of a key used for stepping is swallowed like its press.
  if (IsKeyDown(VK_CONTROL) && StepKey(key))
    return true;
  return TGEdit::OnKeyUp(key, repeat, flags);
}

std::size_t TGDoubleEdit::Transfer(void *buffer, TransferDirection direction) {
  // A null buffer only asks for the size.
  if (!buffer)
    return sizeof(double);
  if (direction == TransferDirection::Get) {
    // A refused value leaves the buffer alone, and the grid stores nothing.
    if (!Validate(true))
      return 0;
    std::memcpy(buffer, &value_, sizeof(double));
  } else {
    double v;
    std::memcpy(&v, buffer, sizeof v);
    SetValue(v);
  }
  return sizeof(double);
}

void TGDoubleEdit::DrawCell(DeviceContext &dc, const Rect &cell, int column, const void *data,
                            int alignment) {
  // The base draws the text form; a missing value is an empty cell.
  std::string text;
  if (data) {
    double v;
    std::memcpy(&v, data, sizeof v);
    text = Format(v);
  }
  TGEdit::DrawCell(dc, cell, column, text.c_str(), alignment);
}

std::optional<LResult> TGDoubleEdit::Respond(const Message &m) {
  // lParam is 0 for the window's own scroll bar. Codes other than the two line steps are consumed
  // without effect.
  if (m.msg == WM_VSCROLL && (m.lParam == 0 || m.lParam == static_cast<LParam>(GetHandle()))) {
    const int code = static_cast<int>(m.wParam & 0xFFFF);
    if (code == SB_LINEUP)
      StepBy(1, StepFromKeys());
    else if (code == SB_LINEDOWN)
      StepBy(-1, StepFromKeys());
    return 0;
  }
  return TGEdit::Respond(m);
}
