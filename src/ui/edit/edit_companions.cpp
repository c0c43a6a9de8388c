/*
 * Adds companions to the typed edits: scroll bars that pass their steps on, fields that step by a
 * factor or a power, and check boxes that hold the sign of a number. The scroll bar sends
 * WM_VSCROLL to its edit, and the edit does the stepping through OnScroll and StepValue. In
 * CheckedEdit the text shows the magnitude and the box gives the sign, so ShowValue splits a value
 * into the two and ParseText joins them again.
 */
#include "ui/edit/edit_companions.h"

#include "base/text/text_routines.h"
#include "base/text/value_parse.h"

#include <cmath>
#include <limits>
#include <type_traits>

using namespace platform;

// ---------------------------------------------------------------------------------------------
// Scroll bar and check box

std::optional<LResult> edScrollBar::Respond(const Message &m) {
  // Just the scroll code is passed on, not the thumb position in the high word. The message counts
  // as handled even without a live edit, so the bar does not act on it itself.
  if (m.msg == WM_VSCROLL) {
    if (edit && edit->Exists())
      edit->SendMessage(WM_VSCROLL, LowWord(m.wParam), static_cast<LParam>(GetHandle()));
    return 0;
  }
  return ScrollBar::Respond(m);
}

// The state set before the window existed is applied here; the base class must have set up the
// window first.
void edCheck::SetupWindow() {
  Check16::SetupWindow();
  SetValue(initialState);
}

namespace {

// A hidden field is disabled as well, so it cannot be reached from the keyboard; bar may be null.
void SetFieldVisible(ValueEdit &edit, edScrollBar *bar, bool visible) {
  if (bar)
    bar->Enable(visible);
  edit.Enable(visible);
  const int show = visible ? SW_SHOW : SW_HIDE;
  if (bar)
    bar->Show(show);
  edit.Show(show);
}

} // namespace

IntEditScrl::IntEditScrl(Window *parent, int id, int scrollId, int32_t *variable, int32_t min,
                         int32_t max)
    : IntEdit(parent, id, variable, min, max) {
  // A scrollId of 0 means a field without a bar, which is why the other methods test scrollBar.
  if (scrollId)
    scrollBar = new edScrollBar(parent, scrollId, this);
}

void IntEditScrl::SetVisible(bool visible) { SetFieldVisible(*this, scrollBar, visible); }

void IntEditScrl::EnableCompanions(bool enable) {
  if (scrollBar)
    scrollBar->Enable(enable);
}

DblEditScrl::DblEditScrl(Window *parent, int id, int scrollId) : DblEdit(parent, id) {
  if (scrollId)
    scrollBar = new edScrollBar(parent, scrollId, this);
}

DblEditScrl::DblEditScrl(Window *parent, int id, int scrollId, double *variable, double min,
                         double max)
    : DblEdit(parent, id, variable, min, max) {
  if (scrollId)
    scrollBar = new edScrollBar(parent, scrollId, this);
}

void DblEditScrl::SetVisible(bool visible) { SetFieldVisible(*this, scrollBar, visible); }

void DblEditScrl::EnableCompanions(bool enable) {
  if (scrollBar)
    scrollBar->Enable(enable);
}

// ---------------------------------------------------------------------------------------------
// Multiplicative and power steps

DblEditSFac::DblEditSFac(Window *parent, int id, int scrollId, DblEditSPwr *power)
    : DblEditScrl(parent, id, scrollId), powerEdit(power) {}

// With a base of 2 and a factor of 1, a value of 10 steps up to 20 and down to 5. Without a power
// field or base variable the base is 1, and the step leaves the value as it is.
double DblEditSFac::StepValue(int direction, double factor) {
  double base = 1;
  if (powerEdit) {
    if (powerEdit->IsModified())
      powerEdit->Commit(); // an invalid text shows its box; the last good value serves
    base = powerEdit->value;
  } else if (baseVariable) {
    base = *baseVariable;
  }
  double m = std::pow(base, factor);
  if (direction < 0)
    m = 1 / m;
  // Holds the multiplier really applied, so after the step down in that example it is 0.5, not 2.
  lastFactor = m;
  return value * m;
}

// Steps by raising to a power whose exponent depends on factor: with a factor of 1 a value of 9
// goes up to 81 and down to 3. Each direction checks just the limit it moves towards.
double DblEditSPwr::StepValue(int direction, double factor) {
  const double e = factor < 1 ? 1.414 : factor > 1 ? 4 : 2;
  if (direction <= 0) {
    const double r = std::pow(value, 1 / e);
    return r < minimum ? minimum : r;
  }
  const double r = std::pow(value, e);
  return r > maximum ? maximum : r;
}

// ---------------------------------------------------------------------------------------------
// Check-box members

namespace {

// NaN counts as negative, although v < 0 is false for it, so ShowValue puts the box in its
// negative state.
template <class T> bool IsNegative(T v) {
  if constexpr (std::is_floating_point_v<T>)
    return std::isnan(v) || v < 0; // -0.0 is not negative
  else
    return v < 0;
}

// -v, clamped to the type (the negation of the smallest integer does not fit).
template <class T> T Negated(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    return -v;
  } else {
    // Widened before negating: -32768 in a 16-bit field becomes 32768 and is then cut to 32767.
    const long long n = -static_cast<long long>(v);
    return static_cast<T>(std::min<long long>(n, std::numeric_limits<T>::max()));
  }
}

} // namespace

