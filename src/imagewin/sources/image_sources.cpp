// Which image the window works on (own image, local result, list master, data set), how the
// list's master changes, and the questions that protect unsaved work.
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/frame/bitmap_frame.h"
#include "imagewin/qim/edit_source_state.h"
#include "imagewin/regions/region_list.h"
#include "imagewin/sources/master_files.h"
#include "imagewin/view/bitmap_view.h"
#include "ui/progress/msg_box.h"

#include <filesystem>

using namespace platform;

namespace {

// Switches the window between its picture sources: mode 0 is its own image, 1 and 2 the list
// master, 3 a data set. SetImageSource is the hub: UseLocalImage, SetListMaster and ChangeMaster
// prepare list_ first and then call it, and it drops what the new source does not use. Loading the
// master's pixels is a separate step through ShowMaster. The question methods run before work is
// lost, and their answers decide whether a change goes on. PasteList and ChooseEditSource join
// these steps for a loaded list and for an edit that was just read.
constexpr uint16_t kOddRows = 0x100;
constexpr const char *kMasterCaption = "Master-Bild wechseln";
constexpr const char *kListCaption = "Bilder-Liste laden oder einfügen";

bool HasPixels(const Arry &a) { return a.Rank() >= 2 && a.Data() && a.Count() > 0; }

bool FileExists(const char *name) {
  std::error_code ec;
  return name && *name && std::filesystem::is_regular_file(name, ec);
}

std::string FolderOf(const std::string &name) {
  const size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : name.substr(0, cut);
}

} // namespace

bool BitmapView::ImageListActive() const { return list_.active && list_.Size() > 0; }

bool BitmapView::HasLocalImage() const { return HasPixels(localImage_); }

void BitmapView::SetImageSource(int mode) {
  // Master index 0 has no switched-off form of its own (~0 reads as "none"), so it stays on
  // rather than being lost.
  const bool masterOn = mode == 1 || mode == 2;
  // A switched-off master is held as the complement of its index: 3 becomes -4, and ~(-4) is 3
  // again. SetMasterEnabled is therefore called just when the state has to flip, and -1, no
  // master, is left alone.
  if (masterOn ? list_.master < -1 : list_.master > 0)
    list_.SetMasterEnabled(masterOn);
  // Detaching maps index 0 to -2 and 3 to -5, so a detached index is -2 or lower, and the same
  // formula turns -5 back into 3.
  if (mode != 3 && dataSet_ >= 0) {
    // Detached, but offered again by the next data-set choice.
    dataSet_ = -dataSet_ - 2;
    dataSetField_.Clear();
  }
  if (mode == 0 || mode == 3)
    fileState_ = 0;
  // The own image is shared into image_, not duplicated. The other modes release localImage_, so a
  // caller that still needs its pixels must take them out before the switch.
  if (mode == 0) {
    image_.Clear();
    if (HasPixels(localImage_))
      image_.Assign(localImage_, Arry::CopyShare);
    rawFlags_ = 0;
  } else {
    localImage_.Clear();
  }
  // The bit follows the image that is current after the switch: 1025 rows set it, 1024 clear it.
  // Without an image the old bit stays.
  if (const Arry *current = CurrentImage()) {
    const bool odd = current->DimSize(1) & 1;
    settings_.decodeMode = static_cast<uint16_t>(odd ? settings_.decodeMode | kOddRows
                                                     : settings_.decodeMode & ~kOddRows);
  }
  for (int kind : {int(MasterDark), int(MasterFlat)})
    Master(kind).flags &= ~(0x10u | 0x10000u);
  // Modes 0, 1 and 3 start a new description, so callers that want to keep the text save history_
  // before the call and put it back afterwards. Mode 2 keeps it and tries to fit a dark for which
  // DarkMatchesImage returns 0.
  if (mode != 2) {
    historyCounter_ = 1;
    history_.Assign("");
    stars_.Clear();
  } else if (DarkMatchesImage(MasterDark, 0) == 0 && Master(MasterDark).HasImage()) {
    if (FitMasterToImage(MasterDark))
      RequestRedraw(true);
  }
  MarkModified();
}

