// The main client's side of the data-entry windows: opening one for a data set (command 7187,
// request 16), restoring one from a project, and their window kind.

#include "app/client/brelix.h"
#include "app/mdi/window_kinds.h"
#include "app/project/project_records.h"
#include "app/project/project_writer.h"
#include "base/datafile/xdf_file.h"
#include "datasets/grid/dset_grid.h"
#include "datasets/grid/dset_grid_settings.h"
#include "datasets/grid/grid_dialog.h"
#include "datasets/grid/grid_frame.h"
#include "platform/messages.h"

using namespace platform;

namespace {

constexpr const char *kWhichDataSet = "Welcher Datensatz soll bearbeitet werden?";
constexpr const char *kBadIndex = "Formatfehler: Ungültiger Datensatzindex!";
constexpr int kCmOpenGrid = 7187;

// With noZ set, Z is passed as null, so the set is judged by X and Y alone even if its Z array
// still holds data.
bool Editable(const BrelixData &set) {
  return CanEdit(ClassifyXYZ(&set.X, &set.Y, set.noZ ? nullptr : &set.Z));
}

bool Is3DSet(const BrelixData &set) {
  return (ClassifyXYZ(&set.X, &set.Y, set.noZ ? nullptr : &set.Z) & XyzSurface) != 0;
}

Brelix *AsClient(MdiClient &client) { return dynamic_cast<Brelix *>(&client); }

} // namespace

// Loops until a set has a window or the user gives up. A negative or unknown index leads to the
// question; a set that cannot be edited leads back to it by way of index -1.
DMDIChild *Brelix::OpenGridFrame(int index) {
  for (;;) {
    BrelixData *set = index >= 0 ? DataSet(index) : nullptr;
    if (!set) {
      index = AskTargetDataSet(kWhichDataSet, -1, 0, nullptr);
      if (index < 0)
        return nullptr;
      set = DataSet(index);
      if (!set)
        return nullptr;
    }
    // A set has at most one editor, so an open one is restored, raised and focused instead of
    // making a second.
    if (GridFrame *open = set->editor) {
      if (open->IsMinimized())
        open->Show(SW_RESTORE);
      open->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      layers.AddToCurrentLayer(*open);
      open->SetFocus();
      return open;
    }
    if (!Editable(*set)) {
      // With fewer than two sets there is no other one to offer, so asking again would never end
      // differently.
      if (DataSetCount() < 2)
        return nullptr;
      ShowError(CannotEditText());
      index = -1;
      continue;
    }
    auto *frame = new GridFrame(*this, 0, set);
    // The link is set before the window is created, so a failed creation has to clear it before
    // the frame is deleted; otherwise the set would keep a dangling pointer.
    set->editor = frame;
    const bool wide = Is3DSet(*set);
    if (!frame->CreateShown(wide ? 640 : 320, 480, CurrentLayerIndex())) {
      set->editor = nullptr;
      delete frame;
      return nullptr;
    }
    ActivateChild(frame);
    return frame;
  }
}

// Returns an error text or null. Null does not prove that a window was made: it also comes back
// when the set already has an editor or creation fails, so callers look at made.
const char *Brelix::RestoreGridFrame(const ProjectWindowRecord &record, xdfile &file, int32_t id,
                                     DMDIChild **made) {
  if (made)
    *made = nullptr;
  DSetGridSettings settings;
  settings.FromWords(record.extra);
  BrelixData *set = DataSet(static_cast<int>(settings.owner));
  // The owner word is unsigned: 0xFFFFFFFF would become index -1 in the cast, so anything above
  // 0x7FFFFFFF is refused.
  if (!set || settings.owner > 0x7FFFFFFF)
    return kBadIndex;
  d2DSet saved;
  d2DSet *shown = set;
  // With either bit set, the grid's data are read from the project file and shown in place of the
  // live set; the frame is still linked to the live set through editor.
  if (settings.flags & (DSetGridSettings::kModified | kGridSyncBit)) {
    if (const char *error = file.ReadDataSetObject(-1, saved, 3, nullptr, nullptr))
      return error;
    saved.noZ = saved.Z.Dims() ? 0 : 1;
    shown = &saved;
  } else if (!Editable(*set)) {
    return kBadIndex;
  }
  if (set->editor)
    return nullptr;
  auto *frame = new GridFrame(*this, id, shown);
  set->editor = frame;
  if (!frame->CreateFromRecord(record.Rect(), record.style, record.layerWord)) {
    set->editor = nullptr;
    delete frame;
    return nullptr;
  }
  frame->ApplySavedWords(record.extra);
  if (made)
    *made = frame;
  return nullptr;
}

void RegisterGridWindowKind() {
  WindowKindEntry grid;
  grid.kind = WindowKind::DataGrid;
  // Both callbacks return null for a client that is not a Brelix, since AsClient is a checked
  // cast.
  grid.create = [](MdiClient &client) -> DMDIChild * {
    Brelix *brelix = AsClient(client);
    return brelix ? brelix->OpenGridFrame(-1) : nullptr;
  };
  grid.readRecord = [](MdiClient &client, const ProjectWindowRecord &record,
                       xdfile &project) -> DMDIChild * {
    Brelix *brelix = AsClient(client);
    if (!brelix)
      return nullptr;
    DMDIChild *made = nullptr;
    // The callback can only return a window, so the error text travels separately and made stays
    // null.
    if (const char *message = brelix->RestoreGridFrame(record, project, record.WindowId(), &made))
      SetProjectRestoreError(message);
    return made;
  };
  RegisterWindowKind(std::move(grid));
}

void InstallGridWindows(Brelix &client) {
  Brelix *self = &client;
  auto &dialogs = client.services.commands[static_cast<int>(CommandService::DataSetDialogs)];
  // The capture copies the earlier handler before the assignment replaces it, so other command ids
  // still reach it. The lambda holds a plain pointer to the client, whose own services store it.
  dialogs = [self, before = dialogs](int id, int argument) {
    if (id == kCmOpenGrid)
      self->OpenGridFrame(-1);
    else if (before)
      before(id, argument);
  };
  client.services.openGrid = [self](int index) { return self->OpenGridFrame(index) != nullptr; };
}
