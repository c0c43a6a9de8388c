// The master-creation commands of the image window and the drop of files as master frames.

#include "imagewin/view/bitmap_view.h"

#include "image/calib/calib_master.h"
#include "platform/command_enabler.h"
#include "platform/messages.h"
#include "ui/files/dropped_files.h"
#include "ui/progress/msg_box.h"

using namespace platform;

namespace {

struct CreateCommand {
  int id;
  int kind;
  bool fromFiles;
  bool addToExisting;
};

// The commands that add to an existing master exist for darks and flats; the hot pixel rows start
// a new computation.
constexpr CreateCommand kCreateCommands[] = {
    {18282, MasterDark, true, false},     {18283, MasterDark, false, false},
    {18295, MasterDark, true, true},      {18296, MasterDark, false, true},
    {18297, MasterHotpixel, true, false}, {18298, MasterHotpixel, false, false},
    {18402, MasterFlat, true, false},     {18403, MasterFlat, false, false},
    {18414, MasterFlat, true, true},      {18415, MasterFlat, false, true},
};

} // namespace

void BitmapView::CmCreateMaster(int id) {
  for (const CreateCommand &c : kCreateCommands)
    if (c.id == id) {
      CreateMaster(c.kind, c.fromFiles, c.addToExisting);
      return;
    }
}

// Serves the two commands that add the list's frames to a master: 18296 stands for the dark, any
// other id is taken as the flat's. Both need a master to add to and an active list.
void BitmapView::CeCreateMasterInList(CommandEnabler &e) {
  const int kind = e.GetId() == 18296 ? MasterDark : MasterFlat;
  e.Enable(Master(kind).HasImage() && ImageListActive());
}

bool BitmapView::CreateMaster(int kind, bool fromFiles, bool addToExisting) {
  if (fromFiles) {
    FName &folder = kind == MasterFlat ? flatDir_ : corrDir_;
    // The dialog works on a copy, so a cancelled selection leaves the remembered folder as it was.
    FName names = folder;
    names.SetOwner(this);
    names.SetDlgFlags(OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    const NewStr title = MasterText(kind, "%ss auswählen");
    const int offset = names.AskOpen(title.text);
    if (offset <= 0)
      return false;
    ::DroppedFiles files;
    if (files.SetFromMultiSel(names.Buffer(), offset) == 0)
      return false;
    folder.Set(files.Name(0), 0x01);
    SaveMasterFolder(kind);
    // With -1, ComputeMaster may ask whether the files should become the window's list; it does so
    // when the list is empty and the window shows no image.
    return ComputeMaster(kind, &files, addToExisting, -1);
  }
  // Without a list the current image can become the master directly. A hot pixel master is not
  // offered this, as it has to be computed.
  if (!ImageListActive() && kind != MasterHotpixel) {
    const Arry *image = CurrentImage();
    if (!image) {
      ErrorBox(this, "Es sind keine Bilder zur Verarbeitung in der Bilderliste eingetragen!");
      return false;
    }
    const NewStr question = MasterText(
        kind, "Lokales Bild oder Datensatz ohne weitere Prozessierung direkt als Master-%s "
              "übernehmen?");
    const NewStr caption = MasterText(kind, "Master-%s erzeugen");
    const int answer =
        MsgBoxEx(this, 0, question.text, caption.text, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
      return false;
    // "Nein" falls through to the computation below, which then works on the current image with
    // the options of the kind's dialog.
    if (answer == IDYES) {
      CalibMaster &m = Master(kind);
      Arry copy;
      copy.CopyFrom(*image, 0);
      // Checked before the move, so a failed copy leaves the old master in place.
      if (!copy.Data()) {
        ErrorBox(this, "Fehler bei der Übernahme des Bildes!");
        return false;
      }
      m.image = std::move(copy);
      // A copy of undecoded raw data is a raw master (a flat never is).
      const bool bayer = (settingsInUse_->decodeMode & DsModeBayer) != 0;
      const int raw = kind != MasterFlat && HoldsRawData() && !bayer ? 1 : 0;
      SetMaster(kind, DescriptionOrDefault().c_str(), raw | 8, 0);
      return true;
    }
  }
  return ComputeMaster(kind, nullptr, addToExisting, -1);
}

bool BitmapView::ComputeMasterFromDrop(int kind, const platform::DroppedFiles &drop) {
  ::DroppedFiles files;
  if (files.SetFromDrop(&drop, 0) == 0)
    return false;
  // Dropped files become the window's list without a question if it is empty (1); otherwise they
  // serve this computation alone (0).
  return ComputeMaster(kind, &files, false, list_.Size() == 0 ? 1 : 0);
}