void BitmapView::ShowLocalImage() {
  image_.Clear();
  if (HasPixels(localImage_))
    image_.Assign(localImage_, Arry::CopyShare);
}

// Returns false with nothing changed for an empty image. With keep set the pixels are swapped, so
// the caller's array then holds the former local image; otherwise the caller's array stays as it
// is.
bool BitmapView::UseLocalImage(Arry &image, bool keep, bool result) {
  if (!HasPixels(image))
    return false;
  // Read before localImage_ and the decode mode change, because it describes the data the result
  // came from.
  const bool grey = HoldsGreyData();
  if (keep) {
    localImage_.Swap(image);
  } else {
    // Copied into a temporary first, so a failed allocation leaves localImage_ as it was.
    Arry copy;
    copy.CopyFrom(image, 0);
    localImage_ = std::move(copy);
  }
  if (list_.active) {
    list_.active = 0;
    if (list_.Size() > 0)
      MsgBoxEx(this, 18162, "Achtung: Die Bilderliste wurde deaktiviert!",
               "Bearbeitetes Bild lokal verwenden", MB_OK | MB_ICONWARNING);
  }
  // The description stays with the edited result.
  NewStr description = history_;
  SetImageSource(0);
  history_ = std::move(description);
  // KeepGreyMark below accepts grey data only in mode 1, so the mode field has to be set before it
  // runs.
  settings_.decodeMode = static_cast<uint16_t>((settings_.decodeMode & ~DsModeMask) | 1);
  EnableMaster(MasterDark, 0);
  EnableMaster(MasterFlat, 0);
  ClearCropMargins();
  DeriveValueScale(result);
  KeepGreyMark(grey);
  Refresh();
  return true;
}

void BitmapView::KeepGreyMark(bool sourceGrey) {
  // The source must be grey, the mode 1, and CountNonZeroGrey must not return a negative value; a
  // count of 0 still passes. If one condition fails the single-channel flag goes too, while
  // success leaves that flag as it was.
  const bool grey = sourceGrey && (settings_.decodeMode & DsModeMask) == 1 &&
                    CountNonZeroGrey(localImage_) >= 0;
  fileFormat_ = grey ? fileFormat_ | ImgFmtMonochrome
                     : fileFormat_ & ~(ImgFmtSingleChannel | ImgFmtMonochrome);
}

// Selects the master and drops the own image, but does not load the master's pixels as StartList
// does.
void BitmapView::SetListMaster(int n) {
  list_.SetMasterIndex(n);
  list_.active = 1;
  SetImageSource(1);
}

void BitmapView::StartList() {
  list_.SetMasterIndex(0);
  list_.active = 1;
  SetImageSource(1);
  history_.Assign("");
  ShowMaster(true);
}

void BitmapView::ActivateList() {
  // With a picture present the list is just marked active, so view and description stay. Without
  // one the list starts at its first entry.
  if (CurrentImage()) {
    list_.active = 1;
    UpdateTitle();
  } else {
    StartList();
  }
  MarkModified();
}

void BitmapView::ToggleList() {
  // An empty list cannot be switched on, but one that is still active can be switched off.
  if (!list_.active && list_.Size() == 0)
    return;
  list_.active = list_.active ? 0 : 1;
  UpdateTitle();
}

// --- master change ----------------------------------------------------------------------------

