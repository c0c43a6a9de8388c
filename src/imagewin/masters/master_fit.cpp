// Fitting a master to the shown image: cutting it to the crop, scaling a flat, classifying and
// decoding a raw dark, or switching the master off after asking.

#include "image/decode/decode_modes.h"
#include "imagewin/view/bitmap_view.h"
#include "stack/accum/work_image.h"
#include "ui/progress/msg_box.h"

#include <exception>
#include <string>

using namespace platform;

namespace {

// MasterText puts the name of the master in place of %s.
constexpr const char *kNoMemoryOff =
    "Nicht ausreichend Speicher verfügbar!\nDas Master-%s wird abgeschaltet.";

} // namespace

// Guards the fitting: a declined, absent or non-planar master is passed over with 0. The steps
// answer 0 for leaving the master as it is, 1 for switched off or failed, and -1 when master or
// settings were changed.
int BitmapView::FitMasterToImage(int kind) {
  CalibMaster &m = Master(kind);
  // Bad-pixel data are a list, not an image: nothing to fit.
  if (m.Has(CalibMaster::Declined) || !m.HasImage() || m.image.Rank() != 2 || !CurrentImage())
    return 0;
  // The steps allocate new pixel arrays; an exception from them ends with the master switched off
  // instead of leaving the call.
  try {
    return FitMasterToImageSteps(kind);
  } catch (const std::exception &) {
    ShowImageError(MasterText(kind, kNoMemoryOff).text);
    SwitchMasterOff(kind);
    return 1;
  }
}

// Settles the cases that need no question, then passes the rest to the flat or dark branch.
int BitmapView::FitMasterToImageSteps(int kind) {
  CalibMaster &m = Master(kind);
  const Arry &image = *CurrentImage();
  const CropRecord &c = appliedCrop_;
  // Size the master has after the crop: 1010 columns with margins 4 and 6 give 1000. Signed 64
  // bits let margins larger than the master come out negative.
  const int64_t mw = int64_t{m.image.DimSize(0)} - c.left - c.right;
  const int64_t mh = int64_t{m.image.DimSize(1)} - c.top - c.bottom;
  const uint32_t iw = image.DimSize(0), ih = image.DimSize(1);
  // A master no larger than the margins has nothing that could be fitted or scaled.
  if (mw <= 0 || mh <= 0)
    return AskMasterMismatch(kind);
  // A raw dark is excluded, as it is matched in FitDarkToImage by its own rules.
  const bool plain = kind == MasterFlat || (kind == MasterDark && !RawDarkFlag());
  bool oneRowMore = false;
  // The shortcuts need equal widths; they differ only in the rows.
  if (mw == iw) {
    const ArryDim &y = m.image.Dim(1);
    // One surplus row is only noted here, since flat and dark treat it differently.
    if (mh - ih == 1) {
      oneRowMore = true;
    } else if (ih == mh + 1 && y.count + 1 == y.fullLength) {
      // The view hides exactly the row that is missing (image 1000, master 999, one more in the
      // full array), so opening the range is enough.
      m.image.ResetDimRange(1);
      DropMasterCaches(kind);
      return -1;
    } else if (plain && mh == ih) {
      // The size fits once cropped: only the visible range is set, the pixels stay. The caches
      // were made for the former range and have to go.
      CropMaster(kind, 0, false);
      DropMasterCaches(kind);
      return -1;
    }
  }
  if (kind == MasterFlat)
    return FitFlatToImage(kind, oneRowMore);
  return FitDarkToImage(kind, oneRowMore);
}

// Bayer data first get a prepared flat and a possible cut of one row; if that does not settle it,
// the user decides about scaling.
int BitmapView::FitFlatToImage(int kind, bool oneRowMore) {
  CalibMaster &flat = Master(kind);
  // A camera raw mosaic brings its Bayer flag with the image, not with the settings.
  if (CarriesBayerData()) {
    PrepareFlatForBayer();
    if (oneRowMore) {
      // Replaces the pixels by the cut ones. The preparation is repeated afterwards because the
      // caches have just been dropped.
      if (!CropMaster(MasterFlat, 1, true))
        return 1;
      DropMasterCaches(MasterFlat);
      PrepareFlatForBayer();
      return -1;
    }
  }
  // Scaling mixes neighbouring pixels, which a raw flat not marked grey is not offered for.
  if (flat.Has(CalibMaster::Raw) && !flat.Has(CalibMaster::Grey))
    return AskMasterMismatch(kind);
  const NewStr caption = MasterText(kind, "Fehler mit dem Master-%s");
  const int answer = MsgBoxEx(
      this, 0,
      MasterText(kind, "Das Master-%s passt nicht zum angezeigten Bild! Soll seine Größe "
                       "angepasst (skaliert) werden?\n(Abschalten mit Nein, ignorieren mit "
                       "Abbrechen)")
          .text,
      caption.text, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) {
    // Remembers the refusal: FitMasterToImage then returns at once and does not ask again.
    flat.Set(CalibMaster::Declined, true);
    return 0;
  }
  if (answer != IDYES) {
    SwitchMasterOff(kind);
    return 1;
  }
  const Arry &image = *CurrentImage();
  const CropRecord &c = appliedCrop_;
  return ScaleFlatToImage(int64_t{flat.image.DimSize(0)} - c.left - c.right,
                          int64_t{flat.image.DimSize(1)} - c.top - c.bottom, image.DimSize(0),
                          image.DimSize(1));
}

