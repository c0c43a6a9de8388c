/*
 * Lets the person pick a data set by index from a modal list. RunTargetDialog holds the result
 * variable, the dialog writes the list's choice into it through a pointer in CanClose, and only an
 * Ok answer passes it on. The list builds its lines from the client's sets, while the check box
 * state goes back through the caller's options, which must outlive the dialog.
 */
#include "app/client/target_dialog.h"

#include "app/client/brelix.h"
#include "platform/controls/button.h"
#include "platform/dialog.h"
#include "platform/response_table.h"
#include "ui/controls/idx_list.h"

#include <string>

using namespace platform;

namespace {

// Existing sets show their comment; the ones beyond the last are marked as new.
class TargetList : public IdxListBox {
public:
  TargetList(Window *parent, const Brelix &client, int length, int preset)
      : IdxListBox(parent, kTargetListId, preset, length > 0 ? length : 1), client_(client),
        length_(length) {
    // The base class is given at least one slot, so a length of zero or less is brought down to
    // none afterwards.
    if (length <= 0)
      MakeSlots(0);
  }

  int GenerateItem(int index) override {
    if (index < 0 || index >= length_)
      return -1;
    // The shown number counts from 1: index 2 reads "Datensatz 3", followed by its comment or,
    // when the client has no such set, by "(neu)".
    std::string text = "Datensatz " + std::to_string(index + 1);
    if (const BrelixData *set = client_.DataSet(index)) {
      if (set->comment[0])
        text += std::string(": ") + set->comment;
    } else {
      text += " (neu)";
    }
    return InsertString(text, -1) < 0 ? -1 : 1;
  }

private:
  const Brelix &client_;
  int length_;
};

} // namespace

TargetDialog::TargetDialog(Window *parent, const Brelix &client, TargetDialogOptions &options,
                           int *result)
    : HDialog(parent, DialogInfo{0, RegisterTargetDialogResources()}),
      list_(new TargetList(this, client, options.listLength, options.preset)), options_(options),
      result_(result) {}

void TargetDialog::SetupWindow() {
  HDialog::SetupWindow();
  SetCaption(kTargetDialogCaption);
  if (options_.prompt)
    SetDlgItemText(*this, kTargetPromptId, options_.prompt);
  list_->Fill(0, -1); // the initial key preselects
  auto *box = GetControlAs<Button>(kTargetCheckId);
  if (box && options_.checkText) {
    SetDlgItemText(*this, kTargetCheckId, options_.checkText);
    box->SetCheck(options_.checked ? BST_CHECKED : BST_UNCHECKED);
  } else {
    ShowDlgItem(*this, kTargetCheckId, false);
  }
}

bool TargetDialog::CanClose() {
  *result_ = list_->GetValue();
  // Without a check text the box is hidden, and the caller's checked value stays as it was.
  if (options_.checkText)
    if (auto *box = GetControlAs<Button>(kTargetCheckId))
      options_.checked = box->GetCheck() == BST_CHECKED;
  return true;
}

std::optional<LResult> TargetDialog::Respond(const Message &m) {
  static const ResponseTable<TargetDialog> table{
      OnNotify(kTargetListId, LBN_DBLCLK, &TargetDialog::EvDoubleClick),
  };
  if (auto r = table.Find(*this, m))
    return r;
  return HDialog::Respond(m);
}

int RunTargetDialog(Window *owner, const Brelix &client, TargetDialogOptions &options) {
  int result = -1;
  TargetDialog dialog(owner, client, options, &result);
  // The answer decides, not the variable: after anything but Ok the result is -1, whatever
  // CanClose may have stored.
  if (dialog.RunModal() != IDOK)
    return -1;
  return result;
}
