// The image window's master slots: taking arrays as masters, installing, switching, deleting,
// the checks between master and image and between bias and dark, and the dark the image tools
// write their corrections into.

#include "image/calib/temperature_scaling.h"
#include "image/decode/load_context.h"
#include "image/pixels/pixel_helpers.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/window.h"
#include "ui/progress/msg_box.h"

#include <exception>

using namespace platform;

namespace {

// The %s stays open for MasterText, which receives the master's kind together with this text.
constexpr const char *kNoMemoryOff =
    "Nicht ausreichend Speicher verfügbar!\nDas Master-%s wird abgeschaltet.";

// The rank and data tests come first, so the count only runs on an array with two dimensions and
// pixels. A count of zero also gives false, so false alone does not prove that the image is
// coloured.
bool GreyWithContent(const Arry &image) {
  return image.Rank() >= 2 && image.Data() && CountNonZeroGrey(image) > 0;
}

// Zero means the kind has no switch, and EnableMaster and FitAppliedMaster then do nothing. Dark
// and bias share one bit, so switching either one off switches off both.
uint16_t SwitchBit(int kind) {
  // The bias goes with the dark; the bad-pixel data act while files are read.
  if (kind == MasterDark || kind == MasterBias)
    return DsOptApplyDark;
  return kind == MasterFlat ? DsOptApplyFlat : 0;
}

// Cuts behind the last separator of either style: "darks/d1.png" gives "d1.png", a name without
// separator comes back whole, and null gives an empty string.
std::string NamePart(const char *path) {
  std::string s = path ? path : "";
  const size_t cut = s.find_last_of("/\\");
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

} // namespace

// --- taking and installing ---------------------------------------------------------------------

bool BitmapView::AssignMaster(int kind, const Arry &array, uint32_t assignFlags, int valueScale) {
  try {
    // A master made to a layout replaces the slot's whole image: the old block goes first, so
    // that the new one can take it again with its pages in place, and the two never coexist.
    if ((assignFlags & Arry::CopyLayoutOnly) && &array != &Master(kind).image)
      Master(kind).image.Clear();
    // The copy is built and converted in a local array and swapped in last. If an exception
    // strikes before that, a slot that was not cleared above still holds its old image.
    Arry copy;
    copy.CopyFrom(array, assignFlags);
    // Only -1 asks for a guess; another value is taken as the scale itself. Scales 0 and 2 are
    // converted, the rest pass unchanged, and a layout-only copy is never converted because it
    // brings no values.
    const int scale = valueScale == -1 ? GuessValueScale(copy) : valueScale;
    if (!(assignFlags & Arry::CopyLayoutOnly) && (scale == 0 || scale == 2))
      ConvertMasterValues(copy, scale);
    Master(kind).image.Swap(copy);
    // Taken to fit the window's image: its rows lie as that image's.
    Master(kind).Set(CalibMaster::RowsTopDown, RowsTopDown());
    return true;
  } catch (const std::exception &) {
    // Whatever standard exception arrives here, the user gets the out-of-memory text and the
    // switch goes off. For a bias that is the dark's switch too.
    ShowImageError(MasterText(kind, kNoMemoryOff).text);
    EnableMaster(kind, 0);
    return false;
  }
}

bool BitmapView::SetMaster(int kind, const char *description, int rawMode, int32_t weight) {
  CalibMaster &m = Master(kind);
  // A negative weight and a null description both mean "keep what the slot has".
  if (weight >= 0)
    m.weight = weight;
  if (description)
    m.description.Assign(description);
  else if (m.Has(CalibMaster::Stored) && m.description.text &&
           NamePart(m.fileName.text) == m.description.text)
    m.description.Assign("");
  // The low two bits choose the raw state: 0 not raw, 1 raw, 2 or 3 judged by content. Bit 8 says
  // the raw question is already answered. So 9 means raw and answered, while 10 judges by content
  // and counts as answered.
  switch (rawMode & 3) {
  case 0:
    m.Set(CalibMaster::Raw, false);
    break;
  case 1:
    m.Set(CalibMaster::Raw, true);
    break;
  default:
    if (GreyWithContent(m.image))
      m.Set(CalibMaster::Raw | CalibMaster::Grey, true);
    else
      m.Set(CalibMaster::Raw, false);
    break;
  }
  // A flat is never kept as raw, whatever the switch above decided.
  if (kind == MasterFlat)
    m.Set(CalibMaster::Raw, false);
  m.Set(CalibMaster::Stored, false);
  InstallMaster(kind, (rawMode & 8) != 0, 1);
  return true;
}

void BitmapView::InstallMaster(int kind, bool rawAnswered, int mode) {
  // Mode 0 only resets flags and caches, mode 1 also enables, fits and refreshes the master, and
  // mode 2 does the same without the refresh.
  CalibMaster &m = Master(kind);
  if (kind == MasterDark) {
    settings_.darkScale = 1.0;
    // Only a positive code is negated, 12 becoming -12, so its number survives and a second
    // install does not flip it back.
    if (settings_.darkTempCode > 0)
      settings_.darkTempCode = static_cast<int16_t>(-settings_.darkTempCode);
  }
  DropMasterCaches(kind);
  m.Set(CalibMaster::Declined, false);
  m.Set(CalibMaster::RawConfirmed, rawAnswered);
  if (mode != 0) {
    // Enabling has to come before fitting, because FitAppliedMaster returns at once while the
    // kind's switch bit is clear.
    EnableMaster(kind, m.HasImage() ? 1 : 0);
    FitAppliedMaster(kind);
    if (mode != 2)
      RefreshForMaster(kind);
  }
  MarkModified();
}

// The result tells whether the change can matter to the picture. It is false only for a bias while
// dark scaling is inactive, and DeleteMaster then skips the refresh.
bool BitmapView::DropMasterCaches(int kind) {
  switch (kind) {
  case MasterFlat:
    flatTable_.Invalidate();
    return true;
  case MasterBadpixel:
    return true;
  case MasterBias:
    if (DarkScalingOf(settings_).Inactive())
      return false;
    [[fallthrough]];
  default:
    dark_.DropCaches();
    return true;
  }
}

// Decides between reading the file again and a plain redraw. Bad pixels always need the read, dark
// and bias only where raw data are involved, and a flat never does.
bool BitmapView::MasterActsOnRead(int kind) {
  return kind == MasterBadpixel ||
         ((kind == MasterDark || kind == MasterBias) && (RawDarkActive(true) || OwnImageIsRaw()));
}

void BitmapView::RefreshForMaster(int kind) {
  if (MasterActsOnRead(kind))
    Reload();
  else
    RequestRedraw(true);
}

void BitmapView::Reload() {
  // Crop, bad pixels and raw darks act while the file is read.
  if (!ReloadImage(false))
    RequestRedraw(true);
}

bool BitmapView::OwnImageIsRaw() const { return HasOwnImage() && CarriesBayerData(); }

// --- switches ----------------------------------------------------------------------------------

bool BitmapView::EnableMaster(int kind, int state) {
  const uint16_t bit = SwitchBit(kind);
  if (!bit)
    return false;
  CalibMaster &m = Master(kind);
  const bool was = (settings_.options & bit) != 0;
  // A negative state toggles, 0 switches off and a positive one switches on. A slot without image
  // ends up off regardless, so the return value is the state reached, not a sign of success.
  bool on = state < 0 ? !was : state > 0;
  if (on && !m.HasImage())
    on = false;
  if (!on)
    m.Set(CalibMaster::Declined, false);
  settings_.options =
      static_cast<uint16_t>(on ? settings_.options | bit : settings_.options & ~bit);
  if (on != was)
    MarkModified();
  return on;
}

void BitmapView::SwitchMasterOff(int kind) { EnableMaster(kind, 0); }

bool BitmapView::MasterPresentOrPending(int kind) {
  const CalibMaster &m = Master(kind);
  return m.HasImage() || m.IsPending();
}

void BitmapView::ToggleMaster(int kind) {
  if (!MasterPresentOrPending(kind)) {
    // An empty slot has nothing to switch, so toggling it starts loading a master instead.
    LoadMasterWithTemperature(kind, nullptr);
    return;
  }
  const uint16_t bit = SwitchBit(kind);
  const bool was = (settings_.options & bit) != 0;
  const bool on = EnableMaster(kind, -1);
  if (!was && !on)
    return; // only a pending file: nothing to apply yet
  MarkModified();
  FitAppliedMaster(kind);
  RefreshForMaster(kind);
  MarkModified();
}

int BitmapView::FitAppliedMaster(int kind) {
  const uint16_t bit = SwitchBit(kind);
  if (!bit || !(settings_.options & bit) || !Master(kind).HasImage())
    return 0;
  // The check can answer -1 when the user rejects the dark, and the master is then already off.
  // That counts as a change and gives 1, whereas a master that already fits gives 0.
  const int match = DarkMatchesImage(kind, 1);
  if (match == 0)
    return FitMasterToImage(kind);
  return match == 1 ? 0 : 1;
}

void BitmapView::DeleteMaster(int kind) {
  if (!MasterPresentOrPending(kind))
    return;
  CalibMaster &m = Master(kind);
  MarkModified();
  if (kind == MasterBias) {
    m.ClearImage();
    // Removing a bias alters the picture only if scaling uses it, the dark is switched on and the
    // dark fits. The shared switch is left alone, since the dark may still need it.
    if (DropMasterCaches(MasterBias) && (settings_.options & DsOptApplyDark) &&
        DarkMatchesImage(MasterDark, 1) >= 1) {
      if (RawDarkActive(true) || OwnImageIsRaw())
        Reload();
      else
        RequestRedraw(true);
    }
    return;
  }
  if (kind == MasterBadpixel) {
    // A pending list has no crop to undo yet: only its file name goes.
    if (m.HasImage() && !ApplyCropChange(CropRecord{}))
      return;
    m.ClearImage();
    Reload();
    return;
  }
  SwitchMasterOff(kind);
  m.ClearImage();
  DropMasterCaches(kind);
  RefreshForMaster(kind);
}

// --- checks ------------------------------------------------------------------------------------

int BitmapView::DarkMatchesImage(int kind, int interactive) {
  // Returns 1 for a fit, 0 for none and -1 when the user chose to switch the dark off, so callers
  // must compare with <= 0 or >= 1 rather than test for non-zero. Without a shown image there is
  // nothing to contradict the master, and the answer is 1.
  CalibMaster &m = Master(kind);
  if (!m.HasImage())
    return 0;
  const Arry *image = CurrentImage();
  if (!image)
    return 1;
  bool match = image->Rank() >= 2 && m.image.Rank() >= 2 &&
               image->DimSize(0) == m.image.DimSize(0) && image->DimSize(1) == m.image.DimSize(1);
  // Equal size is not enough for a master that is a cut-out of a larger array: two cut-outs of the
  // same size can come from different places, so it must also agree with the crop applied to the
  // image. A raw dark on a raw source is exempt.
  if (match && m.image.CountSubranged() != 0 &&
      !(kind == MasterDark && m.Has(CalibMaster::Raw) && IsRawSource()))
    match = MasterViewFitsCrop(m.image, appliedCrop_);
  if (kind != MasterDark)
    return match ? 1 : 0;
  // A raw dark may have the size of the uncropped frame. With a 6000x4000 frame cropped to
  // 3000x2000, a 6000x4000 raw dark fails the match but passes here, though only in interactive
  // calls.
  const bool sized = interactive && m.Has(CalibMaster::Raw) && SameSizeAsImage(m.image);
  if (!match && !sized)
    return 0;
  if (IsRawSource())
    return interactive ? 1 : (match && !RawDarkFlag()) ? 1 : 0;
  if (!m.Has(CalibMaster::Raw) || m.Has(CalibMaster::RawConfirmed))
    return match ? 1 : 0;
  // The question below is left for one case, a grey dark against an image that is not grey.
  // Otherwise the raw mark is dropped silently.
  if (!GreyWithContent(m.image) || GreyWithContent(*image)) {
    m.Set(CalibMaster::Raw, false);
    return match ? 1 : 0;
  }
  const NewStr text = MasterText(
      kind, "Das Master-%s wurde als RAW-Bild eingestuft, während der Master ein Farbbild zu "
            "sein scheint!\n\nSoll das Korrekturbild als monochrom statt RAW behandelt werden?\n"
            "(Abschalten mit Nein, ignorieren mit Abbrechen)");
  const int answer = MsgBoxEx(this, 0, text.text, "Achtung:", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) {
    SwitchMasterOff(kind);
    return -1;
  }
  if (answer == IDYES) {
    m.Set(CalibMaster::Raw, false);
    settings_.rawOptions = static_cast<uint16_t>(settings_.rawOptions & ~DsRawSubtractDark);
  }
  // Yes and Cancel both end here, so the question is not repeated until InstallMaster resets the
  // flag.
  m.Set(CalibMaster::RawConfirmed, true);
  return match ? 1 : 0;
}

bool BitmapView::SameSizeAsImage(const Arry &array) {
  if (array.Rank() < 2)
    return false;
  // The comparison uses the frame as noted by NoteLoadedFrame, which can be larger than the
  // cropped image on screen.
  uint32_t w = loadedFrame_[0], h = loadedFrame_[1];
  if (w == 0 || h == 0) {
    // No frame was read from a file: the shown image is the frame.
    const Arry *image = CurrentImage();
    if (!image)
      return false;
    w = image->DimSize(0);
    h = image->DimSize(1);
  }
  return array.DimSize(0) == w && array.DimSize(1) == h;
}

bool BitmapView::RawDarkAvailable() {
  const CalibMaster &dark = Master(MasterDark);
  // The size is only compared once both a loaded frame and an image exist; before that, a raw
  // source and a dark are enough.
  return IsRawSource() && dark.HasImage() &&
         (loadedFrame_[0] == 0 || !CurrentImage() || SameSizeAsImage(dark.image));
}

bool BitmapView::RawDarkActive(bool rawOnly) {
  return RawDarkFlag() && (!rawOnly || IsRawSource()) &&
         (settingsInUse_->options & DsOptApplyDark) && Master(MasterDark).HasImage();
}

bool BitmapView::DarkIsRaw() { return RawDarkFlag() && Master(MasterDark).Has(CalibMaster::Raw); }

bool BitmapView::CheckBias() {
  CalibMaster &bias = masters_[MasterBias];
  // Repeats until the pending file loads or the user cancels the dialog, which empties the slot.
  // Each newly chosen name replaces the old one and is tried in the next round.
  while (bias.IsPending()) {
    if (LoadMasterFile(MasterBias, nullptr, true))
      break;
    FName &record = MasterFileRecord(MasterBias);
    record.SetOwner(this);
    record.SetFilter(ImageFileFilter);
    record.SetDlgFlags(OFN_FILEMUSTEXIST);
    if (bias.fileName.text && *bias.fileName.text)
      record.Set(bias.fileName.text, 0x01);
    if (record.AskOpen(MasterText(MasterBias, "Master-%s auswählen (*.bmp, *.png, ...)").text) ==
        0) {
      bias.ClearImage();
      break;
    }
    bias.fileName.Assign(record.Text());
    SaveMasterFolder(MasterBias);
  }
  if (!bias.HasImage())
    return false;
  const CalibMaster &dark = dark_.dark;
  if (dark.HasImage() && !(bias.image.Rank() >= 2 && dark.image.Rank() >= 2 &&
                           bias.image.DimSize(0) == dark.image.DimSize(0) &&
                           bias.image.DimSize(1) == dark.image.DimSize(1))) {
    MsgBoxEx(this, 0, "Bias und Dark müssen dieselbe Größe haben!\nDas Bias wird abgeschaltet.",
             "Fehler mit dem Bias-Frame", MB_OK | MB_ICONERROR);
    bias.ClearImage();
    return false;
  }
  // The size check stands before this exit, so it also covers a bias whose raw state was settled
  // earlier, when the dark has since been changed.
  if (bias.Has(CalibMaster::RawConfirmed))
    return true;
  bool biasRaw = GreyWithContent(bias.image);
  const bool darkRaw = dark.Has(CalibMaster::Raw);
  if (darkRaw != biasRaw) {
    // The user is asked only if the pixels really differ in kind. Cancel keeps the state judged
    // from the bias itself.
    if (!biasRaw || !GreyWithContent(dark.image)) {
      const char *text =
          biasRaw ? "Das Bias scheint ein RAW-Bild zu sein, während das Dark als Farbbild "
                    "eingestuft wurde!\n\nSoll das Bias wie das Dark behandelt werden?\n"
                    "(Abschalten mit Nein, ignorieren mit Abbrechen)"
                  : "Das Bias scheint ein Farbbild zu sein, während das Dark als RAW-Bild "
                    "eingestuft wurde!\n\nSoll das Bias wie das Dark behandelt werden?\n"
                    "(Abschalten mit Nein, ignorieren mit Abbrechen)";
      const int answer = MsgBoxEx(this, 0, text, "Achtung:", MB_YESNOCANCEL | MB_ICONQUESTION);
      if (answer == IDYES)
        biasRaw = darkRaw;
      else if (answer == IDNO)
        bias.ClearImage();
    } else {
      // Reached only with a grey bias and a dark that is grey too but not marked raw, so the bias
      // quietly follows the dark.
      biasRaw = false;
    }
  }
  if (!bias.HasImage())
    return false;
  bias.Set(CalibMaster::Raw, biasRaw);
  bias.Set(CalibMaster::RawConfirmed, true);
  return true;
}

const char *BitmapView::PrepareDarkScaling() {
  if (!CheckBias()) {
    dark_.scaling.bias.ClearImage();
  } else {
    // The scaling reads the bias from its record: the slot's pixels, shared.
    const CalibMaster &bias = masters_[MasterBias];
    dark_.scaling.bias.image.Assign(bias.image, Arry::CopyShare);
    dark_.scaling.bias.flags = bias.flags;
  }
  // The leading :: is needed because the member of the same name hides the free function.
  return ::PrepareDarkScaling(dark_, DarkScalingOf(*settingsInUse_),
                              dark_.dark.Has(CalibMaster::Raw));
}

// --- the dark of the image tools ---------------------------------------------------------------

Arry *BitmapView::DarkForCorrection(const Arry *array, bool askDelete) {
  CalibMaster &dark = Master(MasterDark);
  const bool on = (settings_.options & DsOptApplyDark) != 0;
  constexpr const char *caption = "Dark für Bildkorrektur anlegen:";
  // With a raw source and an image shown, the raw flag makes the non-interactive match below
  // return 0, so after a Yes the dark is replaced by a new black one.
  if (RawDarkFlag() && on && dark.HasImage()) {
    if (MsgBoxEx(this, 0,
                 "Das vorhandene Raw-Dark des Bildes muss gelöscht werden.\n\nTrotzdem "
                 "fortfahren?",
                 caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
      return nullptr;
  } else if (askDelete && !on && DarkMatchesImage(MasterDark, 0) > 0) {
    const int answer = MsgBoxEx(this, 0,
                                "Soll das vorhandene, inaktive Dark des Bildes gelöscht und ein "
                                "neues angelegt werden?",
                                caption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
      return nullptr;
    // No means keep the old dark: it gets the same resets as in InstallMaster and is switched on.
    // Yes leaves the switch off, and that alone leads to a new dark below.
    if (answer == IDNO) {
      if (dark.description.text && NamePart(dark.fileName.text) == dark.description.text)
        dark.description.Assign("");
      dark.Set(CalibMaster::Stored, false);
      settings_.darkScale = 1.0;
      if (settings_.darkTempCode > 0)
        settings_.darkTempCode = static_cast<int16_t>(-settings_.darkTempCode);
      DropMasterCaches(MasterDark);
      dark.Set(CalibMaster::Declined | CalibMaster::RawConfirmed, false);
      EnableMaster(MasterDark, 1);
      if (DarkMatchesImage(MasterDark, 0) <= 0)
        FitMasterToImage(MasterDark);
      RefreshForMaster(MasterDark);
      MarkModified();
    }
  }
  if (!(settings_.options & DsOptApplyDark) || DarkMatchesImage(MasterDark, 0) <= 0) {
    const Arry *layout = array ? array : CurrentImage();
    if (!layout)
      return nullptr;
    // Scale 1 prevents any guess or conversion. AssignMaster has already shown its message if this
    // fails.
    if (!AssignMaster(MasterDark, *layout, Arry::CopyLayoutOnly, 1))
      return nullptr;
    // A layout copy brings no pixel values, so the new dark starts black and the tools add their
    // corrections to it.
    FillWithBlackPixels(dark.image);
    dark.description.Assign("");
    dark.Set(CalibMaster::Raw, false);
    dark.weight = 0;
  }
  // The caller will write into these pixels, so they can no longer count as the stored file's
  // content. The returned pointer refers to the slot's own image.
  dark.Set(CalibMaster::Stored, false);
  settings_.rawOptions = static_cast<uint16_t>(settings_.rawOptions & ~DsRawSubtractDark);
  return &dark.image;
}

SubField *BitmapView::MasterSubField(bool use) {
  return use && CurrentImage() ? ActiveSubField() : nullptr;
}

// --- reading list entries ----------------------------------------------------------------------

bool BitmapView::PrepareRawDark(ImageFileIter &it) {
  const bool asked = (it.decoding.rawOptions & DsRawSubtractDark) != 0;
  // The entry being read may differ from the image shown, so RawDarkActive is asked without its
  // raw-source condition. Having no dark to apply is a success, and the pointer is cleared so that
  // none from an earlier entry stays in the iterator.
  if (!asked || !RawDarkActive(false)) {
    it.rawDarks = nullptr;
    return true;
  }
  return SetFileIterDark(*this, it, false);
}

bool BitmapView::PrepareEntryRead(ImageFileIter &it) {
  SetFileIterBadPixels(*this, it);
  return PrepareRawDark(it);
}

void BitmapView::NoteLoadedFrame(const ImageFileIter &it) {
  // Negative sizes become 0, which SameSizeAsImage takes as "no frame read". The crop is kept for
  // the cut-out test in DarkMatchesImage.
  loadedFrame_[0] = static_cast<uint32_t>(std::max(it.width, 0));
  loadedFrame_[1] = static_cast<uint32_t>(std::max(it.height, 0));
  appliedCrop_ = {it.cropLeft, it.cropRight, it.cropTop, it.cropBottom};
}

bool BitmapView::RefitRawDarkAfterReread() {
  const CalibMaster &dark = Master(MasterDark);
  if (!(settings_.options & DsOptApplyDark) || !RawDarkFlag() || !dark.Has(CalibMaster::Raw))
    return false;
  // A raw dark keeps its form while the window's own image still carries Bayer data; otherwise it
  // is fitted to the image, and true reports that the fit returned a positive result.
  if (OwnImageIsRaw())
    return false;
  return FitMasterToImage(MasterDark) > 0;
}