// Crops the flat in a view, scales it by one common factor, cuts what then stands over and
// installs the result. mw and mh are the cropped size and must be positive, which
// FitMasterToImageSteps ensures.
int BitmapView::ScaleFlatToImage(int64_t mw, int64_t mh, uint32_t iw, uint32_t ih) {
  CalibMaster &flat = Master(MasterFlat);
  const double s = MasterScaleFactor(static_cast<uint32_t>(mw), static_cast<uint32_t>(mh), iw, ih);
  Arry view;
  // Shares the pixels, so the crop range is set on the view and the flat stays untouched until the
  // result is ready.
  view.Assign(flat.image, Arry::CopyShare);
  ArryRange ranges[2];
  if (MasterCropRanges(view.DimSize(0), view.DimSize(1), appliedCrop_, 0, ranges))
    view.SubRangeAll(ranges);
  Arry scaled;
  const char *scaleError = nullptr;
  // With equal scale no resampling is needed and the shared view serves as the result.
  if (s == 1.0)
    scaled.Assign(view, Arry::CopyShare);
  else
    scaleError = ScaleImage(view, scaled, s);
  MasterScaleFit fit;
  if (scaleError)
    fit.failed = true;
  else
    fit = MasterScaleCut(s, scaled.DimSize(0), scaled.DimSize(1), iw, ih);
  // Either the scaling or the fitting of the cut may have failed; both end the same way.
  if (fit.failed) {
    MsgBoxEx(this, 0,
             MasterText(MasterFlat, "Die Skalierung des Master-%ss ist fehlgeschlagen - es wird "
                                    "abgeschaltet!")
                 .text,
             MasterText(MasterFlat, "Fehler mit dem Master-%s").text, MB_OK | MB_ICONERROR);
    SwitchMasterOff(MasterFlat);
    return 1;
  }
  if (fit.cut[0] || fit.cut[1]) {
    Arry cut;
    cut.Assign(scaled, Arry::CopyShare);
    cut.SubRangeAll(fit.range);
    // The cut is still a view into the scaled array; AssignMaster installs it as the flat's image.
    if (!AssignMaster(MasterFlat, cut, 0, 1))
      return 1;
    if (fit.bigCut)
      MsgBoxEx(this, 0,
               "Das Seitenverhältnis wurde durch Abschneiden der überstehenden Ränder angepasst!",
               MasterText(MasterFlat, "Skalierunng des Master-%ss").text,
               MB_OK | MB_ICONINFORMATION);
  } else if (s != 1.0) {
    flat.image.Swap(scaled);
  } else {
    // The view still shares the flat's old block, so the cropped part is copied into an array of
    // its own before the swap.
    Arry copy;
    copy.CopyFrom(view, 0);
    flat.image.Swap(copy);
  }
  // The pixels no longer equal the file, so they must not be taken as stored.
  flat.Set(CalibMaster::Stored | CalibMaster::Raw, false);
  PrependScaleText(flat.description, fit);
  flatTable_.Invalidate();
  return -1;
}

// Tries in order: cutting one surplus row of a raw dark, using or decoding it as raw data, turning
// off the raw setting, and finally the general question.
int BitmapView::FitDarkToImage(int kind, bool oneRowMore) {
  CalibMaster &m = Master(kind);
  const Arry &image = *CurrentImage();
  if (oneRowMore && RawDarkFlag() && IsRawSource() && CarriesBayerData()) {
    m.Set(CalibMaster::Raw, true);
    // Moves only the visible range, keeping one row beyond the crop; the pixels remain whole.
    CropMaster(kind, 1, false);
    DropMasterCaches(kind);
    return -1;
  }
  if (RawDarkAvailable()) {
    m.Set(CalibMaster::Raw, true);
    if (RawDarkFlag())
      return 0; // subtracted while the raw file is read
    return DecodeRawMasterQuestion(kind);
  }
  const bool sameShape =
      m.image.DimSize(0) == image.DimSize(0) && m.image.DimSize(1) == image.DimSize(1);
  // A dark of the image's own size that is not usable as raw data points to the setting, not to
  // the master, so the setting is offered for change.
  if (RawDarkFlag() && sameShape) {
    if (MsgBoxEx(this, 0,
                 MasterText(kind, "Das Master-%s kann nicht als Raw-Dark verwendet werden!\n\n"
                                  "Soll die Raw-Einstellung abgeschaltet werden?")
                     .text,
                 MasterText(kind, "Fehler mit dem Master-%s").text,
                 MB_YESNO | MB_ICONQUESTION) == IDYES) {
      settings_.rawOptions = static_cast<uint16_t>(settings_.rawOptions & ~DsRawSubtractDark);
      return -1;
    }
    SwitchMasterOff(kind);
    return 1;
  }
  return AskMasterMismatch(kind);
}

