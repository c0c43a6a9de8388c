/*
 * Shows a message with up to three buttons and an optional check box, all described by the
 * caller's ButtonInfo. The record is held by reference: SetupWindow fills the controls from it,
 * and a button click routed through Respond writes the answer back before the dialog ends. Since
 * set-up leaves result at 0, closing any other way reads as no button.
 */
#include "ui/dialog/button_dialog.h"

#include "platform/controls/button.h"
#include "ui/dialog/res/input_resources.h"

using namespace platform;

ButtonDialog::ButtonDialog(Window *parent, ButtonInfo &info)
    : HDialog(parent, DialogInfo{0, RegisterInputResources(kButtonDialog), nullptr, nullptr}),
      info_(info) {}

void ButtonDialog::SetupWindow() {
  HDialog::SetupWindow();
  SetCaption(info_.caption ? info_.caption : "");
  SetDlgItemText(*this, kInputPromptId, info_.message ? info_.message : "");
  bool defaultSet = false;
  for (int i = 0; i < 3; ++i) {
    const int id = kButtonFirstId + i;
    if (!info_.buttons[i]) {
      ShowDlgItem(*this, id, false);
      continue;
    }
    SetDlgItemText(*this, id, info_.buttons[i]);
    // With disable 1 the first button is greyed, and the second, if shown, becomes the default and
    // takes the focus.
    if (info_.disable & (1u << i)) {
      EnableDlgItem(*this, id, false);
    } else if (!defaultSet) {
      // Enter presses the first button that can be pressed.
      SetDefaultId(id);
      if (Window *button = GetControl(id))
        button->SetFocus();
      defaultSet = true;
    }
  }
  if (info_.checkText) {
    SetDlgItemText(*this, kInputCheckId, info_.checkText);
    CheckDlgButton(*this, kInputCheckId, info_.checkState ? BST_CHECKED : BST_UNCHECKED);
    if (info_.disable & kButtonDisableCheck)
      EnableDlgItem(*this, kInputCheckId, false);
  } else {
    ShowDlgItem(*this, kInputCheckId, false);
  }
  info_.result = 0;
}

void ButtonDialog::OnButton(int id) {
  // Button 1287 gives 2. The check state is written back only here, so closing otherwise keeps the
  // caller's value.
  info_.result = static_cast<int16_t>(id - kButtonFirstId + 1);
  if (info_.checkText)
    info_.checkState = IsDlgButtonChecked(*this, kInputCheckId) == BST_CHECKED ? 1 : 0;
  EndDialog(IDCANCEL);
}

std::optional<LResult> ButtonDialog::Respond(const Message &m) {
  static const ResponseTable<ButtonDialog> table{
      OnCommandRange(kButtonFirstId, kButtonFirstId + 2, &ButtonDialog::OnButton),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}
