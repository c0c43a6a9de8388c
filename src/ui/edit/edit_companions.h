#pragma once
// Typed edits with companions:
// - a scroll bar whose arrows step the field (IntEditScrl, DblEditScrl, and the multiplicative
//   steppers DblEditSFac / DblEditSPwr); page clicks and the thumb do nothing;
// - a check box on the next control id whose state travels in the sign of the value
//   (S16ChkEdit, S32ChkEdit, DblChkEdit): a value >= 0 means the box is on (off when inverted),
//   the field shows the magnitude. A click changes only the box; the value follows it at the
//   next ParseText (a check, a commit or a step).
// Enabling the field (WM_ENABLE) enables its companion too.

#include "ui/controls/menu_button.h"
#include "ui/edit/typed_edit.h"

#include "platform/controls/range_controls.h"

#include <cstdint>

// A scroll bar of the template that passes its arrows to an edit: WM_VSCROLL (reflected to it
// by its parent) goes on to the edit with the scroll code and the scroll bar's handle.
class edScrollBar : public platform::ScrollBar {
public:
  edScrollBar(platform::Window *parent, int id, ValueEdit *edit)
      : platform::ScrollBar(parent, id), edit(edit) {}
  ValueEdit *edit;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;
};

// The check box of a check-box member; its initial state is applied when its window is set up.
class edCheck : public Check16 {
public:
  edCheck(platform::Window *parent, int id, bool initial)
      : Check16(parent, id), initialState(initial ? 1 : 0) {}
  uint8_t initialState;

protected:
  void SetupWindow() override;
};

class IntEditScrl : public IntEdit {
public:
  // No scroll bar for scrollId 0.
  IntEditScrl(platform::Window *parent, int id, int scrollId, int32_t *variable, int32_t min,
              int32_t max);
  edScrollBar *scrollBar = nullptr;
  // Enables the field with its scroll bar, then shows or hides both.
  void SetVisible(bool visible);

protected:
  void EnableCompanions(bool enable) override;
};

class DblEditScrl : public DblEdit {
public:
  DblEditScrl(platform::Window *parent, int id, int scrollId);
  DblEditScrl(platform::Window *parent, int id, int scrollId, double *variable, double min,
              double max);
  edScrollBar *scrollBar = nullptr;
  void SetVisible(bool visible);

protected:
  void EnableCompanions(bool enable) override;
};

class DblEditSPwr;

// Multiplicative steps: a step multiplies the value by base^factor (divides for a downward
// step); the base is the power edit's value (its pending text committed first), else the base
// variable, else 1. The result is not limited to the range.
class DblEditSFac : public DblEditScrl {
public:
  DblEditSFac(platform::Window *parent, int id, int scrollId, DblEditSPwr *power);
  double *baseVariable = nullptr;
  DblEditSPwr *powerEdit;
  double lastFactor = 1; // the multiplier of the last step

  double StepValue(int direction, double factor) override;
};

// Power steps: up raises the value to e, down takes the e-th root (e = 1.414 for a factor
// below 1, 4 above 1, else 2), kept within the range on the side it moves to.
class DblEditSPwr : public DblEditScrl {
public:
  DblEditSPwr(platform::Window *parent, int id, int scrollId) : DblEditScrl(parent, id, scrollId) {}
  double StepValue(int direction, double factor) override;
};

// Flags of the check-box members (checkFlags).
inline constexpr uint32_t kChkInverted = 0x1;  // a checked box means a negative value
inline constexpr uint32_t kChkAutoCheck = 0x2; // stepping or typing turns the box positive

template <class Base> class CheckedEdit : public Base {
public:
  using ValueType = decltype(Base::value);
  uint32_t checkFlags = 0;
  edCheck *check;

  void ShowValue(ValueType v) override;
  ValueType ParseText(double *out = nullptr) override;
  // When the state changes: the flag, the box's initial state and (with a window) its check
  // toggle.
  void SetInverted(bool inverted = true);
  void SetAutoCheck(bool on = true);
  // The box's state: its check with a window, else the initial state.
  bool IsBoxChecked() const;

  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  // Own value -1 (the box off), the box on id + 1.
  CheckedEdit(platform::Window *parent, int id);
  void OnScroll(int code) override;
  void EnableCompanions(bool enable) override;

private:
  void SetBox(bool checked);
  bool IsInverted() const { return (checkFlags & kChkInverted) != 0; }
};

extern template class CheckedEdit<S16Edit>;
extern template class CheckedEdit<S32Edit>;
extern template class CheckedEdit<DblEdit>;

class S16ChkEdit : public CheckedEdit<S16Edit> {
public:
  S16ChkEdit(platform::Window *parent, int id) : CheckedEdit(parent, id) {}
};

class S32ChkEdit : public CheckedEdit<S32Edit> {
public:
  S32ChkEdit(platform::Window *parent, int id) : CheckedEdit(parent, id) {}
};

class DblChkEdit : public CheckedEdit<DblEdit> {
public:
  DblChkEdit(platform::Window *parent, int id) : CheckedEdit(parent, id) {}
};
