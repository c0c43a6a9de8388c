/*
 * Keeps one dialog object per client in a map and treats the object and its window as separate
 * things: the object may be in the map while Exists() is false, and opening then creates the
 * window again. InstallManagementDialog ties this to the client by wrapping four of its service
 * hooks, each wrapper holding the hook it replaces. Notices from the client reach the dialog only
 * while its window is open.
 */
#include "datasets/dialogs/manage/zuws_manager.h"

#include "app/client/brelix.h"
#include "app/mdi/dmdi_child.h"
#include "datasets/dialogs/manage/zuws_dialog.h"
#include "datasets/model/plot_selection.h"
#include "platform/command_enabler.h"
#include "ui/shell/packed_window_pos.h"
#include "ui/shell/shell_ids.h"

#include <map>

using namespace platform;

namespace {

constexpr int kCmManage = 7192;

// One dialog per client. The client owns it as its child window object; the dialog takes
// itself off this list when it goes.
std::map<const Brelix *, ZuwsDialog *> &Dialogs() {
  static std::map<const Brelix *, ZuwsDialog *> dialogs;
  return dialogs;
}

// The code counts only when the object is made here; an existing object is returned unchanged. The
// slot is a reference into the map, so the new pointer is stored by the assignment itself.
ZuwsDialog *Make(Brelix &client, int code) {
  ZuwsDialog *&slot = Dialogs()[&client];
  if (!slot) {
    slot = new ZuwsDialog(&client, code);
    // The plot button: a new plot of the one set, its frame activated by the dialog.
    slot->SetPlotMaker([&client](PlotSelection &selection, Window *owner) -> DMDIChild * {
      int32_t target[2] = {0, 0};
      Window *plot = selection.PlotInto(target, owner, &client.palette, PlotCurves);
      // The plot window's parent is the frame to activate. The result is null when no plot was
      // made or the parent is no DMDIChild, and the dialog then activates nothing.
      return plot ? dynamic_cast<DMDIChild *>(plot->GetParent()) : nullptr;
    });
  }
  return slot;
}

} // namespace

ZuwsDialog *ManagementDialog(Brelix &client, bool make) {
  if (make)
    return Make(client, 2);
  // find leaves the map as it is, where operator[] would add an empty entry for each client asked
  // about.
  auto it = Dialogs().find(&client);
  return it == Dialogs().end() ? nullptr : it->second;
}

void ForgetManagementDialog(const ZuwsDialog *dialog) {
  // The entry is found by its value and the pointer is only compared, not followed, so the call
  // works while the dialog is being destroyed.
  std::erase_if(Dialogs(), [dialog](const auto &entry) { return entry.second == dialog; });
}

ZuwsDialog *OpenManagementDialog(Brelix &client) {
  ZuwsDialog *d = ManagementDialog(client, false);
  return d && d->Exists() ? d : nullptr;
}

void ToggleManagementDialog(Brelix &client) {
  if (ZuwsDialog *open = OpenManagementDialog(client)) {
    open->CloseModeless(IDCANCEL);
    return;
  }
  OpenManagementDialogAt(client, kNoWindowPos);
}

ZuwsDialog *OpenManagementDialogAt(Brelix &client, uint32_t packed) {
  ZuwsDialog *d = Make(client, 2);
  if (!d->Exists()) {
    // When the window cannot be made, the object stays in the map and a later call tries again.
    if (!d->CreateWithIcon(ApplicationModule(), kLargeIconId))
      return nullptr;
    PlaceWindowAtPackedPos(*d, packed, &client);
    d->Show(SW_SHOW);
  } else {
    PlaceWindowAtPackedPos(*d, packed, &client);
  }
  return d;
}

void ShowManagementDialog(Brelix &client, int code) {
  ZuwsDialog *d = ManagementDialog(client, false);
  // A new object gets the code through its constructor. One that was there before, open or closed,
  // has to be switched by ShowPageAndSet at the end, once its window exists.
  const bool fresh = !d;
  if (!d)
    d = Make(client, code);
  if (!d->Exists()) {
    if (!d->CreateWithIcon(ApplicationModule(), kLargeIconId))
      return;
    d->Show(SW_SHOW);
  } else {
    d->Show(d->IsMinimized() ? SW_RESTORE : SW_SHOW);
  }
  d->SetFocus();
  if (!fresh)
    d->ShowPageAndSet(code);
}

void UpdateManagementDialog(Brelix &client, unsigned flags) {
  if (ZuwsDialog *d = OpenManagementDialog(client))
    d->Refresh(flags);
}

void ManagementCurveChanged(Brelix &client, int index) {
  if (ZuwsDialog *d = OpenManagementDialog(client))
    d->CurveChanged(index);
}

void InstallManagementDialog(Brelix &client) {
  Brelix *self = &client;
  auto &hook = client.services.commands[static_cast<int>(CommandService::DataSetDialogs)];
  // The capture copies the former hook before the assignment replaces it, so the wrapper calls the
  // old handler and not itself.
  hook = [self, before = hook](int id, int argument) {
    if (id == kCmManage)
      ToggleManagementDialog(*self);
    else if (before)
      before(id, argument);
  };
  // Bits 0x10-0x70 are list and set notices; 0x100 a changed curve layout of every set.
  auto &tell = client.services.tellDataSetDialogs;
  tell = [self, before = tell](uint32_t flags) {
    if (before)
      before(flags);
    // The two tests are independent: flags 0x110 lead to a refresh and to a curve update. The
    // former hook has already run with the full flags.
    if (flags & 0x70)
      UpdateManagementDialog(*self, flags);
    if (flags & 0x100)
      ManagementCurveChanged(*self, -1);
  };
  // The project's view of the dialog (which 0); other dialogs go on to the hook before.
  auto &modeless = client.services.modelessDialog;
  modeless = [self, before = modeless](int which, int operation, uint32_t packed) -> Window * {
    if (which != 0)
      return before ? before(which, operation, packed) : nullptr;
    switch (operation) {
    case 0:
      return OpenManagementDialog(*self);
    case 2:
      return OpenManagementDialogAt(*self, packed);
    case 3:
      if (ZuwsDialog *open = OpenManagementDialog(*self))
        open->CloseModeless(IDCANCEL);
      break;
    case 6:
      // This asks for the object and not for the open window, so the position is reset for a
      // closed dialog too.
      if (ZuwsDialog *d = ManagementDialog(*self, false))
        d->SetPosition(kZuwsNoPosition);
      break;
    }
    return nullptr;
  };
  auto &enabler = client.services.enablers[static_cast<int>(CommandService::DataSetDialogs)];
  enabler = [self, before = enabler](int id, CommandEnabler &ce) {
    if (id == kCmManage) {
      ce.Enable(true);
      ce.SetCheck(OpenManagementDialog(*self) ? 1 : 0);
    } else if (before) {
      before(id, ce);
    }
  };
}
