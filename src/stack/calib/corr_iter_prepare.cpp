/*
 * Decides which of the window's masters apply to an image and loads them into a correction
 * iterator, or hands them to a file iterator for use while reading. The switch and the match with
 * the image are checked first, then the master is attached, and UpdateMode finally drops what
 * proved unusable. A dark may act on pixels or during raw import, and the branches keep the two
 * apart.
 */
#include "stack/calib/corr_iter_prepare.h"

#include "image/decode/load_context.h"
#include "stack/calib/bad_pixel_host.h"

#include <exception>

namespace {

constexpr uint16_t kApplyDark = 0x80;
constexpr uint16_t kApplyFlat = 0x200;
constexpr uint16_t kKeepNegative = 0x800;

bool Present(const Arry &a) { return a.Rank() != 0 && a.Data() != nullptr; }

void PrepareFlat(CorrectionHost &host, CorrIter &iter, bool on, bool fit) {
  iter.flatOn = on;
  if (!on)
    return;
  CalibMaster &flat = host.Master(MasterFlat);
  const bool present = flat.HasImage();
  // Grey (mosaic) data read the flat's word 3: prepare it before a job copies the flat.
  if (present)
    host.PrepareFlatForBayer();
  iter.SetFlatTable(host.FlatTable().Prepare(present ? &flat.image : nullptr, host.FlatCutoff()));
  float factors[3] = {1, 1, 1};
  const bool levels = host.RawLevelFactors(factors);
  SetFlatPedestals(iter, levels, host.NoFlatPedestal(), host.RawOffset(), factors);
  iter.SetFlat(present ? &flat.image : nullptr, fit ? host.SubFieldRange() : nullptr);
}

void PrepareDark(CorrectionHost &host, CorrIter &iter, bool on, bool fit) {
  RawDarkSet &record = host.DarkRecord();
  if (on) {
    if (const char *text = host.PrepareDarkScaling()) {
      host.ShowImageError(text);
      iter.darkOn = 0;
      return;
    }
    // A scaled dark takes precedence over the unscaled one. A null source makes SetDark answer
    // false, which switches the pixel correction off.
    const Arry *source = nullptr;
    if (Present(record.scaling.scaledDark))
      source = &record.scaling.scaledDark;
    else if (Present(record.scaling.scaledRawDark))
      source = nullptr; // it serves the raw import
    else if (record.dark.HasImage())
      source = &record.dark.image;
    iter.darkOn = iter.SetDark(source, fit ? host.SubFieldRange() : nullptr);
    return;
  }
  iter.darkOn = 0;
  // A job's copy owns a record to fill; for a plain iterator the dark simply stays off.
  auto *copy = dynamic_cast<CorrIterCopy *>(&iter);
  if (copy && host.RawDarkFlag() && host.IsRawSource() && (host.OptionFlags() & kApplyDark) &&
      record.dark.HasImage()) {
    // The job's file iterator subtracts the dark during raw import.
    if (const char *text = host.PrepareDarkScaling()) {
      host.ShowImageError(text);
      return;
    }
    DarkRecordCopy(copy->darkRecord, record, fit ? host.SubFieldRange() : nullptr);
  }
}

} // namespace

void PrepareCorrection(CorrectionHost &host, int kind, CorrIter &iter, bool fit, int signMode) {
  try {
    const uint16_t options = host.OptionFlags();
    bool on = (options & (kind == MasterDark ? kApplyDark : kApplyFlat)) != 0;
    if (on && host.DarkMatchesImage(kind, 0) <= 0) {
      if (kind == MasterDark && host.IsRawSource() && host.RawDarkFlag()) {
        on = false; // subtracted during raw import
      } else if (fit) {
        // Only a negative answer, an adapted master, keeps the correction on.
        on = host.FitMasterToImage(kind) < 0;
      } else {
        // Without fitting, a flat that does not match is switched off in the window itself, a dark
        // just for this iterator.
        if (kind == MasterFlat)
          host.EnableMaster(MasterFlat, 0);
        on = false;
      }
    }
    if (kind == MasterFlat) {
      PrepareFlat(host, iter, on, fit);
      return;
    }
    PrepareDark(host, iter, on, fit);
    // The flat has returned above, so the sign rule comes from the dark's call; UpdateMode clears
    // it if no dark remains. A signMode of -1 with option 0x800 gives 1.
    iter.keepSign = (signMode > 0 || (signMode < 0 && (options & kKeepNegative))) ? 1 : 0;
  } catch (const std::exception &) {
    host.ShowImageError(
        MasterText(kind, "Nicht ausreichend Speicher verfügbar:\n\nDas Master-%s wird nicht "
                         "angewandt!")
            .text);
    // Just the failing kind is dropped, so the other can still be applied.
    if (kind == MasterFlat)
      iter.flatOn = 0;
    else
      iter.darkOn = 0;
  }
}

bool InitCorrIter(CorrectionHost &host, CorrIter &iter, bool fit, int signMode) {
  PrepareCorrection(host, MasterDark, iter, fit, signMode);
  PrepareCorrection(host, MasterFlat, iter, fit, signMode);
  // Until here darkOn and flatOn are partly mere requests, so the mode is derived last.
  return iter.UpdateMode();
}

bool InitCorrIterCopy(CorrectionHost &host, CorrIterCopy &copy, int signMode) {
  const bool active = InitCorrIter(host, copy, false, signMode);
  CalibMaster &bad = host.Master(MasterBadpixel);
  if (bad.HasImage() || bad.IsPending()) {
    // A slot that is only pending has nothing to copy, but the pattern code is still recorded. The
    // returned value speaks of dark and flat alone.
    if (bad.HasImage())
      copy.badPixelCopy.Assign(bad.image, 0);
    copy.bayerCode = BayerPatternOf(host.DecodeModeWord());
  }
  return active;
}

bool SetFileIterDark(CorrectionHost &host, ImageFileIter &fileIter, bool force) {
  if (!force && !((host.OptionFlags() & kApplyDark) && host.DarkMatchesImage(MasterDark, 1) > 0)) {
    fileIter.rawDarks = nullptr;
    return false;
  }
  try {
    // Scaling comes before the hand-over because the iterator gets a pointer to the window's own
    // record, not a copy. Each failure clears a record set earlier.
    if (const char *text = host.PrepareDarkScaling()) {
      host.ShowImageError(text);
      fileIter.rawDarks = nullptr;
      return false;
    }
    RawDarkSet &record = host.DarkRecord();
    fileIter.rawDarks = record.HasDark() ? &record : nullptr;
    return true;
  } catch (const std::exception &) {
    host.ShowImageError(kOutOfMemoryText);
    fileIter.rawDarks = nullptr;
    return false;
  }
}

bool SetFileIterBadPixels(CorrectionHost &host, ImageFileIter &fileIter) {
  CalibMaster &bad = host.Master(MasterBadpixel);
  if (!bad.HasImage() && !bad.IsPending()) {
    fileIter.SetBadPixelData(nullptr, -1);
    return false;
  }
  // A pending slot is passed by address even without an image. Mode word 0x30 gives pattern 1;
  // without bit 0x10 the pattern is -1.
  fileIter.SetBadPixelData(&bad.image, BayerPatternOf(host.DecodeModeWord()));
  return true;
}