bool BitmapView::ChangeMaster(int n, bool ask) {
  if (!list_.IsValidIndex(n))
    return false;
  auto yes = [this](const char *text) {
    return MsgBoxEx(this, 0, text, kMasterCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
  };
  // The result steers both the questions and the rebase: 0 means the entry is not aligned yet, and
  // 1 makes SetMaster below run without a rebase.
  const int check = list_.CheckNewMaster(n);
  if (check == 0) {
    if (!yes("Das ausgewählte Bild ist noch nicht justiert.\nWenn es als Master-Bild gewählt "
             "wird, gehen alle Justierungen verloren!\nTrotzdem fortfahren?"))
      return false;
  } else {
    bool distortion = false, anisotropic = false, cubic = false;
    // Entries other than the current master count only with more than two matches. The search ends
    // at the first cubic transform, because that question replaces the weaker ones.
    for (int i = list_.Size() - 1; i >= 0 && !cubic; --i) {
      const PolyTransform &t = list_.Entry(i)->alignment.transform;
      if (i == list_.master) {
        distortion = distortion || t.order == PolyTransform::KindDistortion;
      } else if (t.order > 0 && t.N_match > 2) {
        if (t.order == PolyTransform::KindCubic)
          cubic = true;
        else if (t.order == PolyTransform::KindLinear && !t.IsSimilarity())
          anisotropic = true;
      }
    }
    if (cubic && !yes("Die Bilderliste enthält Transformationen 3. Ordnung, die bei einem "
                      "Masterwechsel nicht korrekt angepasst werden können!\nTrotzdem "
                      "fortfahren?"))
      return false;
    // At most one of these is asked, in the order distortion, anisotropic, plain confirmation. A
    // false ask suppresses just the plain one; the warnings still appear.
    if (!cubic) {
      if (distortion) {
        if (!yes("Der neue Master besitzt Daten zur Verzeichnungskorrektur, die eventuell noch "
                 "angepasst werden müssen!\nTrotzdem fortfahren?"))
          return false;
      } else if (anisotropic) {
        if (!yes("Die Bilderliste enthält anisotrope Transformationen, die bei einem "
                 "Masterwechsel nicht korrekt angepasst werden können!\nTrotzdem fortfahren?"))
          return false;
      } else if (ask) {
        const NewStr text("Bild %d als Master wählen?", n + 1);
        if (!yes(text.text))
          return false;
      }
    }
  }

  // The old size, to keep the new master's centre where the old one's was.
  int64_t oldW = 0, oldH = 0;
  // Taken from the own image, else the data set, else the list master, before SetMaster and
  // ShowMaster replace them.
  if (HasPixels(localImage_)) {
    oldW = localImage_.DimSize(0);
    oldH = localImage_.DimSize(1);
  } else if (dataSet_ >= 0 && HasPixels(dataSetField_)) {
    oldW = dataSetField_.DimSize(0);
    oldH = dataSetField_.DimSize(1);
  } else if (ImageListActive() && list_.HasMaster()) {
    oldW = list_.MasterEntry()->width;
    oldH = list_.MasterEntry()->height;
  }
  const bool oldKnown = oldW > 0 && oldH > 0;

  ImageAlignment rebase;
  // With check at 1 rebase keeps its initial values; otherwise SetMaster receives it to fill in.
  if (!list_.SetMaster(n, check == 1 ? nullptr : &rebase))
    return false;
  historyCounter_ = 1;
  history_.Assign("");
  stars_.Clear();
  if (!ShowMaster(true))
    return false;
  if (const Arry *shown = CurrentImage(); oldKnown && shown) {
    // The centre moves by half the size difference, and shifts count 256 to the pixel, hence the
    // factor 128: from 4000 to 3800 columns, 200 * 128 = 25600 is 100 pixels. The casts keep the
    // difference signed when the new image is larger. BuildTransform must follow, so that the
    // transform includes the corrected shift.
    rebase.dx -= static_cast<float>((oldW - int64_t(shown->DimSize(0))) * 128);
    rebase.dy -= static_cast<float>((oldH - int64_t(shown->DimSize(1))) * 128);
    rebase.BuildTransform();
  }
  // Measured after ShowMaster, so sub-fields and regions are transformed against the new image's
  // size.
  const regions::ImageExtent e = ImageSize();
  subFields_.Transform(rebase, CurrentImage() ? &e : nullptr);
  regions::TransformRegions(regionList_, rebase, CurrentImage() ? &e : nullptr);
  list_.active = 1;
  // Mode 2 leaves history_ and stars_ as they are after ShowMaster; mode 1 would clear them again.
  SetImageSource(2);
  return true;
}

bool BitmapView::ChooseMaster(int n, bool ask) {
  if (n == list_.master)
    return false;
  const bool hadMaster = list_.HasMaster();
  // Here the loss of the current image is the question that matters, so it stands in for the plain
  // confirmation. The alignment warnings can still follow.
  if (!hadMaster) {
    if (MsgBoxEx(this, 0,
                 "Wenn eine Datei als Master-Bild gewählt wird, geht das aktuelle Bild "
                 "verloren!\nTrotzdem fortfahren?",
                 "Master-Bild auswählen", MB_YESNO | MB_ICONQUESTION) != IDYES)
      return false;
    ask = false;
  }
  const int current = subFields_.current;
  const regions::ImageExtent e = ImageSize();
  // Judged with the old image size, because ChangeMaster transforms the sub-fields. A partial
  // selection is put back after the change.
  const bool partial = current >= 0 && regions::IsPartialSubField(subFields_.fields[current],
                                                                  CurrentImage() ? &e : nullptr);
  const bool changed = ChangeMaster(n, ask);
  if (changed && hadMaster && partial) {
    subFields_.current = current;
    RequestRedraw(true);
  }
  MarkModified();
  return changed;
}

// --- questions --------------------------------------------------------------------------------

bool BitmapView::AskSaveEdit(const char *text) {
  // True lets the caller go on. That holds when there is nothing to ask about and for No; Yes
  // passes on the result of SaveEdit, and Cancel stops the caller.
  if (!frame_ || !frame_->StateQuery(-1))
    return true;
  switch (MsgBoxEx(this, 0, text, frame_->GetCaption().c_str(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
  case IDYES:
    return SaveEdit(false, 0, false);
  case IDNO:
    return true;
  default:
    return false;
  }
}

bool BitmapView::ConfirmListOverwrite() {
  if (list_.Size() <= 1)
    return true;
  return AskSaveEdit(
      "Soll die aktuelle Bildbearbeitung vor dem Überschreiben der Bilderliste gespeichert "
      "werden?");
}

int BitmapView::AskKeepCurrent() {
  // Gives 1 to keep, 0 to drop and -1 for cancel. A filled list is asked about before an own
  // image, and with neither the answer is 0 without a box.
  const char *text = list_.Size() > 0  ? "Sollen die bisher ausgewählten Bilder erhalten bleiben?"
                     : HasLocalImage() ? "Soll das lokale Bild erhalten bleiben?"
                                       : nullptr;
  if (!text)
    return 0;
  switch (MsgBoxEx(this, 0, text, kListCaption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
  case IDYES:
    return 1;
  case IDNO:
    return 0;
  default:
    return -1;
  }
}

const char *BitmapView::PasteList(xdfile &file, int32_t n) {
  // Cancel leaves before the list is touched and still returns a non-null pointer, so null stands
  // for a completed load.
  const int keep = AskKeepCurrent();
  if (keep < 0)
    return "";
  if (keep == 0)
    list_.Clear();
  const char *error = list_.Load(file, n, nullptr);
  if (!error) {
    list_.active = 1;
    // When the old entries were kept, the chosen master and the picture stay too; a replaced list
    // starts again at index 0.
    if (keep == 0) {
      list_.SetMasterIndex(0);
      SetImageSource(1);
      ShowMaster(true);
    }
  }
  // Needed after a failed load as well, since the old entries may already have been cleared.
  MarkModified();
  return error;
}

// --- the source after an image edit was read ---------------------------------------------------

bool BitmapView::RelocateListMaster(const char *data) {
  // True lets ChooseEditSource show the list master, and a master without a name or with an
  // existing file passes at once. A declined or unsuccessful relocation gives false.
  const char *masterName = list_.MasterFileName();
  if (!masterName || !*masterName || FileExists(masterName))
    return true;
  const std::string master = masterName;
  const std::string caption = frame_ ? frame_->GetCaption() : std::string();
  const std::string beside = FindBeside(master.c_str(), data);
  if (!beside.empty()) {
    const NewStr text(
        "Die Bilddatei\n\n%s\n\nist im eingetragenen Verzeichnis nicht vorhanden,\nsie konnte "
        "aber im aktuellen Verzeichnis lokalisiert werden!\n\nSoll der Pfad der Bilddateien "
        "durch das aktuelle Verzeichnis ersetzt werden?",
        master.c_str());
    if (MsgBoxEx(this, 0, text.text, caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
      // Every entry of the master's old folder moves to the folder of the file read.
      const std::string oldFolder = FolderOf(master);
      const std::string newFolder = FolderOf(beside);
      // Whole folder names are compared: with the master in C:\a, an entry in C:\a\sub keeps its
      // path.
      for (int i = 0; i < list_.Size(); ++i)
        if (FolderOf(list_.Entry(i)->name) == oldFolder)
          list_.SetDirectory(static_cast<uint32_t>(i), newFolder.c_str(), 0);
      if (frame_)
        frame_->PostMessage(WM_USER + 219, 0, 0);
      return true;
    }
    return false;
  }
  const NewStr text("Die Bilddatei\n\n%s\n\nist im eingetragenen Verzeichnis nicht "
                    "vorhanden!\nMöchten Sie jetzt den Pfad der Bilddateien suchen und ersetzen?",
                    master.c_str());
  // The path search opens only after Yes, and it must report a positive result to count as a
  // success.
  if (MsgBoxEx(this, 0, text.text, caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES ||
      ChangeEntryPath(-1, false) <= 0)
    return false;
  if (frame_)
    frame_->PostMessage(WM_USER + 219, 0, 0);
  return true;
}

void BitmapView::ChooseEditSource(const char *data, int mode, const EditSourceState &state) {
  if (mode == 2)
    return;
  // The own image takes precedence, so the relocation question appears only when the list master
  // is really wanted. If neither case holds, the last branch redraws what is there.
  bool caseL = false, caseM = false;
  // An own image without a list master is shown too, else the edit would load invisibly.
  if (state.takenOver || state.ownImageStored)
    caseL = true;
  else if (list_.HasMaster())
    caseM = RelocateListMaster(data);

  if (caseL) {
    const NewStr description = history_;
    list_.active = 0;
    SetImageSource(0);
    history_ = description;
    settings_.decodeMode = static_cast<uint16_t>((settings_.decodeMode & ~DsModeMask) | 1);
    EnableMaster(MasterDark, 0);
    EnableMaster(MasterFlat, 0);
    ClearCropMargins();
    DeriveValueScale();
    Refresh();
  } else if (caseM) {
    const CalibMaster &reread = state.darkReloaded ? Master(MasterDark) : masters_[MasterFlat];
    if ((state.darkReloaded || state.flatReloaded) && HasPixels(reread.image)) {
      // A raw master whose rows differ by one from the reread dark flips the compatibility.
      ImageFileIter info(&settings_, &list_);
      // The file is read just for its header data here: 1024 rows against a reread dark of 1025
      // flip the flag, while equal heights or a difference of two leave it.
      if (ReadImageFileInfo(info, list_.MasterFileName(), 0, 1) && (info.format & 0x10) &&
          std::abs(int64_t(info.height) - int64_t(reread.image.DimSize(1))) == 1)
        list_.rawSizeCompat ^= 1;
    }
    // A project's list master counts as read from a file even before it is shown.
    if (mode == 1)
      fileState_ = -1;
    // Saved because ShowMaster may replace the text; it comes back if loading fails or the
    // description was not a generated one.
    const NewStr description = history_;
    list_.active = 1;
    if (ShowMaster(true)) {
      history_ = state.generatedDescription ? NewStr("") : description;
    } else {
      history_ = description;
    }
    // The odd-row bit comes from the picture now shown, the other bits from the edit: a stored
    // 0x003 with an odd image becomes 0x103.
    const uint16_t odd = settings_.decodeMode & kOddRows;
    settings_.decodeMode = static_cast<uint16_t>((state.modeWord & ~kOddRows) | odd);
    displayState_ = std::max(displayState_, 2);
  } else {
    // A project window showing a data set gets its picture from the client again.
    if (dataSet_ >= 0)
      FetchDataSet();
    DeriveValueScale();
    RequestRedraw(true);
  }
  if (caseL)
    settings_.decodeMode = static_cast<uint16_t>((settings_.decodeMode & ~6u) | 1u);
  // Other values leave the present selection alone, which also keeps the index within the three
  // sub-fields.
  if (state.currentSubField >= 0 && state.currentSubField <= 2) {
    subFields_.current = state.currentSubField;
    RequestRedraw(true);
  }
}
