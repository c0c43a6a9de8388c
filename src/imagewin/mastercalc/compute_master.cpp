// The master computation of the image window: the source, the kind's option dialog, the
// summation by the job, the post-processing and the store into the master's slot.

#include "imagewin/mastercalc/corr_progress_dialog.h"
#include "imagewin/mastercalc/master_run.h"

#include "image/calib/bad_pixel_list.h"
#include "image/calib/temperature_scaling.h"
#include "image/files/image_file_read.h"
#include "platform/messages.h"
#include "stack/calib/corr_iter_flat.h"
#include "stack/calib/master_bad_pixels.h"
#include "stack/mastercalc/master_post.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"
#include "ui/progress/progress_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

using namespace platform;

namespace {

constexpr const char *kNoFormatQuestion =
    "Das Bilddateiformat wurde noch nicht eingestellt:\n\nSoll die Formateinstellung für die "
    "ausgewählten %ss aufgerufen werden?";
constexpr const char *kFlatChangesNothing =
    "Das Master-Flat hat überall denselben Wert und korrigiert die Bilder nicht!\n\nBitte die "
    "Flat-Dateien und ihre Werte prüfen.";
constexpr const char *kFlatFewLevels =
    "Das Master-Flat hat %s und korrigiert die Bilder kaum!\n\nBitte die Flat-Dateien und ihre "
    "Werte prüfen.";
constexpr const char *kFlatFewLevelsInColour =
    "Das Master-Flat hat in %s %s und korrigiert diese Farbe kaum!\n\nBitte die Flat-Dateien und "
    "ihre Werte prüfen.";
// Below this many levels a flat is a few steps, not a shape: float flats read into a handful of
// words, or frames of next to no signal.
constexpr int kFewFlatLevels = 16;
constexpr const char *kFlatClipped =
    "Das Master-Flat ist in %d %% seiner Pixel auf seinen größten Wert (%d) begrenzt und "
    "korrigiert dort nicht!\n\nWahrscheinlich wurden die Werte der Flat-Dateien beim Lesen "
    "abgeschnitten; bitte die Flat-Dateien und ihre Werte prüfen.";
// From this share of its values at its top a flat is clipped: saturated twilight pixels or a
// bright star stay well below it, a clipped centre lies far above.
constexpr double kFlatClippedShare = 0.1;

bool SameSize(const Arry &a, const Arry *b) {
  return b && a.Rank() >= 2 && b->Rank() >= 2 && a.DimSize(0) == b->DimSize(0) &&
         a.DimSize(1) == b->DimSize(1);
}

} // namespace

