/*
 * Connects the data-set dialogs and number grids to the client and the plot windows by filling
 * their callback hooks. In InstallDataSetDialogs the chained hooks deal with the subrange dialog
 * themselves and pass other cases to the handler that was set before, so the order of installation
 * matters. Its lambdas keep a plain pointer to the client, which must outlive them.
 * InstallPlotGridHooks sets one shared table, whose hooks receive windows as Window pointers and
 * cast them back to the grid classes.
 */
#include "datasets/dialogs/dataset_dialogs.h"

#include "app/client/brelix.h"
#include "datasets/dialogs/brelix_sub_dialog.h"
#include "datasets/dialogs/dset_sel_dialog.h"
#include "datasets/dialogs/pauswahl_dialog.h"
#include "datasets/grid/dbl_grid.h"
#include "datasets/grid/grid_dialog.h"
#include "platform/command_enabler.h"
#include "platform/messages.h"
#include "plot/window/plot_hooks.h"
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
  // The capture copies the old handler before the assignment replaces it; capturing by reference
  // would make the lambda call itself.
  dialogs = [self, before = dialogs](int id, int argument) {
    if (id == kCmSubrange)
      self->ToggleSubrangeDialog();
    else if (before)
      before(id, argument);
    else
      self->NotAvailable();
  };
  auto &checks = s.enablers[static_cast<int>(CommandService::DataSetDialogs)];
  // An id that nobody handles leaves the enabler as it came; there is no counterpart to
  // NotAvailable here.
  checks = [self, before = checks](int id, CommandEnabler &ce) {
    if (id == kCmSubrange)
      self->SubrangeCheck(ce);
    else if (before)
      before(id, ce);
  };

  // This hook and chooseDataSet replace what was set, without calling an earlier handler.
  s.dataSetSubDialog = [self](const SubDialogRequest &request) { self->SubrangeRequest(request); };
  s.chooseDataSet = [self](ClientRequest &r) {
    // The code stays -1 if the dialog stores no choice.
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
    // The dialog object can exist without a window, so both are tested. With left at 100 and dx at
    // -20 the window moves to 80; the flags make the zero size and order ignored.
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
    // Operation 0 asks for the open dialog, 2 opens it if needed and places it, 3 closes it.
    // Closing and unknown operations return null.
    switch (operation) {
    case 0:
      return open ? d : nullptr;
    case 2:
      // The toggle would close an open dialog, hence the test. The pointer is fetched again
      // afterwards because the object may not have existed before.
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

void InstallPlotGridHooks() {
  PlotGridHooks &hooks = ThePlotGridHooks();
  hooks.openEditor = [](Window *owner, const char *title, Arry *x, Arry *y, Arry *z) -> Window * {
    auto *editor = new GridDialog(owner, title, kMsgGridOwner, x, y, z);
    if (!editor->Create()) {
      // Nobody else has seen the editor yet, so a failed creation is cleaned up here.
      delete editor;
      return nullptr;
    }
    editor->Show(SW_SHOW);
    return editor;
  };
  // Accepts windows of other kinds and answers false for them. The hooks below that use
  // static_cast do not check, so callers must pass the matching grid or editor.
  hooks.isEditor = [](Window *window) { return dynamic_cast<GridDialog *>(window) != nullptr; };
  hooks.editorWindow = [](GridDialog *dialog) -> Window * { return dialog; };
  hooks.confirmDiscard = [](Window *editor) {
    return static_cast<GridDialog *>(editor)->ConfirmDiscard();
  };
  hooks.reload = [](Window *editor) { static_cast<GridDialog *>(editor)->Reload(false); };
  hooks.syncState = [](Window *editor) { return static_cast<GridDialog *>(editor)->SyncState(); };
  hooks.setSyncState = [](Window *editor, int state) {
    static_cast<GridDialog *>(editor)->SetSyncState(state);
  };

  hooks.makeNumberGrid = [](Window *parent, int id, double *array, unsigned columns, int rows,
                            const char *rowPattern, int digits) -> Window * {
    auto *grid = new DblGrid(parent, id, array, columns, rows, false, nullptr, rowPattern);
    grid->SetPrecision(digits);
    return grid;
  };
  // Hands the existing grid another array; the precision is not passed, unlike in makeNumberGrid.
  hooks.showNumbers = [](Window *grid, double *array, unsigned columns, int rows,
                         const char *rowPattern) {
    static_cast<DblGrid *>(grid)->SetArray(array, columns, rows, false, nullptr, rowPattern);
  };
  hooks.setRowTitles = [](Window *grid, const char *const *titles) {
    static_cast<DblGrid *>(grid)->SetRowTitles(titles);
  };
  hooks.commitNumbers = [](Window *grid) { return static_cast<DblGrid *>(grid)->CommitEdits(); };

  hooks.plotFromSelection = [](Brelix &client) {
    // The dialog receives the plotting step as a function. It captures nothing and works on the
    // entries and palette the dialog passes in, so it depends on no local state here.
    PAuswahlDialog dialog(client, [](PlotSelection &entries, int target[2], Window *owner,
                                     ColorPalette &palette, int mode) {
      return entries.PlotInto(target, owner, &palette, mode);
    });
    dialog.RunModal();
  };
}