// Three ways out: Yes decodes now, No keeps the raw dark and marks it declined, Cancel switches it
// off.
int BitmapView::DecodeRawMasterQuestion(int kind) {
  CalibMaster &m = Master(kind);
  const int32_t choice = DecodeModeOfChoice(settings_.decodingChoice);
  // Negative choices below -1 give the block size: -3 becomes 3 and the text 3x3. Others count as
  // 1.
  const int f = choice < -1 ? -choice : 1;
  std::string nxn = std::to_string(f) + "x" + std::to_string(f);
  const NewStr caption = MasterText(kind, "Fehler mit dem Master-%s");
  const std::string text =
      "Das Master-%s scheint ein RAW-Bild zu einer " + nxn +
      " Superpixel Dekodierung zu sein. Soll es jetzt (ggf. nach Sicherung) dekodiert "
      "werden?\n\n[Nein] um erst nach Weiterverarbeitung zu dekodieren\n            oder für "
      "Dunkelabzug direkt beim Raw-Import.\n[Abbrechen] um die Korrektur abzuschalten.";
  const int answer = MsgBoxEx(this, 0, MasterText(kind, text.c_str()).text, caption.text,
                              MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) {
    SwitchMasterOff(kind);
    return 1;
  }
  if (answer == IDNO) {
    m.Set(CalibMaster::Declined, true);
    return 0;
  }
  // Decoding replaces the raw pixels, so a master without a file is offered for saving first.
  if (!m.Has(CalibMaster::Stored)) {
    const std::string saveCaption = nxn + " Superpixel Dekodierung des Master-%s";
    for (;;) {
      const int save =
          MsgBoxEx(this, 0,
                   MasterText(kind, "Soll das Master-%s vor der Konvertierung noch gesichert "
                                    "werden?")
                       .text,
                   MasterText(kind, saveCaption.c_str()).text, MB_YESNOCANCEL | MB_ICONQUESTION);
      if (save == IDCANCEL) {
        SwitchMasterOff(kind);
        return 1;
      }
      // Asked again after a failed save, so that a cancelled file dialog is not a dead end.
      if (save == IDNO || SaveMaster(kind))
        break;
    }
  }
  // Choice -2 is passed as mode 1, others as f + 1000, so -3 gives 1003.
  DecodeBayerDark(choice == -2 ? 1 : f + 1000);
  m.Set(CalibMaster::Stored | CalibMaster::Raw, false);
  return -1;
}

// Yes switches the master off (1). Any other answer leaves it on but declined (0), which stops
// further questions.
int BitmapView::AskMasterMismatch(int kind) {
  CalibMaster &m = Master(kind);
  if (MsgBoxEx(this, 0,
               MasterText(kind, "Das Master-%s passt nicht zum angezeigten Bild! Soll es "
                                "abgeschaltet werden?")
                   .text,
               MasterText(kind, "Fehler mit dem Master-%s").text,
               MB_YESNO | MB_ICONQUESTION) != IDYES) {
    m.Set(CalibMaster::Declined, true);
    return 0;
  }
  SwitchMasterOff(kind);
  return 1;
}

// Cuts a master to the applied crop plus extraRows. With replace false only the visible range
// changes; with replace true the cut view is assigned as a new image. False means that the master
// was absent, not planar, or could not be cut.
bool BitmapView::CropMaster(int kind, int extraRows, bool replace) {
  CalibMaster &m = Master(kind);
  if (!m.HasImage() || m.image.Rank() != 2)
    return false;
  ArryRange ranges[2];
  // Taken from the full size, not the visible one, so repeated calls give the same range instead
  // of cutting further.
  if (!MasterCropRanges(m.image.DimFullSize(0), m.image.DimFullSize(1), appliedCrop_, extraRows,
                        ranges))
    return false;
  if (!replace) {
    m.image.SetRangeAll(ranges);
    return true;
  }
  Arry view;
  view.Assign(m.image, Arry::CopyShare | Arry::CopyAllRecords);
  view.SetRangeAll(ranges);
  if (!AssignMaster(kind, view, 0, 1))
    return false;
  // After the replacement the image differs from its file and is no longer raw; the description
  // records the cut.
  m.Set(CalibMaster::Stored | CalibMaster::Raw, false);
  AppendCropText(m.description, appliedCrop_, extraRows);
  return true;
}