template <class Base>
CheckedEdit<Base>::CheckedEdit(Window *parent, int id)
    : Base(parent, id), check(new edCheck(parent, id + 1, false)) {
  this->value = -1;
}

template <class Base> bool CheckedEdit<Base>::IsBoxChecked() const {
  if (check->Exists())
    return check->GetValue() != 0;
  return check->initialState != 0;
}

// initialState is written even when the window exists, so a box whose window is made again comes
// up in the same state.
template <class Base> void CheckedEdit<Base>::SetBox(bool checked) {
  check->initialState = checked ? 1 : 0;
  if (check->Exists())
    check->SetValue(checked ? 1 : 0);
}

template <class Base> void CheckedEdit<Base>::ShowValue(ValueType v) {
  // Normally a checked box means zero or above, so -5 shows 5 with the box off; inverted, the same
  // -5 shows 5 with the box on.
  SetBox(!IsNegative(v) != IsInverted());
  if constexpr (std::is_floating_point_v<ValueType>) {
    Base::ShowValue(std::fabs(v));
  } else {
    this->value = v;
    this->ShowNumber(v < 0 ? -static_cast<long long>(v) : static_cast<long long>(v));
  }
  // The floating-point branch handed the base class the magnitude, so the signed value has to be
  // put back.
  this->value = v;
}

// Reads the magnitude from the text and the sign from the box: "12" beside an unchecked, not
// inverted box gives -12, while out receives 12. Unusable text falls back to the magnitude of the
// bound variable, and the box still decides the sign.
template <class Base>
typename CheckedEdit<Base>::ValueType CheckedEdit<Base>::ParseText(double *out) {
  std::string text;
  const bool fits = this->ReadLine(text, this->Room());
  double x = 0;
  ValueType t{};
  bool gives = false;
  if constexpr (std::is_floating_point_v<ValueType>) {
    const int c = fits ? CheckNumberText(text.c_str(), true) : 0;
    gives = fits && (c == 1 || (c < 0 && ValueEdit::EvaluateWithCommaRetry(text, x)));
    if (gives) {
      // Needed even after the test above: when CheckNumberText answers 1, the evaluation there is
      // skipped and x is still 0.
      ValueEdit::EvaluateWithCommaRetry(text, x);
      t = x;
    } else {
      t = std::fabs(*this->bound);
    }
    this->value = IsBoxChecked() != IsInverted() ? t : -t;
    if (out)
      *out = t;
  } else {
    if (fits) {
      const int c = CheckIntegerText(text.c_str(), true);
      double y = 0;
      gives = c == 1 ||
              (c < 0 && CheckNumberText(text.c_str(), true) <= 0 && ValueEdit::Evaluate(text, y));
    }
    if (gives) {
      ValueEdit::EvaluateWithCommaRetry(text, x);
      t = this->FromDouble(x);
    } else {
      const long long b = *this->bound;
      // The magnitude is formed in long long, because negating the smallest 32-bit number would
      // overflow in its own type.
      t = this->FromDouble(static_cast<double>(b < 0 ? -b : b));
      x = t;
    }
    this->value = IsBoxChecked() != IsInverted() ? t : Negated(t);
    if (out)
      *out = x;
  }
  return this->value;
}

template <class Base> void CheckedEdit<Base>::SetInverted(bool inverted) {
  if (inverted == IsInverted())
    return;
  // The flag and the box flip together, so the sign they stand for stays the same: a checked box
  // for 5 becomes an unchecked one that still means plus. Flipping one alone would negate the next
  // parsed value.
  checkFlags ^= kChkInverted;
  check->initialState = check->initialState ? 0 : 1;
  if (check->Exists())
    check->SetValue(check->GetValue() ? 0 : 1);
}

template <class Base> void CheckedEdit<Base>::SetAutoCheck(bool on) {
  checkFlags = on ? (checkFlags | kChkAutoCheck) : (checkFlags & ~kChkAutoCheck);
}

template <class Base> void CheckedEdit<Base>::OnScroll(int code) {
  // Stepping a field whose box is in its negative state turns the box and the value positive.
  if ((checkFlags & kChkAutoCheck) && IsBoxChecked() == IsInverted()) {
    // Box and value turn before the base class steps, so a step from -5 starts at 5.
    SetBox(!IsInverted());
    this->value = Negated(this->value);
  }
  Base::OnScroll(code);
}

template <class Base> std::optional<LResult> CheckedEdit<Base>::Respond(const Message &m) {
  // Leaving a typed-in field turns the box to its positive state first.
  if (m.msg == WM_COMMAND && HighWord(m.wParam) == EN_KILLFOCUS &&
      m.lParam == static_cast<LParam>(this->GetHandle()) && (checkFlags & kChkAutoCheck) &&
      this->IsModified())
    SetBox(!IsInverted());
  // Comes after the box has turned, because ParseText takes the sign from the box; value itself is
  // not changed here.
  return Base::Respond(m);
}

template <class Base> void CheckedEdit<Base>::EnableCompanions(bool enable) {
  check->Enable(enable);
}

// The template's bodies are defined in this source file, so an edit type used with CheckedEdit
// elsewhere needs its instantiation here to link.
template class CheckedEdit<S16Edit>;
template class CheckedEdit<S32Edit>;
template class CheckedEdit<DblEdit>;
