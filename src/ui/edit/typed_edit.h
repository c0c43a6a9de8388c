#pragma once
// The typed number edits: an EDIT control of a dialog template bound to one variable of a fixed
// number type, with a range, a step and the command language behind it (an expression may stand
// for a number; double fields also take a decimal comma).
//
//   IntEdit   signed 32-bit, minimum -2147483647     S32Edit  signed 32-bit, from -2147483648
//   U32Edit   unsigned 32-bit                        ASTEdit  as U32Edit, a class of its own
//   S16Edit   signed 16-bit                          U16Edit  unsigned 16-bit
//   DblEdit   double, shown with a precision (significant digits - 1)
//
// The variable changes only through Commit, Store, StoreParsed, SetBoundValue, and leaving the
// field or stepping it with EF_STORE; a cancelled dialog leaves it alone. The control's modified
// flag is the pending input: typing and ShowValue set it, the binding, storing and commit
// operations clear it.
//
// Stepping: Up/Down one step, Page Up/Down ten, Shift ten times, Ctrl a tenth (an integer step
// is at least one unit); Ctrl with the '+' / '-' key (or the number pad's) a step; Ctrl+Page
// Up/Down jump to the maximum / minimum. A range with maximum < minimum is an excluded interval
// that steps jump over. The arrows of a paired scroll bar (WM_VSCROLL SB_LINEUP / SB_LINEDOWN)
// step alike. HEM_KEY with a virtual-key code acts as the key typed (VK_RETURN leaves).
//
// The change notice after a step (reason 1, with EF_NOTIFYSTEP) or after a commit on leaving
// (reason 2, with EF_NOTIFYCOMMIT) reaches the parent as WM_COMMAND (HEN_CHANGED << 16 | id,
// handle); with EF_CMDNOTIFY as the command HEN_CHANGED (wParam id << 16 | 317); with
// EF_SIBLINGNOTIFY as message HEN_CHANGED to the control with id - 1 (wParam id, lParam the
// ValueEdit*). Bits 9-10 of the flags keep the reason of the last notice, sent or not.

#include "ui/edit/hedit.h"

#include <cstdint>
#include <optional>
#include <string>

// What every typed edit shares, whatever its value type: flags, keys, scrolling, leaving the
// field, the change notice and remote keys.
class ValueEdit : public HEdit {
public:
  uint16_t flags = EF_NOTIFYSTEP;

