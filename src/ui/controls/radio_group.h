#pragma once
// A group box with count radio buttons under the ids groupId + 1 ... groupId + count, bound to a
// short (the index of the checked button, -1 for none), that shows or enables dependent
// controls by the selected button.
//
// With the notify flag a click on a button (and every selection change the group makes itself)
// posts WM_COMMAND to the parent dialog with the group id as control id, the selected index as
// notification code and the group box's window.
//
// Dependents: a control id of the parent dialog or a window, active for one button index (or,
// with kRadioDepMask, for the buttons whose bit is set in value); kRadioDepInvert inverts that.
// An active dependent is shown (kRadioDepShow) or enabled, an inactive one hidden or disabled.
// Without kRadioDepInvert a dependent is active only while its button is itself visible (show
// dependents) or enabled (enable dependents).

#include "platform/controls/button.h"

#include <cstdint>
#include <vector>

inline constexpr uint32_t kRadioDepShow = 1;   // show or hide (else enable or disable)
inline constexpr uint32_t kRadioDepMask = 2;   // value is a bit mask of button indices
inline constexpr uint32_t kRadioDepInvert = 4; // active when the rule says inactive
inline constexpr uint32_t kRadioDepId = 8;     // the target is a control id of the parent

class RadioGroup : public platform::GroupBox {
public:
  RadioGroup(platform::Window *parent, int groupId, unsigned count, bool notify);
  RadioGroup(platform::Window *parent, int groupId, unsigned count, bool notify, int16_t *bound);

  unsigned GetCount() const { return count_; }
  bool GetNotify() const { return notify_; }

  // Checks button index (none for an index outside the group); with notify SelectionChanged
  // runs, without it only the dependents follow.
  void Select(int index, bool notify);
  // The first checked button, -1 when none is.
  int Selected() const;
  // Binds the group (nullptr: unbound) and selects the bound value at once.
  void Bind(int16_t *bound);
  // *bound := the selected index (-1 when nothing is checked).
  void Store();

  // The notice to the parent (with the notify flag), then the dependents.
  void SelectionChanged();
  // Shows / enables the dependents for button index (-1: the checked button).
  void UpdateDependents(int index = -1);

  // Mode 0 shows, mode 1 enables button i by bit i of mask. When the checked button loses its
  // bit the check moves to the nearest button below with its bit set, else the nearest above,
  // and SelectionChanged runs. With no button checked the first button with its bit set is
  // checked, unless the mask has bit 31 set. A mask of 0 only hides or disables.
  void ApplyMask(int mode, uint32_t mask);
  // ApplyMask(1, mask), then the dependents.
  void EnableButtons(uint32_t mask);
  // index >= 0 that button (none beyond the count), -1 all buttons, -2 the group box too; then
  // the dependents.
  void EnableRange(int index, bool enable);
  void ShowRange(int index, bool show);
  // The whole group: all buttons follow (the selection never moves), the dependents, then the
  // group box itself. As Window::Enable and Window::Show they answer the box's previous state.
  bool Enable(bool enable);
  bool Show(int command);

  // flags kRadioDep...; kRadioDepId is added for the id form and removed for the window form
  // (whose window must outlive the group).
  void AddDependentId(int controlId, int32_t value, uint32_t flags);
  void AddDependentWindow(platform::Window *window, int32_t value, uint32_t flags);

protected:
  // The platform's set-up, every button shown (dependents updated), then the bound value
  // selected with the notify flag.
  void SetupWindow() override;

private:
  struct Dependent {
    int id;                   // with kRadioDepId
    platform::Window *window; // without it; must outlive the group
    uint32_t flags;
    int32_t value;
  };
  platform::Button *ButtonAt(int index) const;
  bool MaskBit(uint32_t mask, int index) const;

  unsigned count_;
  int16_t *bound_ = nullptr;
  bool notify_ = false;
  std::vector<Dependent> dependents_;
};
