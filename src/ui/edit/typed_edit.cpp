/*
 * Runs the typed number edits: keys, scroll codes and focus changes arrive in ValueEdit::Respond
 * and become either a step or a commit. A commit goes through CheckInput, which parses the text
 * into value and tests it against the range, then optionally through the store and a notice to the
 * parent or a sibling. IntegerEdit and DblEdit supply parsing, stepping, checking and display for
 * their types. A minimum above the maximum turns the range into an excluded interval between the
 * two.
 */
#include "ui/edit/typed_edit.h"

#include "base/text/expression_hooks.h"
#include "base/text/float_specials.h"
#include "base/text/number_routines.h"
#include "base/text/text_routines.h"
#include "base/text/value_parse.h"
#include "platform/dialog.h"
#include "platform/keyboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

using namespace platform;

namespace {

const char *const kTooLong = "Die Eingabe ist zu lang!";
const char *const kIntegersOnly = "Hier sind nur ganzzahlige Werte erlaubt!";
const char *const kNoNegatives = "Negative Werte sind hier nicht erlaubt!";
const char *const kNoNaN = "Die Werte +/-NAN sind hier nicht erlaubt!";

// The clamped conversions of the number routines, by target type.
void Convert(double x, int32_t &out) { DoubleToInt(x, out); }
void Convert(double x, uint32_t &out) { DoubleToUInt(x, out); }
void Convert(double x, int16_t &out) { DoubleToShort(x, out); }
void Convert(double x, uint16_t &out) { DoubleToUShort(x, out); }

template <class T> std::string NumberText(T v) {
  if constexpr (std::is_signed_v<T>)
    return std::to_string(static_cast<long long>(v));
  else
    return std::to_string(static_cast<unsigned long long>(v));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// ValueEdit

ValueEdit::ValueEdit(Window *parent, int id, int room) : HEdit(parent, id), room_(room) {
  LimitText(room - 1);
}

// x is written only on success; on failure the evaluator's message goes to error, if one is
// wanted.
bool ValueEdit::Evaluate(const std::string &text, double &x, std::string *error) {
  double result = 0;
  if (const char *message = EvaluateExpressionText(text.c_str(), nullptr, &result, 0)) {
    if (error)
      *error = message;
    return false;
  }
  x = result;
  return true;
}

// Gives a decimal comma a second chance: if "1,5" is refused, "1.5" is tried. A text that also
// holds a point, such as "1.000,5", is not retried, since its comma would become a second point. x
// is 0 after a failure.
bool ValueEdit::EvaluateWithCommaRetry(const std::string &text, double &x) {
  if (Evaluate(text, x))
    return true;
  x = 0;
  if (text.find('.') != std::string::npos || text.find(',') == std::string::npos)
    return false;
  std::string dotted = text;
  std::replace(dotted.begin(), dotted.end(), ',', '.');
  if (Evaluate(dotted, x))
    return true;
  x = 0;
  return false;
}

// Shift gives 10, Ctrl 0.1, and both together 1.
double ValueEdit::KeyFactor() {
  double f = IsKeyDown(VK_SHIFT) ? 10 : 1;
  if (IsKeyDown(VK_CONTROL))
    f *= 0.1;
  return f;
}

void ValueEdit::SetupWindow() {
  // Reset for a window that is set up again after an earlier one was destroyed; otherwise leaving
  // the field would keep taking the quiet path.
  destroying_ = false;
  HEdit::SetupWindow();
}

void ValueEdit::UnblankField() {
  if (flags & EF_BLANK) {
    // The flag goes first, because the show methods write an empty text while it is set.
    flags &= static_cast<uint16_t>(~EF_BLANK);
    ShowCurrent();
  }
}

void ValueEdit::OnLeave() {
  if (!(flags & (EF_NOTIFYCOMMIT | EF_CHECKLEAVE | EF_STORE)) || !IsModified())
    return;
  if (!CheckInput(false))
    return; // the box put the focus back; the field stays modified
  // Stored before the notice, so that a receiver reading the bound variable finds the new value.
  if (flags & EF_STORE)
    Store();
  Notify(2);
}

void ValueEdit::LeaveQuietly() {
  // A field that goes with its dialog is not left by the user: no box and no notice to a
  // parent on its way out, but a valid pending text of an EF_STORE field is not lost.
  if ((flags & EF_STORE) && IsModified() && CheckInput(true))
    Store();
}

// Climbs the whole parent chain, so a field on a panel inside a dialog counts too.
bool ValueEdit::InDialog() const {
  for (const Window *w = GetParent(); w; w = w->GetParent())
    if (dynamic_cast<const Dialog *>(w))
      return true;
  return false;
}

// The reason doubles as a flag bit: 1 matches EF_NOTIFYSTEP and 2 EF_NOTIFYCOMMIT, so one mask
// test decides whether a notice goes out. It is recorded in bits 9-10 even when none does; reason
// 2 is kept as 0x0400.
void ValueEdit::Notify(int reason) {
  flags = static_cast<uint16_t>((flags & ~EF_REASONMASK) |
                                ((reason << EF_REASONSHIFT) & EF_REASONMASK));
  if (!(reason & flags & (EF_NOTIFYSTEP | EF_NOTIFYCOMMIT)))
    return;
  Window *parent = GetParent();
  if (!parent)
    return;
  const int id = GetId();
  // The sibling wins over EF_CMDNOTIFY. If no control has id - 1, nothing is sent, not even to the
  // parent.
  if (flags & EF_SIBLINGNOTIFY) {
    if (Window *sibling = parent->GetChild(id - 1))
      sibling->SendMessage(HEN_CHANGED, static_cast<WParam>(id),
                           reinterpret_cast<LParam>(static_cast<ValueEdit *>(this)));
  } else if (flags & EF_CMDNOTIFY) {
    parent->SendMessage(WM_COMMAND, MakeWParam(HEN_CHANGED, static_cast<unsigned>(id)),
                        static_cast<LParam>(GetHandle()));
  } else {
    parent->SendMessage(WM_COMMAND, CommandWParam(id, HEN_CHANGED),
                        static_cast<LParam>(GetHandle()));
  }
}

void ValueEdit::OnScroll(int code) {
  // A blank field shows its value before it is stepped. This happens for every scroll code, also
  // those that do not step.
  UnblankField();
  const double f = KeyFactor();
  if (code == SB_LINEUP)
    Step(+1, f);
  else if (code == SB_LINEDOWN)
    Step(-1, f);
}

namespace {
// The '+' / '-' keys that step with Ctrl: the key that types the sign, or the number pad's.
bool IsPlusKey(int vk) { return vk == VK_ADD || vk == VirtualKeyOfChar('+'); }
bool IsMinusKey(int vk) { return vk == VK_SUBTRACT || vk == VirtualKeyOfChar('-'); }
} // namespace

bool ValueEdit::OnKeyDown(int vk) {
  const double f = KeyFactor();
  const bool ctrl = IsKeyDown(VK_CONTROL);
  if (ctrl && IsPlusKey(vk)) {
    // Ctrl has already brought 0.1 into f, so the 10 cancels it: Ctrl with plus steps by factor 1,
    // with Shift added by 10.
    Step(+1, 10 * f);
    return true;
  }
  if (ctrl && IsMinusKey(vk)) {
    Step(-1, 10 * f);
    return true;
  }
  switch (vk) {
  case VK_UP:
    Step(+1, f);
    return true;
  case VK_DOWN:
    Step(-1, f);
    return true;
  case VK_PRIOR:
    // With Ctrl the factor 0 makes the product zero, and the StepValue methods below then fall
    // back to the bare direction: 10 units whatever the step size. Without Ctrl it is ten steps
    // times f.
    Step(+10, ctrl ? 0 : f);
    return true;
  case VK_NEXT:
    Step(-10, ctrl ? 0 : f);
    return true;
  default:
    return false;
  }
}

// Takes the releases of the keys OnKeyDown handles, so that the edit control does not see half a
// keystroke. For plus and minus this holds only while Ctrl is still down.
bool ValueEdit::OnKeyUp(int vk) {
  if (vk == VK_PRIOR || vk == VK_NEXT || vk == VK_UP || vk == VK_DOWN)
    return true;
  return IsKeyDown(VK_CONTROL) && (IsPlusKey(vk) || IsMinusKey(vk));
}

LResult ValueEdit::OnRemoteKey(WParam vk, LParam lParam) {
  if (lParam != 0)
    return 0;
  // Enter commits directly, even in a dialog, where a typed Enter is left alone.
  if (vk == static_cast<WParam>(VK_RETURN)) {
    OnLeave();
    return 1;
  }
  // As typed: the key goes down and up again through the field's own handling.
  const Handle self = GetHandle();
  // The key may destroy the field, so the release goes through the saved handle and is dropped if
  // that no longer maps to a window. Its two top bits mark a key that was down and is now
  // released.
  SendMessage(WM_KEYDOWN, vk, 1);
  if (Window *w = FromHandle(self))
    w->SendMessage(WM_KEYUP, vk, 1 | (LParam{3} << 30));
  return 1;
}

// A return of 0 ends the message here; a break hands it on to the edit's own handling, after any
// work done in the case.
std::optional<LResult> ValueEdit::Respond(const Message &m) {
  switch (m.msg) {
  case WM_KEYDOWN:
    if (OnKeyDown(static_cast<int>(m.wParam)))
      return 0;
    break;
  case WM_KEYUP:
    if (OnKeyUp(static_cast<int>(m.wParam)))
      return 0;
    break;
  case WM_CHAR:
    // In a dialog Enter is the dialog's (its default button), as the window system's dialog
    // manager takes it before the field sees a character; elsewhere it commits the field.
    if (m.wParam == '\r' && !InDialog()) {
      OnLeave();
      return 0;
    }
    break;
  case WM_VSCROLL:
    OnScroll(LowWord(m.wParam));
    return 0;
  case WM_SETFOCUS:
    UnblankField();
    break; // then the edit's own focus handling
  case WM_ENABLE:
    EnableCompanions(m.wParam != 0);
    break;
  case WM_COMMAND:
    // The control's own kill-focus notification stays with it. A field that goes with its
    // dialog loses the focus too, but is not left by the user: no check, no box.
    if (HighWord(m.wParam) == EN_KILLFOCUS && LowWord(m.wParam) == LowWord(GetId()) &&
        m.lParam == static_cast<LParam>(GetHandle())) {
      if (destroying_)
        LeaveQuietly();
      else
        OnLeave();
      return 0;
    }
    break;
  case WM_DESTROY:
    // Set before the edit handles the message, so that a kill-focus notification arriving during
    // destruction takes the quiet path.
    destroying_ = true;
    break;

  case HEM_KEY:
    return OnRemoteKey(m.wParam, m.lParam);
  default:
    break;
  }
  return HEdit::Respond(m);
}

// ---------------------------------------------------------------------------------------------
// Integer members

template <class T> void IntegerEdit<T>::ShowNumber(long long n) {
  if (!this->GetPeer())
    return;
  this->SetSelection(0, -1);
  this->ReplaceSel((this->flags & EF_BLANK) ? std::string() : std::to_string(n));
  // Marked as pending input, so that a value shown this way is checked and stored when the field
  // is left.
  this->SetModified(true);
}

template <class T> T IntegerEdit<T>::FromDouble(double x) {
  T out{};
  Convert(x, out);
  return out;
}

template <class T> void IntegerEdit<T>::ShowValue(T v) {
  this->value = v;
  if constexpr (std::is_signed_v<T>)
    ShowNumber(static_cast<long long>(v));
  else
    ShowNumber(static_cast<long long>(static_cast<unsigned long long>(v)));
}

template <class T> void IntegerEdit<T>::SetHiddenState(bool hidden) {
  // An unchanged state returns early, since redrawing would replace pending text and set the
  // modified flag.
  if (hidden == ((this->flags & EF_BLANK) != 0))
    return;
  this->flags =
      static_cast<uint16_t>(hidden ? (this->flags | EF_BLANK) : (this->flags & ~EF_BLANK));
  ShowValue(this->value);
}

// An empty field takes the bound variable's value, and a text that cannot be evaluated gives 0.
// out receives the number before conversion, value the converted one; CheckInput relies on that
// difference. An overlong text is parsed as far as it was read.
template <class T> T IntegerEdit<T>::ParseText(double *out) {
  std::string text;
  const bool fits = this->ReadLine(text, kRoom);
  if (fits && CheckIntegerText(text.c_str(), std::is_signed_v<T>) == 0) {
    this->value = *this->bound; // nothing typed
    if (out)
      *out = static_cast<double>(this->value);
    return this->value;
  }
  double x = 0;
  ValueEdit::EvaluateWithCommaRetry(text, x);
  this->value = FromDouble(x);
  if (out)
    *out = x;
  return this->value;
}

template <class T> T IntegerEdit<T>::StepValue(int direction, double factor) {
  // In 64 bits, so that neither the step nor the sum overflows the type.
  const long long d = direction;
  const double raw = static_cast<double>(d) * factor * static_cast<double>(this->step);
  constexpr double kLimit = 9.0e15; // far beyond every 32-bit range, exact in a double
  long long delta = std::isnan(raw)           ? 0
                    : std::fabs(raw) < kLimit ? static_cast<long long>(raw) // toward zero
                    : raw > 0                 ? static_cast<long long>(kLimit)
                                              : -static_cast<long long>(kLimit);
  // A step that truncates to zero still moves: direction -1, factor 0.1 and step 5 give -0.5, cut
  // to 0, and then -1. A step size that is not positive reverses the direction here too.
  if (delta == 0)
    delta = this->step > 0 ? d : -d;
  // With minimum 10 and maximum -10 the values from -9 to 9 are excluded. Stepping up from -10 by
  // 1 gives -9, which lies in the gap, so the result is 10; stepping down from 10 gives -10.
  const long long lo = this->minimum, hi = this->maximum;
  const long long s = static_cast<long long>(this->value) + delta;
  long long result;
  if (lo <= hi) {
    result = std::clamp(s, lo, hi);
  } else {
    // Excluded interval: a step into the gap jumps over it.
    result = (hi < s && s < lo) ? (direction <= 0 ? hi : lo) : s;
    // An excluded interval has no outer limits, so the type's own range bounds the result;
    // otherwise the cast below would wrap around.
    result =
        std::clamp<long long>(result, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  }
  return static_cast<T>(result);
}

// Tests length, syntax, NaN and range in that order. Failures before ParseText leave value as it
// was; a NaN or range failure after it restores value from the bound variable. quiet suppresses
// only the box, not the restoring.
template <class T> bool IntegerEdit<T>::CheckInput(bool quiet) {
  auto fail = [&](int kind, const std::string &text) {
    if (!quiet)
      this->ShowInputError(kind, text.c_str());
    return false;
  };
  std::string text;
  if (!this->ReadLine(text, kRoom))
    return fail(-1, kTooLong);
  // A text refused here may still be an expression. One that the number check accepts is a decimal
  // number and gets its own message; anything else goes on if it can be evaluated.
  if (CheckIntegerText(text.c_str(), std::is_signed_v<T>) < 0) {
    if (CheckNumberText(text.c_str(), true) == 1)
      return fail(-1, kIntegersOnly);
    double y = 0;
    std::string error;
    if (!ValueEdit::Evaluate(text, y, &error))
      return fail(-1, error);
    if (!std::is_signed_v<T> && y < 0)
      return fail(-1, kNoNegatives);
  }
  // The range test needs x, not value: 70000 typed into an int16_t field is clamped to 32767 in
  // value, and only x still shows that it was too large.
  double x = 0;
  ParseText(&x);
  // A NaN passes every comparison and would be stored as 0.
  if (std::isnan(x)) {
    this->value = *this->bound;
    return fail(-1, kNoNaN);
  }
  const double lo = static_cast<double>(this->minimum), hi = static_cast<double>(this->maximum);
  int kind = 0;
  std::string limit;
  if (hi < lo) {
    if (hi < x && x < lo) {
      kind = 3;
      limit = NumberText(this->maximum) + " bis " + NumberText(this->minimum);
    }
  } else if (x > hi) {
    kind = 1;
    limit = NumberText(this->maximum);
  } else if (x < lo) {
    kind = 2;
    limit = NumberText(this->minimum);
  }
  if (kind) {
    this->value = *this->bound;
    return fail(kind, limit);
  }
  return true;
}

// The member templates are defined in this source file, so another integer type needs an
// instantiation here and a Convert overload above.
template class IntegerEdit<int32_t>;
template class IntegerEdit<uint32_t>;
template class IntegerEdit<int16_t>;
template class IntegerEdit<uint16_t>;

// ---------------------------------------------------------------------------------------------
// DblEdit

namespace {
// One less than the digits shown: a range of -500 to 500 sums to 1000 and gets 3, hence four
// digits; a wider one gets five.
int16_t PrecisionForRange(double min, double max) {
  return std::fabs(min) + std::fabs(max) <= 1000 ? 3 : 4;
}
} // namespace

DblEdit::DblEdit(Window *parent, int id)
    : TypedEdit<double>(parent, id, kRoom, nullptr, kMin, kMax) {}

DblEdit::DblEdit(Window *parent, int id, double *variable)
    : TypedEdit<double>(parent, id, kRoom, variable, kMin, kMax) {}

DblEdit::DblEdit(Window *parent, int id, double *variable, const double &min, const double &max)
    : TypedEdit<double>(parent, id, kRoom, variable, min, max) {
  precision = PrecisionForRange(min, max);
}

std::string DblEdit::FormatValue(double v) const {
  char text[40];
  // FormatSpecial returns 0 for an ordinary number; otherwise it has filled text itself. Precision
  // 3 means four significant digits, so 1234.56 shows as 1235.
  if (FormatSpecial(text, v) == 0)
    std::snprintf(text, sizeof text, "%.*g", std::clamp(precision + 1, 0, 17), v);
  return text;
}

void DblEdit::ShowValue(double v) {
  value = v;
  if (!GetPeer())
    return;
  SetSelection(0, -1);
  ReplaceSel((flags & EF_BLANK) ? std::string() : FormatValue(v));
  SetModified(true);
}

// Unlike the integer fields, value and out get the same number here, as nothing is converted. An
// empty field means NaN with EF_NAN, else the bound value; a failed evaluation gives 0.
double DblEdit::ParseText(double *out) {
  std::string text;
  const bool fits = ReadLine(text, kRoom);
  if (fits && CheckNumberText(text.c_str(), true) == 0) {
    value = (flags & EF_NAN) ? std::numeric_limits<double>::quiet_NaN() : *bound;
  } else {
    double x = 0;
    EvaluateWithCommaRetry(text, x);
    value = x;
  }
  if (out)
    *out = value;
  return value;
}

double DblEdit::StepValue(int direction, double factor) {
  const double d = direction;
  double delta = d * factor * step;
  // A zero product, as from Ctrl with a page key, becomes the bare direction, so the value still
  // moves.
  if (delta == 0)
    delta = step > 0 ? d : -d;
  if (minimum <= maximum) {
    // Compared against the bounds less the step, so that the sum cannot overflow.
    if (direction < 0 && (value < minimum - delta || value + delta < minimum))
      return minimum;
    if (direction > 0 && value > maximum - delta)
      return maximum;
    const double s = value + delta;
    // Also brings in a value that started outside the range: 50 with maximum 10, stepped down by
    // 1, gives 49 and then 10.
    return s < minimum ? minimum : s > maximum ? maximum : s;
  }
  const double s = value + delta;
  // Only the open interval is excluded, so both of its ends are valid landing points.
  if (maximum < s && s < minimum)
    return direction <= 0 ? maximum : minimum;
  return s;
}

bool DblEdit::CheckInput(bool quiet) {
  auto fail = [&](int kind, const std::string &text) {
    if (!quiet)
      ShowInputError(kind, text.c_str());
    return false;
  };
  std::string text;
  if (!ReadLine(text, kRoom))
    return fail(-1, kTooLong);
  if (CheckNumberText(text.c_str(), true) < 0) {
    double y = 0;
    std::string error;
    if (!Evaluate(text, y, &error)) {
      // The same comma rule as in EvaluateWithCommaRetry, which reports no error text. The two
      // must agree, since ParseText below reads the number through that method.
      if (text.find('.') != std::string::npos || text.find(',') == std::string::npos)
        return fail(-1, error);
      std::string dotted = text;
      std::replace(dotted.begin(), dotted.end(), ',', '.');
      if (!Evaluate(dotted, y, &error))
        return fail(-1, error);
    }
  }
  double x = 0;
  ParseText(&x);
  // Decided before the range test, where every comparison with NaN is false and would let it
  // through.
  if (std::isnan(x)) {
    if (flags & EF_NAN)
      return true;
    return fail(-1, kNoNaN);
  }
  int kind = 0;
  std::string limit;
  if (maximum < minimum) {
    if (maximum < x && x < minimum) {
      kind = 3;
      limit = FormatValue(maximum) + " bis " + FormatValue(minimum);
    }
  } else if (x > maximum) {
    kind = 1;
    limit = FormatValue(maximum);
  } else if (x < minimum) {
    kind = 2;
    limit = FormatValue(minimum);
  }
  if (kind) {
    // The refused number does not stay in value, which returns to the bound one; the field keeps
    // its text.
    value = *bound;
    return fail(kind, limit);
  }
  return true;
}

void DblEdit::SetPrecision(int16_t digitsMinusOne) {
  if (digitsMinusOne == precision)
    return;
  precision = digitsMinusOne;
  // Redrawing would overwrite pending text, so that is committed first. If Commit fails, the text
  // stays, while the new precision already applies to later displays.
  if (GetPeer() && (!IsModified() || Commit()))
    ShowClean(value);
}
