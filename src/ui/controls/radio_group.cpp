/*
 * Keeps a set of radio buttons, a bound short and a list of dependent controls in step. The
 * buttons are not stored: ButtonAt looks them up in the parent by id, so the id order is the index
 * order. Clicks come in through GroupRadio, and moves made by ApplyMask or by Select with notify
 * take the same way through SelectionChanged, which posts the notice and then refreshes the
 * dependents. The bound short is read by Bind and SetupWindow but written only by Store.
 */
#include "ui/controls/radio_group.h"

#include "ui/dialog/hdialog.h"

#include <algorithm>

using namespace platform;

namespace {

// A button of a group with the notify flag: its clicks reach the group (found by id, so the
// pair survives the dialog's window being made again).
class GroupRadio : public RadioButton {
public:
  GroupRadio(Window *parent, int id, int groupId) : RadioButton(parent, id), groupId_(groupId) {}

  std::optional<LResult> Respond(const Message &m) override {
    // The handle must match as well as the id, so that only the notification of this very button
    // window counts.
    if (m.msg == WM_COMMAND && LowWord(m.wParam) == static_cast<unsigned>(GetId()) &&
        HighWord(m.wParam) == BN_CLICKED && m.lParam == static_cast<LParam>(GetHandle()) &&
        GetParent())
      if (auto *group = dynamic_cast<RadioGroup *>(GetParent()->GetChild(groupId_))) {
        // A button the program checks (not automatic) takes the check here.
        const int index = GetId() - groupId_ - 1;
        // An automatic button has already moved the check, so Selected() equals index and the loop
        // is skipped. With group id 100, button 103 gives index 103 - 100 - 1 = 2.
        if (group->Selected() != index)
          for (unsigned i = 0; i < group->GetCount(); ++i)
            CheckDlgButton(*GetParent(), groupId_ + 1 + static_cast<int>(i),
                           static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED);
        group->SelectionChanged();
        // The parent still sees the button's own click.
      }
    return RadioButton::Respond(m);
  }

private:
  int groupId_;
};

// Bit 31 matters here: it lets ApplyMask leave a group without a checked button as it is.
constexpr uint32_t kAllButtons = 0xFFFFFFFFu;

} // namespace

RadioGroup::RadioGroup(Window *parent, int groupId, unsigned count, bool notify)
    : RadioGroup(parent, groupId, count, notify, nullptr) {}

RadioGroup::RadioGroup(Window *parent, int groupId, unsigned count, bool notify, int16_t *bound)
    : GroupBox(parent, groupId), count_(count), bound_(bound), notify_(notify) {
  // Without notify no button objects are made here; ButtonAt then finds only buttons that other
  // code has attached to the parent.
  if (notify && parent)
    for (unsigned i = 0; i < count; ++i)
      new GroupRadio(parent, groupId + 1 + static_cast<int>(i), groupId);
}

// Null for an index outside the group, a missing parent or a child that is not a Button; callers
// skip such entries.
Button *RadioGroup::ButtonAt(int index) const {
  if (index < 0 || static_cast<unsigned>(index) >= count_ || !GetParent())
    return nullptr;
  return dynamic_cast<Button *>(GetParent()->GetChild(GetId() + 1 + index));
}

bool RadioGroup::MaskBit(uint32_t mask, int index) const {
  // Buttons beyond the 32nd follow bit 31, so the all-ones and zero masks reach every button.
  return index >= 0 && ((mask >> std::min(index, 31)) & 1u) != 0;
}

int RadioGroup::Selected() const {
  for (unsigned i = 0; i < count_; ++i)
    if (Button *b = ButtonAt(static_cast<int>(i)); b && b->GetCheck() == BST_CHECKED)
      return static_cast<int>(i);
  return -1;
}

// An index that matches no button, such as 5 in a group of 3, clears every check.
void RadioGroup::Select(int index, bool notify) {
  for (unsigned i = 0; i < count_; ++i)
    if (Button *b = ButtonAt(static_cast<int>(i)))
      b->SetCheck(static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED);
  if (notify)
    SelectionChanged();
  else
    UpdateDependents(index < 0 ? -1 : index);
}

// Unbinding leaves the current check as it is.
void RadioGroup::Bind(int16_t *bound) {
  bound_ = bound;
  if (bound)
    Select(*bound, false);
}

void RadioGroup::Store() {
  if (bound_)
    *bound_ = static_cast<int16_t>(Selected());
}

// The notice is posted, not sent, so the dependents are already updated when the parent handles
// it. The index is read back from the buttons, so it reports what is really checked.
void RadioGroup::SelectionChanged() {
  const int index = Selected();
  if (notify_ && GetParent())
    GetParent()->PostMessage(
        WM_COMMAND, MakeWParam(static_cast<unsigned>(GetId()), static_cast<unsigned>(index)),
        static_cast<LParam>(GetHandle()));
  UpdateDependents(index);
}

