// Results of the image computations: handing an image to this window or a new one, the result
// image of the current settings, the edit preparation and the reduction to the sub-field.
#include "image/calib/corr_iter.h"
#include "image/calibrated/calibrated_image.h"
#include "image/decode/decode_modes.h"
#include "image/decode/row_decoder.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"
#include "imagewin/view/bitmap_view.h"
#include "platform/command_enabler.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace platform;

namespace {

constexpr const char *kResultQuestion = "Ergebnis in einem neuen Fenster anzeigen?";
constexpr const char *kResultCaption = "Bild nach den aktuellen Einstellungen berechnen:";
constexpr uint16_t kModeOddRows = 0x100;
constexpr unsigned kAllInfoParts = 255;

bool HasPixels(const Arry &a) { return a.Rank() >= 2 && a.Data() && a.Count() > 0; }

// A decoded 16-bit colour image: sample format 1, bits 1-2 cleared.
uint16_t DecodedColour(uint16_t mode) { return static_cast<uint16_t>((mode & ~7u) | 1u); }

// The level scale of the window applied to a copy of its image, limited to 1e-4..1e4.
void ScaleLevels(Arry &image, double scale, bool words) {
  const double k = std::clamp(scale, 1e-4, 1e4);
  Arr2DIter it;
  if (!it.Init(&image))
    return;
  do {
    if (words) {
      dRGB16 p = dRGB16::Load(it.address);
      for (int c = 0; c < 3; ++c)
        p.w[c] = static_cast<uint16_t>(std::min(65535.0, p.w[c] * k));
      p.Store(it.address);
    } else {
      double v;
      std::memcpy(&v, it.address, 8);
      v *= k;
      std::memcpy(it.address, &v, 8);
    }
  } while (it.Next());
}

} // namespace

// --- handing over results ----------------------------------------------------------------------

void BitmapView::SwitchAppliedMastersOff() {
  // With a list the masters serve its other frames.
  if (list_.Size() >= 2)
    return;
  const uint16_t mode = EffectiveMode();
  const bool plainBayer = (mode & (kModeBayer | kModeNoInterpolation)) == kModeBayer;
  if ((mode & 0x2000) || plainBayer)
    DeleteMaster(MasterDark);
  if ((mode & 0x4000) || plainBayer)
    DeleteMaster(MasterFlat);
}

void BitmapView::CutTo(Arry &array, const ArryRange *range) {
  if (!range || !HasPixels(array))
    return;
  Arry cut;
  if (CopyCut(cut, &array, range))
    array = std::move(cut);
}

void BitmapView::RebaseAreas(const ArryRange *range) {
  if (range)
    OffsetAreas(range[0].start, range[1].start);
}

bool BitmapView::DeactivateImageList() {
  if (!list_.active)
    return false;
  list_.active = 0;
  if (list_.Size() > 0)
    MsgBoxEx(this, 18162, "Achtung: Die Bilderliste wurde deaktiviert!",
             "Bearbeitetes Bild lokal verwenden", MB_OK | MB_ICONWARNING);
  return true;
}

BitmapView *BitmapView::TakeResultHere(Arry &image, const char *info, bool keepSettings,
                                       bool keepSubFields) {
  // The masters the result has taken in go first; the rest is the common hand-over.
  SwitchAppliedMastersOff();
  BitmapView *shown = DeliverResult(image, nullptr, false, keepSettings, keepSubFields);
  if (shown)
    SetImageHistory(info);
  return shown;
}

BitmapView *BitmapView::ShowResult(Arry &image, const char *info, bool newWindow, bool keepSettings,
                                   bool keepSubFields) {
  if (!newWindow)
    return TakeResultHere(image, info, keepSettings, keepSubFields);
  const ArryRange *origin = keepSubFields ? SubFieldRange() : nullptr;
  ArryRange range[2] = {};
  if (origin)
    std::copy(origin, origin + 2, range);
  BitmapView *shown = ResultToNewWindow(image, info, keepSettings ? settingsInUse_ : nullptr);
  if (shown && origin)
    shown->RebaseAreas(range);
  return shown;
}

BitmapView *BitmapView::ShowResultWithInfo(Arry &image, bool newWindow, const char *history,
                                           bool keepSettings, bool keepSubFields) {
  NewStr info;
  InfoText(info, history, keepSettings ? 7 : kAllInfoParts);
  return ShowResult(image, info.text ? info.text : "", newWindow, keepSettings, keepSubFields);
}

void BitmapView::MakeResultImage() {
  const uint16_t mode = EffectiveMode();
  // A mosaic the preview shows undecoded stays a mosaic.
  const bool keepMosaic =
      (mode & (kModeBayer | kModeNoInterpolation)) == (kModeBayer | kModeNoInterpolation);
  Arry result;
  if (!RenderImage(&result, keepMosaic ? uint32_t{RenderMosaic} : 0u))
    return;
  const int answer =
      MsgBoxEx(this, 0, kResultQuestion, kResultCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL)
    return;
  int code = -1;
  if (keepMosaic) {
    const ArryRange *r = SubFieldRange();
    RowDecoder decoder;
    decoder.Init(settingsInUse_, r ? r[0].start : 0, r ? r[1].start : 0, false);
    if (decoder.phaseX != 255)
      code = decoder.phaseX | (decoder.phaseY << 1);
  }
  NewStr info;
  InfoText(info, nullptr, kAllInfoParts);
  BitmapView *shown = ShowResult(result, info.text ? info.text : "", answer == IDYES, false, true);
  if (!shown || code < 0)
    return;
  DecodeSettings &s = shown->OwnSettings();
  s.decodeMode = static_cast<uint16_t>((s.decodeMode & ~DsModePatternMask) | kModeBayer |
                                       (code << DsModePatternShift));
  s.options &= static_cast<uint16_t>(~DsOptModeFlag20);
  shown->RequestRedraw(true);
}

