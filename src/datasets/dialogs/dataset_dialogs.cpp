#include "datasets/dialogs/dataset_dialogs.h"

#include "app/client/brelix.h"
#include "datasets/dialogs/brelix_sub_dialog.h"
#include "datasets/dialogs/dset_sel_dialog.h"
#include "platform/command_enabler.h"
#include "platform/messages.h"
#include "ui/controls/dset_list.h"
#include "ui/dialog/client_request.h"
#include "ui/progress/msg_box.h"
#include "ui/shell/packed_window_pos.h"

#include <vector>

using namespace platform;

namespace {

constexpr int kCmSubrange = 7186;
// Notice bit of the dialogs: the data-set list changed.
constexpr uint32_t kListChanged = 0x10;

} // namespace

void InstallDataSetDialogs(Brelix &client) {
  Brelix *self = &client;
  ClientServices &s = client.services;

  auto &dialogs = s.commands[static_cast<int>(CommandService::DataSetDialogs)];
  dialogs = [self, before = dialogs](int id, int argument) {
    if (id == kCmSubrange)
      self->ToggleSubrangeDialog();
    else if (before)
      before(id, argument);
    else
      self->NotAvailable();
  };
  auto &checks = s.enablers[static_cast<int>(CommandService::DataSetDialogs)];
  checks = [self, before = checks](int id, CommandEnabler &ce) {
    if (id == kCmSubrange)
      self->SubrangeCheck(ce);
    else if (before)
      before(id, ce);
  };

  s.dataSetSubDialog = [self](const SubDialogRequest &request) { self->SubrangeRequest(request); };
  s.chooseDataSet = [self](ClientRequest &r) {
    int chosen = -1;
    DSetSmplSelDialog(*self, chosen, kListAllSets).RunModal();
    r.code = chosen;
  };
  s.tellDataSetDialogs = [self, before = s.tellDataSetDialogs](uint32_t flags) {
    if (before)
      before(flags);
    if (flags & kListChanged)
      if (BrelixSubDialog *d = self->SubrangeDialog())
        d->ListChanged();
  };
  // The modeless dialogs keep their place beside the frame.
  s.moveDataSetDialogs = [self, before = s.moveDataSetDialogs](int dx, int dy) {
    if (before)
      before(dx, dy);
    if (BrelixSubDialog *d = self->SubrangeDialog(); d && d->Exists()) {
      Rect r = d->GetWindowRect();
      d->SetWindowPos(0, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
  };
  // The project's view of the subrange dialog (which 1); the menu's toggle opens and closes it.
  s.modelessDialog = [self, before = s.modelessDialog](int which, int operation,
                                                       uint32_t packed) -> Window * {
    if (which != 1)
      return before ? before(which, operation, packed) : nullptr;
    BrelixSubDialog *d = self->SubrangeDialog();
    const bool open = d && d->Exists();
    switch (operation) {
    case 0:
      return open ? d : nullptr;
    case 2:
      if (!open)
        self->ToggleSubrangeDialog();
      d = self->SubrangeDialog();
      if (!d || !d->Exists())
        return nullptr;
      PlaceWindowAtPackedPos(*d, packed, self);
      return d;
    case 3:
      if (open)
        self->ToggleSubrangeDialog();
      break;
    }
    return nullptr;
  };
  // The subrange dialog object outlives its window: nothing to forget when it closes.
  s.modelessClosing = [self, before = s.modelessClosing](Window *dialog) {
    if (before && dialog != self->SubrangeDialog())
      before(dialog);
  };
}
