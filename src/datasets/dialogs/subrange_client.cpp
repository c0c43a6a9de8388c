// The main client's side of the subrange dialog: one dialog object, made on first use and kept
// as the client's child; only its window comes and goes.

#include "app/client/brelix.h"
#include "datasets/dialogs/brelix_sub_dialog.h"
#include "platform/command_enabler.h"
#include "platform/messages.h"
#include "ui/controls/dset_list.h"
#include "ui/shell/shell_ids.h"

using namespace platform;

namespace {

constexpr const char *kToggleCaption = "Ausschnitte von Datensätzen definieren";

} // namespace

// The pointer is not cached: each call searches the children by type and returns the first match.
// Null means the client has no such child yet, which callers must expect.
BrelixSubDialog *Brelix::SubrangeDialog() {
  for (Window *child : GetChildren())
    if (auto *d = dynamic_cast<BrelixSubDialog *>(child))
      return d;
  return nullptr;
}

void Brelix::ToggleSubrangeDialog() {
  BrelixSubDialog *d = SubrangeDialog();
  // The object outlives its window, so a non-null pointer alone does not mean that the dialog is
  // open.
  if (d && d->Exists())
    d->EndDialog(IDCANCEL);
  else
    OpenSubrangeDialog(ActiveDataSet(), 0, 1, kToggleCaption, nullptr);
}

void Brelix::OpenSubrangeDialog(int index, int array, int mode, const char *caption,
                                const double *range) {
  BrelixSubDialog *d = SubrangeDialog();
  if (d)
    d->SetRequest(index, array, mode, caption, range);
  else
    d = new BrelixSubDialog(*this, index, array, mode, caption, range);
  // An object without a window gets one here and is done; an open window is not created again, so
  // the calls below renew its list, contents and focus instead.
  if (!d->Exists()) {
    d->CreateWithIcon(ApplicationModule(), kLargeIconId);
    return;
  }
  d->Combo()->Refill(index);
  d->Start();
  d->SetFocus();
}

void Brelix::SubrangeRequest(const SubDialogRequest &request) {
  // The values are passed on only when update is set; otherwise the range is null.
  OpenSubrangeDialog(request.dataSet, request.code, request.negative ? 1 : 0, request.text,
                     request.update ? request.values : nullptr);
}

void Brelix::SubrangeFromView(PlotSelection &selection, int kind, const char *caption,
                              const double *first, const double *second) {
  // Kind 1 gives mode 1, kind 2 gives -1 and any other kind gives -2.
  const int mode = kind == 1 ? 1 : kind == 2 ? -1 : -2;
  BrelixSubDialog *d = SubrangeDialog();
  if (d)
    d->SetRequest(0, 0, mode, caption, first);
  else
    d = new BrelixSubDialog(*this, 0, 0, mode, caption, first);
  // The second range and the selection are handed over before the window is created or restarted.
  d->SetSecondRange(second);
  d->TakeViewSelection(selection);
  if (!d->Exists()) {
    d->CreateWithIcon(ApplicationModule(), kLargeIconId);
    return;
  }
  d->Start();
  d->SetFocus();
}

void Brelix::SubrangeCheck(CommandEnabler &ce) {
  BrelixSubDialog *d = SubrangeDialog();
  ce.SetCheck(d && d->Exists() ? BST_CHECKED : BST_UNCHECKED);
}