// --- editing in place ------------------------------------------------------------------------

bool BitmapView::PrepareEdit(EditRecord &record, bool cut) {
  record.mode = EffectiveMode();
  record.had = HasLocalImage();
  ArryRange range[2];
  const ArryRange *area = nullptr;
  if (cut)
    if (const ArryRange *r = SubFieldRange()) {
      range[0] = r[0];
      range[1] = r[1];
      area = range;
    }
  if (record.had) {
    if (!cut)
      return true;
    CutTo(localImage_, area);
    ShowLocalImage();
  } else {
    const Arry *image = CurrentImage();
    Arry copy;
    if (!image || !CopyCut(copy, image, area))
      return false;
    if (image == &image_ && intensityScale_ != 1.0) {
      const int kind = EffectiveModeOfMosaicWord(record.mode);
      ScaleLevels(copy, intensityScale_, kind == 1 || kind == 7);
    }
    if (IsRawSource())
      EnableMaster(MasterDark, 0);
    // The edit image takes the place of the list's image; its description stays.
    NewStr description = history_;
    localImage_ = std::move(copy);
    SetImageSource(0);
    history_ = std::move(description);
    if (!cut)
      return true;
  }
  if (!(record.mode & kModeNoCorrection) && area) {
    const auto cutMaster = [&](CalibMaster &m) {
      if (!m.HasImage())
        return;
      CutTo(m.image, area);
      // The cut is no longer the content of its file.
      if (m.Has(CalibMaster::Stored)) {
        if (m.description.Length() == 0 && m.fileName.Length() > 0)
          m.description.Format("Ausschnitt aus %s", m.fileName.text);
        m.Set(CalibMaster::Stored, false);
      }
    };
    // The derived dark data are made again from the cut dark.
    if (!RawDarkActive(false)) {
      DropMasterCaches(MasterDark);
      cutMaster(dark_.dark);
    }
    cutMaster(masters_[MasterFlat]);
    DropMasterCaches(MasterFlat);
  }
  RebaseAreas(area);
  return true;
}

void BitmapView::FinishEdit(const EditRecord &record, bool deactivateList) {
  if (!record.had) {
    // The decoding bits of the mode word as they were before the edit.
    settings_.decodeMode =
        static_cast<uint16_t>((settings_.decodeMode & ~0x7Fu) | (record.mode & 0x7Fu));
    if (deactivateList)
      DeactivateImageList();
    settings_.decodeMode = DecodedColour(settings_.decodeMode);
  }
  if (const Arry *image = CurrentImage())
    settings_.decodeMode =
        static_cast<uint16_t>((image->DimSize(1) & 1) ? settings_.decodeMode | kModeOddRows
                                                      : settings_.decodeMode & ~kModeOddRows);
  RequestRedraw(true);
  MarkModified();
}

bool BitmapView::EnsureEditImage() {
  if (HasLocalImage())
    return true;
  if (!HasPixels(image_))
    return false;
  const int current = subFields_.current;
  Arry copy;
  copy.CopyFrom(image_, 0);
  NewStr description = history_;
  localImage_ = std::move(copy);
  SetImageSource(0);
  history_ = std::move(description);
  subFields_.current = current;
  return HasLocalImage();
}

void BitmapView::ReduceToSubField() {
  if (!HasActiveSubField())
    return;
  try {
    const ArryRange *r = SubFieldRange();
    if (!r)
      return;
    const int32_t left = r[0].start, bottom = r[1].start;
    // The description names the sub-field where it lay in the image.
    NewStr info;
    InfoText(info, nullptr, 3);
    EditRecord record;
    if (!PrepareEdit(record, true))
      return;
    SetImageHistory(info.text);
    // The mosaic's first photosite changes with an odd origin.
    const auto shifted = [&](uint16_t mode) {
      if (!(mode & kModeBayer))
        return mode;
      const int32_t code = ShiftBayerPattern((mode >> DsModePatternShift) & 3, left, bottom);
      return static_cast<uint16_t>((mode & ~DsModePatternMask) | (code << DsModePatternShift));
    };
    record.mode = shifted(record.mode);
    if (record.had)
      settings_.decodeMode = shifted(settings_.decodeMode);
    // The areas moved with the cut already; the sub-field itself now covers the image.
    if (SubField *s = GetSubField(ActiveSubFieldIndex()))
      s->Reset();
    FinishEdit(record, true);
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  }
}

void BitmapView::EnableReduceToSubField(CommandEnabler &enabler) {
  enabler.Enable(CurrentImage() != nullptr && HasActiveSubField());
}
