/*
 * Asks what to do with dropped files, using a template chosen by whether there is one file. The
 * caller's DropChoice is held by reference and must outlive the dialog: SetupWindow fills the
 * check boxes from it, and OnButton writes their states back before closing.
 */
#include "imagewin/sources/drop_dialog.h"

#include "imagewin/sources/res/drop_resources.h"
#include "platform/controls/button.h"
#include "platform/response_table.h"

using namespace platform;

DropDialog::DropDialog(Window *parent, DropChoice &choice)
    : HDialog(parent,
              DialogInfo{
                  0, RegisterDropResources(choice.oneFile ? kDropOneDialogId : kDropManyDialogId),
                  nullptr, nullptr}),
      choice_(choice) {}

void DropDialog::SetupWindow() {
  HDialog::SetupWindow();
  if (!choice_.title.empty())
    SetCaption(choice_.title);
  CheckDlgButton(*this, kDropSettingsCheckId,
                 choice_.settingsChecked ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(*this, kDropOverwriteCheckId, BST_UNCHECKED);
  EnableDlgItem(*this, kDropSettingsCheckId, choice_.settingsEnabled);
  EnableDlgItem(*this, kDropOverwriteCheckId, choice_.overwriteEnabled);
}

void DropDialog::OnButton(int id) {
  choice_.settingsChecked = IsDlgButtonChecked(*this, kDropSettingsCheckId) == BST_CHECKED;
  choice_.overwriteChecked = IsDlgButtonChecked(*this, kDropOverwriteCheckId) == BST_CHECKED;
  EndDialog(id);
}

std::optional<LResult> DropDialog::Respond(const Message &m) {
  // Each command id from kDropLightId to kDropBadPixelsId closes the dialog, so a new id between
  // them would too. Other messages go to HDialog and leave the choice unwritten.
  static const ResponseTable<DropDialog> table{
      OnCommandRange(kDropLightId, kDropBadPixelsId, &DropDialog::OnButton),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}