bool BitmapView::ComputeMaster(int kind, ::DroppedFiles *files, bool addToExisting, int adopt) {
  try {
    MasterRun run;
    run.kind = kind;
    run.slot = kind & 7;
    run.addToExisting = addToExisting;
    run.files = files == &list_ ? nullptr : files;
    const NewStr caption = MasterText(kind, "Master-%s erzeugen:");
    // A plain list may become the window's list.
    if (run.files && list_.Size() == 0 && adopt != 0) {
      bool take = adopt == 1;
      if (adopt == -1 && !HasOwnImage() && !CurrentImage()) {
        const NewStr q = MasterText(kind, kNoFormatQuestion);
        const int answer =
            MsgBoxEx(this, 0, q.text, caption.text, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
          return false;
        take = answer == IDYES;
      }
      if (take) {
        // The names replace the list, whose first frame is shown; then the format is set.
        std::vector<std::string> names;
        for (uint32_t i = 0; i < run.files->Count(); ++i)
          names.emplace_back(run.files->Name(i));
        list_.Clear();
        list_.AddNames(names);
        StartList();
        run.files = nullptr;
        ShowFormatDialogForFilePattern();
      }
    }
    return RunMasterComputation(run);
  } catch (const std::bad_alloc &) {
    ShowImageError(nullptr);
  } catch (const std::exception &e) {
    ShowImageError(e.what());
  }
  return false;
}

bool BitmapView::RunMasterComputation(MasterRun &run) {
  CalibMaster &slot = Master(run.slot);
  const DecodeSettings &settings = *settingsInUse_;
  run.slotHadImage = slot.HasImage();
  run.oldWeight = slot.weight;
  MasterDialogRun &d = run.dialog;
  d.weight = run.addToExisting && slot.HasImage() ? slot.weight : 0;
  d.coefficient = settings.tempCoefficient / 256.0;
  d.bayerMode = (settings.decodeMode & DsModeBayer) != 0;
  d.pattern = (settings.decodeMode & DsModePatternMask) >> DsModePatternShift;
  run.bayer = d.bayerMode ? d.pattern : -1;
  d.raw = MasterRawOptions::Of(&settings);
  d.holdsRawData = HoldsRawData();

  // The source and its selection count.
  const Arry *image = CurrentImage();
  if (run.files) {
    run.source = run.files;
    int kind = 0;
    if (run.files->Count() > 0)
      kind = DetectImageFileKind(run.files->Name(0), nullptr);
    d.caps = SourceCapsOfFileKind(kind, run.files->Count() == 0);
  } else if (ImageListActive()) {
    run.source = &list_;
    const int c = list_.CountSelected(list_.IsRangeActive());
    const ImageListEntry *master = list_.MasterEntry();
    const bool onlyMaster = c == 1 && master && !master->IsMarked();
    if (c != 0 && c != list_.Size() && !onlyMaster)
      d.selection = c;
    d.caps = SourceCapsOfFormat(fileFormat_, d.holdsRawData,
                                (settings.rawOptions & MrWhiteBalanceOff) != 0);
  } else {
    if (!image) {
      ErrorBox(this, "Es sind keine Bilder zur Verarbeitung in der Bilderliste eingetragen!");
      return false;
    }
    run.localImage.CopyFrom(*image, 0);
    d.caps = SourceCapsOfFormat(fileFormat_, d.holdsRawData,
                                (settings.rawOptions & MrWhiteBalanceOff) != 0);
  }
  if (run.source && run.source->Count() > 0)
    run.firstPath = run.source->Name(0);
  d.localImage = run.Local();
  d.singleFrame = run.Local() || (run.source && run.source->Count() == 1);
  d.darkFits = DarkMatchesImage(MasterDark, 1) > 0;
  d.badPixelsOffered = BadPixelCount(&masters_[MasterBadpixel].image) > 0 && !run.Local();
  d.applyDarkOption = (settings.options & DsOptApplyDark) != 0;
  d.debayerFlag = (settings.options & DsOptModeFlag20) != 0;
  d.slotHasImage = slot.HasImage();
  d.darkSameSize = SameSize(Master(MasterDark).image, image);
  if (image) {
    d.imageWidth = static_cast<int32_t>(image->DimSize(0));
    d.imageHeight = static_cast<int32_t>(image->DimSize(1));
  }

  // The kind's options.
  if (run.IsFlat()) {
    if (!RunFlatDialog(this, FlatOptionRecord(), d))
      return false;
  } else if (run.IsHot()) {
    if (!RunHotDialog(this, HotOptionRecord(), d))
      return false;
  } else {
    d.rgbWork = !d.bayerMode;
    if (!RunDarkDialog(this, DarkOptionRecord(), d))
      return false;
    settings_.tempCoefficient = static_cast<int16_t>(std::trunc(d.coefficient * 256.0));
  }
  const FlatMasterOptions &flat = FlatOptionRecord();
  if (run.IsFlat()) {
    run.channels = (flat.bits & FlatMonochrome) ? flat.bits & 7 : 7;
    if (d.bayerMode)
      run.bayer = d.pattern;
  }
  run.options.Assign("");
  AppendRawOptionsText(run.options, !run.IsFlat() && d.rawResult, d.caps, d.raw);

  if (!SumMasterFrames(run))
    return false;

  bool ok = true;
  if (run.IsFlat())
    ok = FinishFlat(run);
  else if (run.IsHot())
    ok = FinishHotPixels(run);
  else
    FinishDark(run);
  if (!ok || !StoreMaster(run))
    return false;
  if (run.IsFlat())
    TellFlatOfFewLevels(MasterText(run.kind, "Master-%s erzeugen:").text, run.bayer);
  return true;
}

void BitmapView::TellFlatOfFewLevels(const char *caption, int pattern) {
  // A flat of one value, or of a handful, divides (next to) nothing out: its frames were read as
  // a few levels, or are uniform; a flat clipped over a region divides nothing out there.
  // Applied without a word, it would leave the stack as it was.
  const Arry &flat = Master(MasterFlat).image;
  const int32_t key = settingsInUse_->flatCutoff * 256;
  if (FlatChangesNothing(flat, key)) {
    MsgBoxEx(this, 0, kFlatChangesNothing, caption, MB_OK | MB_ICONWARNING);
    return;
  }
  int counts[3];
  FlatLevelCounts(flat, key, pattern, kFewFlatLevels, counts);
  int fewest = 0, few = 0, most = 0;
  for (int c = 0; c < 3; ++c)
    if (counts[c] < kFewFlatLevels) {
      ++few;
      most = std::max(most, counts[c]);
      if (counts[c] < counts[fewest])
        fewest = c;
    }
  if (few == 0) {
    uint16_t top = 0;
    if (const double share = FlatShareAtTop(flat, key, top); share >= kFlatClippedShare) {
      NewStr text;
      text.Format(32, kFlatClipped, static_cast<int>(share * 100 + 0.5), static_cast<int>(top));
      MsgBoxEx(this, 0, text.text, caption, MB_OK | MB_ICONWARNING);
    }
    return;
  }
  const int n = few == 3 ? most : counts[fewest];
  char levels[40] = "nur einen Wert";
  if (n > 1)
    std::snprintf(levels, sizeof levels, "nur %d verschiedene Werte", n);
  NewStr text;
  if (few == 3) {
    text.Format(kFlatFewLevels, levels);
  } else {
    static constexpr const char *kColours[3] = {"Rot", "Grün", "Blau"};
    text.Format(64, kFlatFewLevelsInColour, kColours[fewest], levels);
  }
  MsgBoxEx(this, 0, text.text, caption, MB_OK | MB_ICONWARNING);
}

bool BitmapView::SumMasterFrames(MasterRun &run) {
  MasterDialogRun &d = run.dialog;
  WorkImage &wi = run.work;
  const bool bayerData = d.bayerMode || (run.IsFlat() && run.bayer >= 0);
  wi.lastChannel = bayerData || run.channels == 1 ? 0 : 2;
  const DarkMasterOptions &dark = DarkOptionRecord();
  if (!run.IsFlat() && !run.IsHot() && (dark.bits & DarkCutOut)) {
    // The bright-pixel cut-out works while the frames are added.
    for (int c = 0; c < 3; ++c)
      wi.limit[c] = static_cast<uint32_t>(std::min(dark.limit[c] * 256.0, 65535.0));
    if (wi.lastChannel == 0 && d.bayerMode)
      wi.limitMode = ~d.pattern;
    else if (wi.lastChannel > 0)
      wi.limitMode = static_cast<int32_t>(std::min(dark.meanLimit * 256.0, 65535.0));
    if (wi.limitMode != 0) {
      run.options.AppendFormat(" Limits %.3g", dark.limit[0]);
      run.options.AppendFormat(",%.3g", dark.limit[1]);
      run.options.AppendFormat(",%.3g", dark.limit[2]);
      if (wi.lastChannel > 0 && dark.meanLimit < 255.99)
        run.options.AppendFormat(",%.3g", dark.meanLimit);
    }
    if (d.subtractDark && !d.rawResult)
      wi.reference = &Master(MasterDark).image;
  }
  // A flat over a raw dark: the job subtracts it from every raw frame.
  if (run.IsFlat() && d.subtractDark) {
    if (const char *error = PrepareDarkScaling())
      ShowImageError(error);
    run.darkPerFrame = DarkIsRaw();
  }
  if (run.Local()) {
    if (const char *error = wi.AddArrayForMaster(&run.localImage)) {
      ErrorBox(this, error);
      return false;
    }
    run.teff = kUnknownTemperature;
    run.rowsTopDown = RowsTopDown();
    return wi.frames > 0;
  }
  MasterAccumulation request;
  request.list = run.source;
  request.work = &wi;
  request.selection = d.useSelection ? d.selection : -1;
  request.coefficient = d.coefficient;
  request.raw = d.raw;
  request.rawDark = run.darkPerFrame ? &dark_ : nullptr;
  request.settings = settingsInUse_;
  request.fitsFlip = d.rawResult ? 0 : static_cast<uint8_t>(FitsFlipSetting());
  // Float flats are read at a flat's scale, with or without a dark taken from them: the dark
  // is taken at theirs (FinishFlat).
  request.flatFrames = run.IsFlat();
  // Darks and biases lie under the lights of the window's list (not under a list of darks).
  request.underLights = !run.IsFlat();
  request.lightLevel = request.underLights && run.source != &list_ ? LightsLevel() : -1;
  CorrProgressDialog job(this, request);
  const int result = job.RunModal();
  run.flatFactor = job.FloatFactor();
  run.teff = job.MeanTemperature();
  run.rowsTopDown = job.RowsTopDown();
  if (const char *note = job.FloatReading() == UnderLights::ValuesToFit
                             ? UnderLightsNote(UnderLights::ValuesToFit)
                             : nullptr;
      note && result == IDOK)
    MsgBoxEx(
        this, 0,
        (std::string("Die Bilder des Master-") + (run.IsHot() ? "Hotpixel" : "Dark") + "s: " + note)
            .c_str(),
        "Gleitkommawerte gelesen:", MB_OK | MB_ICONINFORMATION);
  return result == IDOK && wi.frames > 0;
}
