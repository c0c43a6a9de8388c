// The steps of a master computation after the summation: flat, dark and hot-pixel processing,
// the weights, the description and the store into the master's slot.

#include "imagewin/mastercalc/master_run.h"

#include "image/calib/bad_pixel_list.h"
#include "image/calib/temperature_scaling.h"
#include "image/decode/decode_modes.h"
#include "image/files/float_scale.h"
#include "platform/messages.h"
#include "stack/calib/master_bad_pixels.h"
#include "stack/mastercalc/master_post.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/progress/msg_box.h"
#include "ui/progress/progress_dialog.h"

#include <cmath>
#include <string>

using namespace platform;

namespace {

// Each stretch between bars holds a singular and a plural form, and the caller passes the bar as
// the separator. One pixel gives "Ein Pixel konnte", five give "5 Pixel konnten".
constexpr const char *kNotRepaired = "Achtung: |Ein|%u| Pixel konnte||n| nicht rekonstruiert "
                                     "werden!";

// Both callers call this only for a count above zero, so the wording needs no form for none.
void WarnNotRepaired(Window *owner, uint64_t n, const char *caption) {
  NewStr text;
  text.Assign("");
  text.AppendCount(kNotRepaired, static_cast<int32_t>(n), '|');
  MsgBoxEx(owner, 0, text.text, caption, MB_OK | MB_ICONEXCLAMATION);
}

// The rank is tested first, so DimSize(1) is only asked of an array that has a second dimension.
// Channels are not compared, just width and height.
bool Fits(const Arry &a, const WorkImage &wi) {
  return a.Rank() >= 2 && a.Data() && a.DimSize(0) == static_cast<uint32_t>(wi.Width()) &&
         a.DimSize(1) == static_cast<uint32_t>(wi.Height());
}

// Accepts both kinds of slash, so "a/b\c.fit" gives "c.fit". A path without a separator comes back
// whole, and one that ends in a separator gives an empty name.
std::string FileNameOnly(const std::string &path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FirstLine(const std::string &text) {
  const size_t cut = text.find_first_of("\r\n");
  return cut == std::string::npos ? text : text.substr(0, cut);
}

} // namespace

// The notes are added to run.options in a fixed order (pattern, dark, bad pixels), then
// PostProcessFlat gets the same text. Errors are shown but do not stop the run.
bool BitmapView::FinishFlat(MasterRun &run) {
  const FlatMasterOptions &o = FlatOptionRecord();
  MasterDialogRun &d = run.dialog;
  WorkImage &wi = run.work;
  NewStr &text = run.options;
  if (d.keptBayer)
    text.AppendFormat(" %s", FlatPatternName(d.pattern));
  if (d.subtractDark) {
    text.AppendFormat("%s", " -D");
    // With darkPerFrame the job has already taken the dark from every frame, so a second
    // subtraction here would count it twice.
    if (!run.darkPerFrame) {
      // The first prepared form of the dark that fits: scaled first, else the dark itself.
      const Arry *dark = nullptr;
      if (Fits(dark_.scaling.scaledDark, wi))
        dark = &dark_.scaling.scaledDark;
      else if (Fits(dark_.dark.image, wi))
        dark = &dark_.dark.image;
      if (!dark) {
        ErrorBox(this, "Dark-Format ungeeignet!");
      } else {
        // The work image holds a sum of frames, so the frame count goes along with the dark, next
        // to the share that follows from the factor the flats were read at.
        Arr2DIter it;
        it.Init(dark);
        // The dark at the flats' scale.
        if (const char *error =
                wi.SubtractDark(it, static_cast<int>(wi.frames), FlatDarkShare(run.flatFactor)))
          ErrorBox(this, error);
      }
    }
  }
  // Only notes the count in the description; StoreMaster applies the list to the finished master.
  if (d.badPixelsNow)
    text.AppendFormat(" BadPix(%d)", BadPixelCount(&masters_[MasterBadpixel].image));
  FlatPostRun post;
  post.channels = run.channels;
  post.pattern = run.bayer;
  post.keptBayer = d.keptBayer;
  SimpleProgressDialog progress(this);
  const FlatPostResult r = PostProcessFlat(wi, o, post, text, &progress);
  // The two results are independent, so one run can show both messages.
  if (r.notReconstructed > 0)
    WarnNotRepaired(this, r.notReconstructed, "Achtung:");
  if (r.fitError)
    ErrorBox(this, r.fitError);
  return true;
}

void BitmapView::FinishDark(MasterRun &run) {
  const DarkMasterOptions &o = DarkOptionRecord();
  MasterDialogRun &d = run.dialog;
  NewStr &text = run.options;
  if (d.badPixelsNow)
    text.AppendFormat(" BadPix(%d)", BadPixelCount(&masters_[MasterBadpixel].image));
  // run.teff starts at -274, which is below absolute zero and so cannot be a real temperature.
  // Without a known value the stored temperature code keeps its old setting.
  if (TemperatureKnown(run.teff)) {
    text.AppendFormat(" Teff=%.1f°C", run.teff);
    settings_.darkTempCode = StoredDarkTemperatureCode(run.teff);
  }
  // The cut runs before the gap filling below, so FillDarkGaps works on the limited image.
  // Swapping the two would interpolate from values that are still to be cut.
  if ((o.bits & DarkCutOut) && d.bayerMode)
    ApplyDarkHotLimit(run.work, o.percent, o.fixedLevel, text);
  if (o.bits & DarkFillGaps) {
    SimpleProgressDialog progress(this);
    const uint64_t u = FillDarkGaps(run.work, d.bayerMode ? d.pattern : -1, text, &progress);
    if (u > 0)
      WarnNotRepaired(this, u, "Hot-Pixel-Interpolation:");
  }
}

// Works on the dark slot directly. With merging or subtraction the scaled dark is the input, or
// the plain dark if no scaled one exists; with neither, the search starts from an emptied image.
// StoreMaster later skips the mixing step for this kind.
bool BitmapView::FinishHotPixels(MasterRun &run) {
  const HotMasterOptions &o = HotOptionRecord();
  MasterDialogRun &d = run.dialog;
  if (d.badPixelsNow)
    run.options.AppendFormat(" BadPix(%d)", BadPixelCount(&masters_[MasterBadpixel].image));
  const bool merge = (o.bits & HotMerge) && d.slotHasImage;
  const bool subtract = (o.bits & HotSubtractDark) && d.applyDarkOption;
  CalibMaster &dark = Master(MasterDark);
  Arry copy;
  Arry *target = &dark.image;
  if (merge || subtract) {
    if (const char *error = PrepareDarkScaling())
      ShowImageError(error);
    if (dark_.scaling.scaledDark.Rank() >= 2 && dark_.scaling.scaledDark.Data()) {
      // FindHotPixels gets a copy because the scaled dark is a cache that must not be altered by
      // the search.
      copy.CopyFrom(dark_.scaling.scaledDark, 0);
      target = &copy;
    }
  }
  uint32_t options = o.bits & (HotMedian | HotMean);
  if (merge)
    options |= HotMerge;
  if (subtract)
    options |= HotSubtractDark;
  if (!merge && !subtract)
    dark.image.Clear(); // the old dark is lost
  // Both thresholds are scaled by 256 and cut toward zero: 1.5 becomes 384 and 0.999 becomes 255.
  const auto threshold = static_cast<int>(std::trunc(o.threshold * 256.0));
  const auto saturation = static_cast<uint32_t>(std::trunc(o.saturation * 256.0));
  run.work.FindHotPixels(target, threshold, static_cast<int>(options),
                         static_cast<uint32_t>(o.radius), saturation, run.bayer);
  if (target == &copy)
    dark.image = std::move(copy);
  // The cached forms were derived from the previous dark, so they must go once dark.image has its
  // new content.
  dark_.DropCaches();
  return true;
}

// Expects the matching Finish step to have run, since it uses run.options and, for hot pixels, the
// image already placed in the slot. It returns false only when the weight question is cancelled,
// which happens before the slot is touched.
bool BitmapView::StoreMaster(MasterRun &run) {
  CalibMaster &m = Master(run.slot);
  MasterDialogRun &d = run.dialog;
  WorkImage &wi = run.work;
  const double n = wi.frames;
  double v = d.weight;
  double p = n;
  if (!run.IsHot()) {
    // A weight of -n would make the total weight zero: 20 new frames with -20 for the old master
    // leave nothing to divide by. The question repeats until the value differs.
    while (v == -n) {
      if (DblInputDialog(this, "Master-Dark berechnen",
                         "Achtung: Wenn das Gewicht des bereits vorhandenen Darks negativ "
                         "gewählt wird, darf der Betrag nicht gleich der Zahl der neuen Frames "
                         "sein:",
                         v, -1e33, 1e33)
              .RunModal() != IDOK)
        return false;
    }
    // A zero weight leaves the old image out of the mix and also makes the description below start
    // afresh.
    if (!(run.slotHadImage && run.addToExisting))
      v = 0;
    p = wi.MixToRGB16(&m.image, v);
    // Written as a negated comparison so that NaN also falls back to the frame count.
    if (!(p > 0))
      p = n;
  }
  m.Set(CalibMaster::RowsTopDown, run.rowsTopDown);
  if (d.badPixelsNow && BadPixelCount(&masters_[MasterBadpixel].image) > 0)
    ::ApplyBadPixels(*this, run.slot, false);
  // Converts the weight from the user's scale v back to the old master's W: p = 30, W = 40 and v =
  // 10 give 120. Testing v > 0 also keeps the division away from zero.
  if (run.slotHadImage && run.oldWeight != 0 && v > 0)
    p = p * run.oldWeight / v;
  m.weight = StoredMasterWeight(p);

  const std::string firstName = FileNameOnly(run.firstPath);
  if (!run.IsHot()) {
    std::string text;
    if (v != 0) {
      text = m.description.text ? m.description.text : "";
      const size_t bracket = text.find('(');
      if (bracket != std::string::npos)
        text.resize(bracket);
    } else {
      text = run.Local() ? DescriptionOrDefault() : firstName;
    }
    NewStr description;
    description.Assign(text.c_str());
    if (m.weight > 1)
      description.AppendFormat(", Stack(%d)", m.weight);
    description.AppendFormat("%s", run.options.text ? run.options.text : "");
    m.description.Take(description);
    m.fileName.Assign(run.firstPath.c_str());
  } else {
    const HotMasterOptions &o = HotOptionRecord();
    const bool median = o.bits & HotMedian, mean = o.bits & HotMean;
    NewStr text;
    // Threshold 2, both filters, radius 3 and file a.fit with weight 5 give "HotPixel: Schwelle=2,
    // Median+Mean, R=3, a.fit S(5)".
    text.Format("HotPixel: Schwelle=%g, ", o.threshold);
    if (median)
      text.AppendFormat("%s", mean ? "Median+Mean" : "Median");
    else if (mean)
      text.AppendFormat("%s", "Mean");
    if (median || mean)
      text.AppendFormat(", R=%d, ", o.radius);
    if (run.Local()) {
      text.AppendFormat("%s", FirstLine(DescriptionOrDefault()).c_str());
    } else {
      text.AppendFormat("%s", firstName.c_str());
      if (m.weight > 1)
        text.AppendFormat(" S(%d)", m.weight);
    }
    // These two conditions must stay equal to those in FinishHotPixels, or the description would
    // tell of a different calculation than the one done.
    const bool merge = (o.bits & HotMerge) && d.slotHasImage;
    const bool subtract = (o.bits & HotSubtractDark) && d.applyDarkOption;
    const std::string old = m.description.text ? m.description.text : "";
    if (merge) {
      NewStr description;
      description.Assign(old.c_str());
      description.AppendFormat("%s", subtract ? " x " : " - ");
      description.AppendFormat("%s", text.text);
      m.description.Take(description);
    } else {
      if (subtract) {
        text.AppendFormat("%s", " - ");
        text.AppendFormat("%s", old.c_str());
      }
      m.description.Take(text);
      m.fileName.Assign(run.firstPath.c_str());
    }
  }

  if (d.rawResult) {
    m.Set(CalibMaster::Raw, true);
    m.Set(CalibMaster::Stored, false);
    if (HoldsRawData())
      settings_.rawOptions |= DsRawSubtractDark;
  } else {
    m.Set(CalibMaster::Raw | CalibMaster::Stored, false);
    if (run.slot == MasterDark && (d.caps & CapRawSource)) {
      settings_.rawOptions = static_cast<uint16_t>(settings_.rawOptions & ~DsRawSubtractDark);
      run.applyCancelled = !DecodeDarkForSuperpixels();
    }
  }
  // After a cancelled decoding the new master stays in its slot but is switched off. The function
  // still returns true because the result was stored.
  if (run.applyCancelled) {
    EnableMaster(run.slot, 0);
    InstallMaster(run.slot, true, 0);
    RefreshForMaster(run.slot);
  } else {
    InstallMaster(run.slot, true, 1);
  }
  UpdateTitle();
  return true;
}

// A decoding mode of -f stands for f x f superpixels; for f below 2 there is nothing to do and the
// answer is true. False means the user cancelled, and the dark is then left undecoded.
bool BitmapView::DecodeDarkForSuperpixels() {
  const int32_t mode = DecodeModeOfChoice(settingsInUse_->decodingChoice);
  const int f = -mode;
  if (f < 2)
    return true;
  NewStr caption;
  caption.Format(16, "%dx%d", f, f);
  caption.AppendFormat("%s", " Superpixel Dekodierung des Master-Dark:");
  const int answer =
      MsgBoxEx(this, 0, "Soll das Master-Dark vor der Dekodierung noch gesichert werden?",
               caption.text, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL)
    return false;
  // Saving has to come before DecodeBayerDark, which replaces the undecoded dark the question is
  // about.
  if (answer == IDYES)
    SaveMaster(MasterDark);
  DecodeBayerDark(f == 2 ? 1 : f + 1000);
  return true;
}
