/*
 * Runs two list dialogs that hand the choice back through a reference the caller gave to the
 * constructor. SetupWindow fills the list and attaches the digit keys, and CanClose writes the
 * result after the base class has agreed to close, so a refused OK does not store a choice. The
 * dialog for several sets adds buttons that change the whole selection at once.
 */
#include "datasets/dialogs/dset_sel_dialog.h"

#include "app/client/brelix.h"
#include "datasets/dialogs/res/dset_dialog_resources.h"
#include "platform/messages.h"
#include "ui/controls/dset_list.h"

using namespace platform;

namespace {

// Names are cut at this many characters in the lists.
constexpr int kNameWidth = 90;

} // namespace

// --- DSetSelDialog ----------------------------------------------------------------------------

DSetSelDialog::DSetSelDialog(Brelix &client, IndexList &indexes, int filter)
    : HDialog(&client, DialogInfo{kDSetSelHelp, RegisterDSetSelResources()}), client_(client),
      indexes_(indexes), filter_(filter) {
  list_ = new DListBox(this, kDSetSelListId, &client);
}

// The base call comes first, because the caption, the prompt text and the list calls below need
// existing windows.
void DSetSelDialog::SetupWindow() {
  HDialog::SetupWindow();
  SetCaption("Datensätze speichern");
  SetDlgItemText(*this, kDSetSelPromptId,
                 "Datensätze, die gemeinsam in eine Datei gespeichert (oder exportiert) werden "
                 "sollen:");
  list_->Fill(filter_, -1, true, true, kNameWidth);
  AttachKeyList(list_, true);
  SetKeyLabels(kKeyLabelStaticId);
}

bool DSetSelDialog::CanClose() {
  if (!HDialog::CanClose())
    return false;
  list_->GetSelValues(indexes_);
  return true;
}

// Negative codes stand for groups instead of a data set: -2 selects all, -1 none and -3 the
// unsaved ones.
void DSetSelDialog::CmAll() { list_->SelectSpecial(-2); }
void DSetSelDialog::CmNone() { list_->SelectSpecial(-1); }
// Exactly the data sets with unsaved changes.
void DSetSelDialog::CmUnsaved() { list_->SelectSpecial(-3); }

std::optional<LResult> DSetSelDialog::Respond(const Message &m) {
  static const ResponseTable<DSetSelDialog> table{
      OnCommand(kDSetSelAllId, &DSetSelDialog::CmAll),
      OnCommand(kDSetSelNoneId, &DSetSelDialog::CmNone),
      OnCommand(kDSetSelUnsavedId, &DSetSelDialog::CmUnsaved),
  };
  // OK and Cancel are not in the table, so they fall through to HDialog, which leads to CanClose.
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

// --- DSetSmplSelDialog ------------------------------------------------------------------------

DSetSmplSelDialog::DSetSmplSelDialog(Brelix &client, int &result, int filter, const char *caption)
    : HDialog(&client, DialogInfo{0, RegisterDSetSmplSelResources()}), client_(client),
      result_(result), filter_(filter), caption_(caption) {
  // Set before the dialog runs, so a cancelled dialog reads as no choice whatever the caller's
  // variable held.
  result_ = -1;
  list_ = new DListBox(this, kDSetSelListId, &client);
}

void DSetSmplSelDialog::SetupWindow() {
  HDialog::SetupWindow();
  if (caption_)
    SetCaption(caption_);
  list_->Fill(filter_, -1, true, true, kNameWidth);
  AttachKeyList(list_, true);
  SetKeyLabels(kKeyLabelStaticId);
}

bool DSetSmplSelDialog::CanClose() {
  if (!HDialog::CanClose())
    return false;
  result_ = list_->GetValue();
  return true;
}