void RadioGroup::UpdateDependents(int index) {
  if (index < 0)
    index = Selected();
  Window *dialog = GetParent();
  const Button *button = ButtonAt(index);
  for (const Dependent &d : dependents_) {
    const bool show = (d.flags & kRadioDepShow) != 0;
    // With value 5 as a mask, index 2 gives (5 >> 2) & 1 = 1 and is active, index 1 gives 0 and is
    // not. The range test keeps the shift below 32; unlike in MaskBit, buttons beyond the 32nd
    // match no bit.
    bool active = (d.flags & kRadioDepMask)
                      ? index >= 0 && index < 32 && ((static_cast<uint32_t>(d.value) >> index) & 1u)
                      : d.value == index;
    // An inverted dependent ignores the state of the button. Otherwise a null button, as with no
    // selection, makes the dependent inactive whatever its value.
    if (d.flags & kRadioDepInvert)
      active = !active;
    else
      active = active && button && (show ? button->IsVisibleItself() : button->IsEnabled());
    if (d.flags & kRadioDepId) {
      if (dialog)
        show ? ShowDlgItem(*dialog, d.id, active) : EnableDlgItem(*dialog, d.id, active);
    } else if (d.window) {
      show ? d.window->Show(active ? SW_SHOW : SW_HIDE) : d.window->Enable(active);
    }
  }
}

void RadioGroup::ApplyMask(int mode, uint32_t mask) {
  for (unsigned i = 0; i < count_; ++i)
    if (Button *b = ButtonAt(static_cast<int>(i))) {
      const bool on = MaskBit(mask, static_cast<int>(i));
      if (mode == 0)
        b->Show(on ? SW_SHOW : SW_HIDE);
      else if (mode == 1)
        b->Enable(on);
    }
  // With no button left to take the check it stays where it is, so enabling or showing the group
  // again brings back the old selection.
  if (mask == 0)
    return;
  const int checked = Selected();
  if (checked >= 0 && MaskBit(mask, checked))
    return;
  if (checked < 0 && (mask & 0x80000000u))
    return;
  int to = -1;
  // With 4 buttons, button 2 checked and mask 9 (bits 0 and 3), this search tries 1, then 0, and
  // stops at 0; button 3 is never tried. With nothing checked it does not run, and the upward
  // search starts at button 0.
  for (int i = checked - 1; i >= 0 && to < 0; --i)
    if (MaskBit(mask, i))
      to = i;
  for (int i = checked + 1; i < static_cast<int>(count_) && to < 0; ++i)
    if (MaskBit(mask, i))
      to = i;
  // The set bits of the mask all lie beyond the count, so the check stays put.
  if (to < 0)
    return;
  for (unsigned i = 0; i < count_; ++i)
    if (Button *b = ButtonAt(static_cast<int>(i)))
      b->SetCheck(static_cast<int>(i) == to ? BST_CHECKED : BST_UNCHECKED);
  SelectionChanged();
}

void RadioGroup::EnableButtons(uint32_t mask) {
  ApplyMask(1, mask);
  // Needed even when the check did not move, because the dependents also follow whether their
  // button is enabled.
  UpdateDependents();
}

void RadioGroup::EnableRange(int index, bool enable) {
  if (index >= 0) {
    if (Button *b = ButtonAt(index))
      b->Enable(enable);
  } else if (index == -1 || index == -2) {
    for (unsigned i = 0; i < count_; ++i)
      if (Button *b = ButtonAt(static_cast<int>(i)))
        b->Enable(enable);
    // The base class is named on purpose: RadioGroup::Enable would run over all the buttons again.
    // An index below -2 changes no button and only refreshes the dependents.
    if (index == -2)
      GroupBox::Enable(enable);
  }
  UpdateDependents();
}

void RadioGroup::ShowRange(int index, bool show) {
  const int command = show ? SW_SHOW : SW_HIDE;
  if (index >= 0) {
    if (Button *b = ButtonAt(index))
      b->Show(command);
  } else if (index == -1 || index == -2) {
    for (unsigned i = 0; i < count_; ++i)
      if (Button *b = ButtonAt(static_cast<int>(i)))
        b->Show(command);
    if (index == -2)
      GroupBox::Show(command);
  }
  UpdateDependents();
}

bool RadioGroup::Enable(bool enable) {
  // Neither mask can move the check: 0 returns early in ApplyMask, and all ones covers any checked
  // button.
  ApplyMask(1, enable ? kAllButtons : 0);
  UpdateDependents();
  return GroupBox::Enable(enable);
}

bool RadioGroup::Show(int command) {
  ApplyMask(0, command == SW_HIDE ? 0 : kAllButtons);
  UpdateDependents();
  return GroupBox::Show(command);
}

void RadioGroup::AddDependentId(int controlId, int32_t value, uint32_t flags) {
  dependents_.push_back({controlId, nullptr, flags | kRadioDepId, value});
}

void RadioGroup::AddDependentWindow(Window *window, int32_t value, uint32_t flags) {
  if (window)
    dependents_.push_back({0, window, flags & ~kRadioDepId, value});
}

void RadioGroup::SetupWindow() {
  GroupBox::SetupWindow();
  // The buttons are shown before the selection is made, since show dependents look at the
  // visibility of their button.
  ShowRange(-1, true);
  if (bound_)
    Select(*bound_, notify_);
}
