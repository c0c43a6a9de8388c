/*
 * Fills the bad-pixel slot from a text file and repairs master images with the list held there.
 * Loading settles all questions and the crop change first and writes the slot only afterwards, so
 * a cancelled load leaves the list as it was. The menu command runs its checks and questions, then
 * hands over to ApplyBadPixels, which derives the interpolation mode from the decoding settings
 * and the master's flags. Both paths end by telling the host to refresh and to mark the state as
 * modified.
 */
#include "stack/calib/master_bad_pixels.h"

#include "base/array/arr_iter.h"
#include "base/datafile/data_file_error.h"
#include "base/datafile/file_names.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "stack/calib/crop_file.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr const char *kLoadCaption = "Badpixel- und Crop-Daten laden";
constexpr const char *kNoContent =
    "Die ausgewählte Datei enthält keine Badpixel- oder Crop-Angaben!";
constexpr const char *kMasterCaption = "Badpixel-Interpolation von Korrekturbildern";

int Ask(BadPixelHost &host, const std::string &text, const char *caption, unsigned type) {
  return platform::GetPrompter().MessageBox(host.Owner(), text, caption, type);
}

bool HasListData(CalibMaster &slot) { return slot.HasImage() || slot.IsPending(); }

// After the interpolation wrote word 0 of the repaired sites, a grey flat gets its three colour
// words equal again.
void MakeGrey(const Arry &image) {
  // Only images with 8-byte elements are handled; bytes 6 and 7, the fourth word, keep their
  // value.
  ArrNDIter it;
  if (image.ElementSize() != 8 || !it.Init(&image))
    return;
  do {
    unsigned char *p = reinterpret_cast<unsigned char *>(it.address);
    std::memcpy(p + 2, p, 2);
    std::memcpy(p + 4, p, 2);
  } while (it.Next());
}

} // namespace