  // Validates the text; shows the input-error box unless quiet. True when valid; the current
  // value then holds the parsed value.
  virtual bool CheckInput(bool quiet) = 0;
  // Loud check; when valid the modified flag is cleared and the bound variable takes the value.
  virtual bool Commit() = 0;
  // The bound variable takes the current value, without check; clears the modified flag.
  virtual void Store() = 0;
  // A step: direction 0 nothing; factor 0 jumps to the minimum (direction <= 0) or maximum;
  // otherwise pending text is parsed first and StepValue gives the new value. Notice reason 1.
  virtual void Step(int direction, double factor) = 0;
  // Leaving the field (kill focus, Enter, remote VK_RETURN): with EF_NOTIFYCOMMIT,
  // EF_CHECKLEAVE or EF_STORE a modified field is checked loudly; when valid, EF_STORE stores,
  // and the notice with reason 2 follows.
  virtual void OnLeave();
  // The change notice (reason 1 stepped, 2 committed): writes the reason into bits 9-10, then
  // sends in the form the flags select when the flag of the reason is set.
  void Notify(int reason);
  int LastReason() const { return (flags & EF_REASONMASK) >> EF_REASONSHIFT; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  // room: characters of the text buffer (typed characters + 1).
  ValueEdit(platform::Window *parent, int id, int room);

  int Room() const { return room_; }
  void SetupWindow() override;
  // WM_VSCROLL with code (SB_LINEUP steps up, SB_LINEDOWN down, Shift x10, Ctrl x0.1).
  virtual void OnScroll(int code);
  // Shows the current value (a blank field that gets the focus or a scroll message).
  virtual void ShowCurrent() = 0;
  // WM_ENABLE reached the field: companions follow (scroll bar, check box).
  virtual void EnableCompanions(bool /*enable*/) {}
  // The key factor: 10 with Shift, x0.1 with Ctrl.
  static double KeyFactor();

  // Evaluates text with the command language (mode 0); on failure false and error (when given)
  // holds the message; x is written only on success.
  static bool Evaluate(const std::string &text, double &x, std::string *error = nullptr);
  // Evaluation with comma retry: a failed text without '.' holding a ',' is evaluated once more
  // with every ',' as '.'; false and x = 0 when that fails too.
  static bool EvaluateWithCommaRetry(const std::string &text, double &x);

  void UnblankField();

private:
  bool OnKeyDown(int vk);
  bool OnKeyUp(int vk);
  platform::LResult OnRemoteKey(platform::WParam vk, platform::LParam lParam);

  int room_;
  bool destroying_ = false;
};

// The binding, showing and storing operations over a value of type T.
template <class T> class TypedEdit : public ValueEdit {
public:
  T *bound;  // the variable; &value when the edit keeps its own storage
  T value;   // last parsed, stepped or shown value (not the variable)
  T minimum; // with maximum < minimum the range is the excluded interval between them
  T maximum;
  T step = 1;

  // Makes v current and shows it (nothing visible without a window); sets the modified flag.
  virtual void ShowValue(T v) = 0;
  // Reads the text into the current value and returns it; out receives the number the text
  // stands for, before clamping to the type. Never reports.
  virtual T ParseText(double *out = nullptr) = 0;
  // The value a step from the current one would give, within the range; changes nothing.
  virtual T StepValue(int direction, double factor) = 0;

  void Bind(T *variable, T min, T max) {
    minimum = min;
    maximum = max;
    BindVar(variable);
  }
  void BindVar(T *variable) {
    bound = variable ? variable : &value;
    ShowValue(*bound);
    SetModified(false);
  }
  void SetValue(T v) {
    value = v;
    bound = &value;
    ShowValue(value);
    SetModified(false);
  }
  void SetValueRange(T v, T min, T max) {
    minimum = min;
    maximum = max;
    SetValue(v);
  }
  void SetRange(T min, T max) {
    minimum = min;
    maximum = max;
  }
  void SetBoundValue(T v) {
    *bound = v;
    ShowValue(*bound);
    SetModified(false);
  }
  void Refresh() {
    ShowValue(*bound);
    SetModified(false);
  }
  void ShowClean(T v) {
    ShowValue(v);
    SetModified(false);
  }
  bool Commit() override {
    if (!CheckInput(false))
      return false;
    SetModified(false);
    *bound = value;
    return true;
  }
  void Store() override {
    SetModified(false);
    *bound = value;
  }
  void Step(int direction, double factor) override {
    if (direction == 0)
      return;
    T next;
    if (factor != 0) {
      if (IsModified())
        ParseText();
      next = StepValue(direction, factor);
    } else {
      next = direction <= 0 ? minimum : maximum;
    }
    value = next;
    if (flags & EF_STORE) {
      *bound = next;
      ShowValue(*bound);
      SetModified(false);
    } else {
      ShowValue(next); // stays modified: pending until the field is left or committed
    }
    Notify(1);
  }

protected:
  TypedEdit(platform::Window *parent, int id, int room, T *variable, T min, T max)
      : ValueEdit(parent, id, room), bound(variable ? variable : &value), value(), minimum(min),
        maximum(max) {}

  void SetupWindow() override {
    ValueEdit::SetupWindow();
    if (bound != &value)
      Refresh();
  }
  void ShowCurrent() override { ShowValue(value); }
};

// The integer members: parsing, checking and stepping in the width of T.
template <class T> class IntegerEdit : public TypedEdit<T> {
public:
  void ShowValue(T v) override;
  T ParseText(double *out = nullptr) override;
  T StepValue(int direction, double factor) override;
  bool CheckInput(bool quiet) override;

  // ParseText, then the bound variable takes the value, without check.
  void StoreParsed() {
    ParseText();
    this->SetModified(false);
    *this->bound = this->value;
  }
  // Clears the modified flag and returns the current value without reading the text.
  T Value() {
    this->SetModified(false);
    return this->value;
  }

protected:
  static constexpr int kRoom = 40;
  IntegerEdit(platform::Window *parent, int id, T *variable, T min, T max)
      : TypedEdit<T>(parent, id, kRoom, variable, min, max) {}
  // Writes n into the field as ShowValue does (the check-box members show a magnitude).
  void ShowNumber(long long n);
  // x cut toward zero, clamped to T (a NaN gives 0).
  static T FromDouble(double x);
  // Toggles EF_BLANK and shows the value again (16-bit members).
  void SetHiddenState(bool hidden);
};

extern template class IntegerEdit<int32_t>;
extern template class IntegerEdit<uint32_t>;
extern template class IntegerEdit<int16_t>;
extern template class IntegerEdit<uint16_t>;

class IntEdit : public IntegerEdit<int32_t> {
public:
  static constexpr int32_t kMin = -2147483647;
  static constexpr int32_t kMax = 2147483647;
  IntEdit(platform::Window *parent, int id) : IntegerEdit(parent, id, nullptr, kMin, kMax) {}
  IntEdit(platform::Window *parent, int id, int32_t *variable)
      : IntegerEdit(parent, id, variable, kMin, kMax) {}
  IntEdit(platform::Window *parent, int id, int32_t *variable, int32_t min, int32_t max)
      : IntegerEdit(parent, id, variable, min, max) {}
};

class S32Edit : public IntegerEdit<int32_t> {
public:
  static constexpr int32_t kMin = INT32_MIN;
  static constexpr int32_t kMax = INT32_MAX;
  S32Edit(platform::Window *parent, int id) : IntegerEdit(parent, id, nullptr, kMin, kMax) {}
  S32Edit(platform::Window *parent, int id, int32_t *variable)
      : IntegerEdit(parent, id, variable, kMin, kMax) {}
  S32Edit(platform::Window *parent, int id, int32_t *variable, int32_t min, int32_t max)
      : IntegerEdit(parent, id, variable, min, max) {}
};

class U32Edit : public IntegerEdit<uint32_t> {
public:
  static constexpr uint32_t kMin = 0;
  static constexpr uint32_t kMax = UINT32_MAX;
  U32Edit(platform::Window *parent, int id) : IntegerEdit(parent, id, nullptr, kMin, kMax) {}
  U32Edit(platform::Window *parent, int id, uint32_t *variable)
      : IntegerEdit(parent, id, variable, kMin, kMax) {}
  U32Edit(platform::Window *parent, int id, uint32_t *variable, uint32_t min, uint32_t max)
      : IntegerEdit(parent, id, variable, min, max) {}
};

class ASTEdit : public IntegerEdit<uint32_t> {
public:
  static constexpr uint32_t kMin = 0;
  static constexpr uint32_t kMax = UINT32_MAX;
  ASTEdit(platform::Window *parent, int id) : IntegerEdit(parent, id, nullptr, kMin, kMax) {}
  ASTEdit(platform::Window *parent, int id, uint32_t *variable)
      : IntegerEdit(parent, id, variable, kMin, kMax) {}
  ASTEdit(platform::Window *parent, int id, uint32_t *variable, uint32_t min, uint32_t max)
      : IntegerEdit(parent, id, variable, min, max) {}
};

class S16Edit : public IntegerEdit<int16_t> {
public:
  static constexpr int16_t kMin = INT16_MIN;
  static constexpr int16_t kMax = INT16_MAX;
  S16Edit(platform::Window *parent, int id) : IntegerEdit(parent, id, nullptr, kMin, kMax) {}
  S16Edit(platform::Window *parent, int id, int16_t *variable)
      : IntegerEdit(parent, id, variable, kMin, kMax) {}
  S16Edit(platform::Window *parent, int id, int16_t *variable, int16_t min, int16_t max)
      : IntegerEdit(parent, id, variable, min, max) {}
  // When the state differs: sets or clears EF_BLANK and shows the value again.
  void SetHidden(bool hidden) { SetHiddenState(hidden); }
};

class U16Edit : public IntegerEdit<uint16_t> {
public:
  static constexpr uint16_t kMin = 0;
  static constexpr uint16_t kMax = UINT16_MAX;
  U16Edit(platform::Window *parent, int id) : IntegerEdit(parent, id, nullptr, kMin, kMax) {}
  U16Edit(platform::Window *parent, int id, uint16_t *variable)
      : IntegerEdit(parent, id, variable, kMin, kMax) {}
  U16Edit(platform::Window *parent, int id, uint16_t *variable, uint16_t min, uint16_t max)
      : IntegerEdit(parent, id, variable, min, max) {}
  void SetHidden(bool hidden) { SetHiddenState(hidden); }
};

class DblEdit : public TypedEdit<double> {
public:
  static constexpr double kMin = -1.797693e308;
  static constexpr double kMax = 1.797693e308;
  // Significant digits minus one.
  int16_t precision = 4;

  DblEdit(platform::Window *parent, int id);
  DblEdit(platform::Window *parent, int id, double *variable);
  // Precision 3 (four digits) when |min| + |max| <= 1000, else 4.
  DblEdit(platform::Window *parent, int id, double *variable, const double &min, const double &max);

  void ShowValue(double v) override;
  double ParseText(double *out = nullptr) override;
  double StepValue(int direction, double factor) override;
  bool CheckInput(bool quiet) override;

  // Clears the modified flag; the address of the current value (the text is not read).
  double *Value() {
    SetModified(false);
    return &value;
  }
  void SetAllowNaN(bool allow) { flags = allow ? (flags | EF_NAN) : (flags & ~EF_NAN); }
  // When the precision changes: with a window the value is shown again (ShowClean) unless
  // pending text fails its Commit.
  void SetPrecision(int16_t digitsMinusOne);
  // The text of v as the field writes it ("+INF", "-NAN", ... or precision + 1 digits).
  std::string FormatValue(double v) const;

protected:
  static constexpr int kRoom = 80;
};
