/*
 * Asks what to do with an existing file and leaves the answer in the caller's word, which is held
 * by reference and so must outlive the dialog. The constructor picks template and first answer
 * from the word; a button handler then stores the result before it ends the dialog.
 */
#include "ui/files/save_app_dialog.h"

#include "platform/response_table.h"
#include "ui/files/res/save_app_resources.h"

using namespace platform;

SaveAppDialog::SaveAppDialog(Window *parent, uint32_t &flags, const char *caption)
    : Dialog(parent, ResourceId(RegisterSaveAppResources(flags == 6 ? kSaveAppNumberDialog
                                                                    : kSaveAppAppendDialog))),
      flags_(flags), answer_(flags == 6 ? 5u : 2u), caption_(caption ? caption : "") {
  // Cleared only after the initialisers have read the old value; cleared earlier, a 6 would select
  // the append template.
  flags_ = 0;
}

void SaveAppDialog::SetupWindow() {
  Dialog::SetupWindow();
  if (!caption_.empty())
    SetCaption(caption_);
}

void SaveAppDialog::CmFirst() {
  flags_ = answer_;
  EndDialog(kSaveAppFirstId);
}

void SaveAppDialog::CmOverwrite() {
  flags_ = 1;
  EndDialog(kSaveAppOverwriteId);
}

std::optional<LResult> SaveAppDialog::Respond(const Message &m) {
  static const ResponseTable<SaveAppDialog> table{
      OnCommand(kSaveAppFirstId, &SaveAppDialog::CmFirst),
      OnCommand(kSaveAppOverwriteId, &SaveAppDialog::CmOverwrite),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return Dialog::Respond(m);
}

uint32_t AskSaveApp(Window *owner, uint32_t &flags, const char *caption) {
  SaveAppDialog dialog(owner, flags, caption);
  dialog.Execute();
  return flags;
}