bool LoadBadPixelFile(BadPixelHost &host, const std::string &fileName) {
  using namespace platform;
  BadPixelFileData file = ReadBadPixelFile(fileName);
  if (!file.opened) {
    const char *why = DataFileErrorText(ENOENT);
    Ask(host, fileName + " :\n\n" + (why ? why : ""), "Fehler:", MB_OK | MB_ICONERROR);
    return false;
  }
  CalibMaster &slot = host.Master(MasterBadpixel);
  BadPixelList current;
  BadPixelList::Parse(current, &slot.image);
  // The old crop is taken now because the slot's image is rewritten further down.
  const CropRecord windowCrop = current.Crop();

  // A file with nothing but a height line also counts as having no content.
  if (file.entries.empty() && !file.crop) {
    if (!HasListData(slot)) {
      Ask(host, kNoContent, "Achtung:", MB_OK | MB_ICONWARNING);
      return true;
    }
    const std::string question =
        std::string(kNoContent) +
        "\r\nSollen die aktuellen Badpixel- und Crop-Daten gelöscht werden";
    if (Ask(host, question, kLoadCaption, MB_YESNO | MB_ICONQUESTION) == IDYES && slot.HasImage()) {
      host.MarkModified();
      // The list is cleared only once the host has accepted the removal of the crop; otherwise
      // image and crop would disagree.
      if (host.ApplyCropChange(CropRecord{})) {
        slot.ClearImage();
        host.Reload();
      }
    }
    return true;
  }

  bool keepCrop = false;
  bool keepList = false;
  // At most one of the two questions below can appear: this one needs a file without a crop, the
  // next one a file without entries, and a file lacking both has already been dealt with.
  if (!file.crop && !windowCrop.IsZero()) {
    const int answer = Ask(host,
                           "Soll die aktuelle Crop-Einstellung erhalten bleiben?\r\n(Die geladene "
                           "Badpixel-Datei enthält keine Crop-Angaben.)",
                           kLoadCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
      return false;
    keepCrop = answer == IDYES;
  }
  if (file.entries.empty() && current.count > 0) {
    const int answer = Ask(host,
                           "Soll die aktuelle Badpixel-Liste erhalten bleiben?\r\n(Die geladene "
                           "Badpixel-Datei enthält nur Crop-Angaben.)",
                           kLoadCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
      return false;
    keepList = answer == IDYES;
  }

  // A file without a crop line stands for zero margins. If the window has a left margin of 10 and
  // the user chose not to keep it, the host is asked to change to no crop; if both are zero, or
  // the crop is kept, the host is not called.
  const CropRecord fileCrop = file.crop.value_or(CropRecord{});
  const bool accepted =
      keepCrop || (fileCrop.IsZero() && windowCrop.IsZero()) || host.ApplyCropChange(fileCrop);
  if (!accepted)
    return false;

  const CropRecord newCrop = keepCrop ? windowCrop : fileCrop;
  if (keepList) {
    // Keeping the list means that only the crop record in the existing image is replaced; the
    // entries stay.
    SetListCropRecord(newCrop, slot.image);
  } else {
    BadPixelList view;
    BadPixelList::Build(view, file.entries.data(), static_cast<uint32_t>(file.entries.size()),
                        &newCrop, file.height, slot.image);
  }

  slot.fileName.Assign(fileName.c_str());
  slot.Set(CalibMaster::Stored, false);
  // A reload keeps the slot's weight and description; a fresh load resets both and takes the
  // description from the file name.
  if (slot.Has(CalibMaster::Reloading)) {
    slot.Set(CalibMaster::Reloading, false);
  } else {
    slot.weight = 0;
    slot.description.Assign(GetFileName(fileName.c_str()));
    slot.Set(CalibMaster::Raw, true);
  }
  slot.Set(CalibMaster::Pending, false);
  host.MarkModified();
  host.Reload();
  return true;
}

// With ask set, a missing current image ends the call with a notice. Returns true only if the
// interpolation reported success; only then are the description, the Stored flag and the display
// updated.
bool ApplyBadPixels(BadPixelHost &host, int kind, bool ask) {
  using namespace platform;
  if (ask && host.CurrentImage() == nullptr) {
    Ask(host,
        "Nach Auswahl der Lights und Einstellen des Bildformats können die Korrektur-Frames nach "
        "den Badpixeldaten interpoliert werden.",
        "Neue Korrekturdaten:", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  CalibMaster &master = host.Master(kind);
  const int pattern = BayerPatternOf(host.DecodeModeWord());
  // Stays -1 when the decoding settings give no Bayer pattern. Darks and biases use the pattern
  // itself.
  int mode = -1;
  bool greyFlat = false;
  if (pattern >= 0) {
    if (kind == MasterDark || kind == MasterBias) {
      mode = pattern;
    } else if (kind == MasterFlat) {
      host.PrepareFlatForBayer();
      // Read after PrepareFlatForBayer, so that the flat's flags are those after its preparation.
      // The shift binds before the mask, giving 0 to 3; a flat that is not grey uses 4 to 7, so
      // pattern 2 becomes mode 6.
      mode = static_cast<int>(master.flags >> CalibMaster::kPatternShift & 3);
      greyFlat = master.Has(CalibMaster::Grey);
      if (!greyFlat)
        mode += 4;
      master.Set(CalibMaster::Raw, false); // word 3 must be prepared again
    }
  }
  if (!master.HasImage())
    return false;
  BadPixelList list;
  BadPixelList::Parse(list, &host.Master(MasterBadpixel).image);
  // The whole master, not the view cut to the crop.
  Arry whole(master.image, master.image.Type(), Arry::CopyShare | Arry::CopyAllRecords);
  // whole shares its pixels with the master, so the repair needs no copying back. On failure the
  // function leaves before it touches the description or the Stored flag.
  if (!list.InterpolateImage(whole, mode))
    return false;
  // The pixels now differ from the file they came from.
  master.Set(CalibMaster::Stored, false);
  PrependBadPixelCount(master.description, static_cast<int>(list.count));
  if (greyFlat)
    MakeGrey(whole);
  host.RefreshForMaster(kind);
  host.MarkModified();
  return true;
}

// Goes from silent conditions to questions: an empty list or an empty slot ends the command
// without a message, and any refusal ends it before the master is changed.
void InterpolateMasterCommand(BadPixelHost &host, int kind) {
  using namespace platform;
  if (BadPixelCount(&host.Master(MasterBadpixel).image) < 1)
    return;
  CalibMaster &master = host.Master(kind);
  if (!master.HasImage() && !master.IsPending())
    return;
  if (kind == MasterBias && !host.CheckBias())
    return;
  if (host.CurrentImage() == nullptr &&
      Ask(host,
          "Erst nach Auswahl der Lights und Einstellen des Bildformats können die Korrektur-Frames "
          "nach den Badpixeldaten korrekt interpoliert werden.\n\nTrotzdem fortfahren?",
          "Badpixel-Interpolation von Korrekturbildern:", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (kind == MasterDark || kind == MasterBias) {
    // The Raw flag is read from the dark master even when the command is for the bias.
    const bool darkRaw = host.RawDarkFlag() && host.Master(MasterDark).Has(CalibMaster::Raw);
    if (darkRaw &&
        Ask(host,
            "Raw-Darks und -Bias brauchen nicht interpoliert werden, weil der Raw-Abzug schon vor "
            "der Badpixel-Korrektur durchgeführt wird!\n\nSoll die Interpolation trotzdem "
            "durchgeführt werden?",
            kMasterCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    if (kind == MasterBias &&
        Ask(host,
            "Achtung: Bias-Bilder werden bei Bedarf immer neu geladen. Für eine dauerhafte "
            "Badpixel-Korrektur muss ein Bias als Light oder Dark ausgewählt, interpoliert und "
            "gespeichert werden!",
            kMasterCaption, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
      return;
  }
  // ask is false because the missing current image was already confirmed above; with true,
  // ApplyBadPixels would stop despite the user's consent.
  ApplyBadPixels(host, kind, false);
}
