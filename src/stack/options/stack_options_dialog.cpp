/*
 * Runs the dialogs of an image addition and carries their values between the image list and the
 * screen. The list holds scaled integers such as percent x 100 or brightness x 256, which become
 * doubles for the edit rows and are converted back after a closing button. For the main options,
 * Load prepares the check word, enable mask and values once; AskStackOptions then repeats dialog,
 * Store and check until the choice is accepted or the command ends. The option word and the sigma
 * settings are function-local statics shared by later calls.
 */
#include "stack/options/stack_options_dialog.h"

#include "image/decode/decode_settings.h"
#include "platform/messages.h"
#include "stack/imagelist/image_list.h"
#include "stack/job/stack_job.h"
#include "stack/job/stack_option_checks.h"
#include "stack/options/res/stack_options_resources.h"
#include "ui/progress/msg_box.h"

#include <algorithm>
#include <cmath>

using namespace platform;

// Each option's check box and the edits of its values share the option's topic.
const HelpIdPair kStackOptionsHelpTable[] = {
    {kSoFirstCheckId + 0, 28300},
    {kSoFirstCheckId + 1, 28301},
    {kSoFirstCheckId + 2, 28302},
    {kSoFirstCheckId + 3, 28303},
    {kSoFirstCheckId + 4, 28304},
    {kSoFirstCheckId + 5, 28305},
    {kSoFirstCheckId + 6, 28306},
    {kSoFirstCheckId + 7, 28307},
    {kSoFirstCheckId + 8, 28308},
    {kSoFirstCheckId + 9, 28309},
    {kSoFirstCheckId + 10, 28310},
    {kSoFirstCheckId + 11, 28311},
    {kSoFirstCheckId + 12, 28312},
    {kSoFirstCheckId + 13, 28313},
    {kSoFirstCheckId + 14, 28314},
    {kSoFirstCheckId + 15, 28315},
    {kSoFirstCheckId + 16, 28316},
    {kSoFirstCheckId + 17, 28317},
    {kSoFirstCheckId + 18, 28318},
    {kSoFirstCheckId + 19, 28319},
    {kSoSelectLimitId, 28301},
    {kSoBlockFirstId, 28311},
    {kSoBlockLastId, 28311},
    {kSoKappaId, 28313},
    {kSoUpperId, 28314},
    {kSoLowerId, 28314},
    {kSoZeroOffsetId, 28306},
    {kSoBackDeviationId, 28320},
    {kSoBackIntensityId, 28320},
    {kSoLevelGainId, 28321},
    {kSoScaleGroupId, 28322},
    {kSoScaleGroupId + 1, 28322},
    {kSoScaleGroupId + 2, 28322},
    {kSoScaleGroupId + 3, 28322},
    {kSoScaleGroupId + 4, 28322},
    {kSoScaleGroupId + 5, 28322},
    {kSoScaleGroupId + 6, 28322},
    {kSoScaleGroupId + 7, 28322},
    {kSoScaleGroupId + 8, 28322},
    {kSoHistogramId, 28323},
    {0, 0},
};

namespace {

constexpr uint32_t kProgramBits = 0xF0000u;
// Largest value that fits: 255.9961 x 256 = 65535.0016, which truncates to 65535.
constexpr double kMaxByteValue = 255.9961;

// value x 256, truncated, at most 65535.
uint16_t Stored256(double v) {
  // The clamp has to come before the cast, because converting a double outside the range of the
  // target type is undefined.
  return static_cast<uint16_t>(std::clamp(std::trunc(v * 256.0), 0.0, 65535.0));
}

// The edit rows of dialog 19100, bound to the shown values.
struct OptionRows {
  AutoEditItem items[10];
  AutoEditItem *list[11] = {};
  AutoEditItem *const *Bind(StackOptionValues &v, const StackOptionsWindow &w) {
    // A row that cannot be edited gets its id negated, such as -19104 for the offset field.
    const auto id = [](int n, bool enabled) { return enabled ? n : -n; };
    const bool block = v.listSize >= 2;
    const int32_t most = std::max(v.listSize, 1);
    AutoEditItem *r = items;
    r[0].InitDbl(&v.levelGain, 1.0 / 65536, 65536, kSoLevelGainId);
    r[1].InitDbl(&v.selectLimit, 0, 1e30, kSoSelectLimitId);
    r[2].InitDbl(&v.backgroundDeviation, 0, kMaxByteValue, kSoBackDeviationId);
    r[3].InitDbl(&v.backgroundIntensity, 0, kMaxByteValue, kSoBackIntensityId);
    // Load uses the same condition to disable the StackOptSigned box; change both together.
    r[4].InitDbl(&v.zeroOffset, 0, kMaxByteValue, id(kSoZeroOffsetId, w.rawType && w.rawDecoded));
    r[5].InitInt(&v.first, 1, most, id(kSoBlockFirstId, block));
    r[6].InitInt(&v.last, 1, most, id(kSoBlockLastId, block));
    r[7].InitDbl(&v.kappa, 0, 100, kSoKappaId);
    r[8].InitDbl(&v.upper, -99, 300, kSoUpperId);
    r[9].InitDbl(&v.lower, -100, -0.0, kSoLowerId);
    for (int i = 0; i < 10; ++i)
      list[i] = &items[i];
    return list;
  }
};

// OptionRows has to stay the first base. Bases are constructed in declaration order, and Bind
// fills the rows while the arguments for AutoInputDialog are evaluated, so the rows must exist by
// then.
class StackOptionsDialog : private OptionRows, public AutoInputDialog {
public:
  StackOptionsDialog(Window *parent, AutoOptions &options, StackOptionValues &values,
                     const StackOptionsWindow &window)
      : AutoInputDialog(parent,
                        DialogInfo{kStackOptionsHelp, RegisterStackOptionsResources(), nullptr,
                                   kStackOptionsHelpTable},
                        options, Bind(values, window), nullptr) {}
};

} // namespace

int16_t ShownScaleIndex(const ImageList &list) {
  return static_cast<int16_t>(
      list.StackScaling >= 0 && list.StackScaling < kStackScaleCount ? list.StackScaling : 0);
}

uint32_t &ProgramStackOptions() {
  static uint32_t word = 0;
  return word;
}

// The floor matters for negative limits: -0.5 percent gives floor(-49.501) = -50, where truncation
// would yield -49. 500 percent is cut from 50000 to 32767 and shows as 327.67 next time.
int16_t StoredUpperDeviation(double percent) {
  // Rounded half up also below zero; the pass-end dialog allows more than 16 bits hold.
  const double v = std::floor(percent * 100.0 + 0.499);
  return static_cast<int16_t>(std::clamp(v, -32768.0, static_cast<double>(kMaxUpperDeviation)));
}

// The sign is turned: -12.5 percent gives trunc(1250.499) = 1250. A positive percentage ends at 0.
uint16_t StoredLowerDeviation(double percent) {
  return static_cast<uint16_t>(std::clamp(std::trunc(0.499 - percent * 100.0), 0.0, 65535.0));
}

void StackOptionValues::Load(AutoOptions &o, const ImageList &list, const StackOptionsWindow &w) {
  listSize = list.Size();
  // A reference to the word of the program run, so the changes below stay in it even when the
  // dialog is cancelled.
  uint32_t &program = ProgramStackOptions();
  // An unset list takes the default word as a whole, bits 16 to 19 included.
  if (list.StackOptions == ImageList::OptionUnset)
    program = list.DefaultStackOptions(false);
  else
    program = (program & kProgramBits) | list.StackOptions;
  if (w.keepNegative)
    program = (*w.keepNegative & DsOptKeepNegative) ? program | StackOptSigned
                                                    : program & ~StackOptSigned;

  // Clearing a bit here disables the box but leaves its tick, so the choice is not lost while it
  // does not apply.
  uint32_t enable = 0xFFFFFFFFu;
  if (!w.subFieldEnabled)
    enable &= ~StackOptSubField;
  if (list.CountUnaligned() == 0)
    enable &= ~StackOptAutoAlign;
  if (!(w.rawType && w.rawDecoded))
    enable &= ~StackOptSigned;
  if (!w.bayer)
    enable &= ~StackOptBayerDrizzle;
  // Alpha weighting is the exception: its tick is removed as well.
  if (w.rawType || w.bayer) {
    enable &= ~StackOptAlpha;
    program &= ~StackOptAlpha;
  }
  if (listSize < 2)
    enable &= ~StackOptBlock;

  o = AutoOptions{};
  // Button results count from this id: Ok (19146) gives 1, the histogram button (19147) gives 2.
  o.firstButton = kSoOkId;
  o.firstCheck = kSoFirstCheckId;
  o.checkCount = 20;
  o.checkBits = program & 0xFFFFFu;
  o.checkEnable = enable;
  o.firstRadio = kSoScaleGroupId;
  o.radioCount = kStackScaleCount;
  o.radioIndex = ShownScaleIndex(list);
  LoadValues(list);
}

void StackOptionValues::LoadValues(const ImageList &list) {
  listSize = list.Size();
  levelGain = list.NormalGain;
  selectLimit = list.SelectLimit;
  backgroundDeviation = list.Dark_Difference_Limit / 256.0;
  backgroundIntensity = list.Dark_Intensity_Limit / 256.0;
  zeroOffset = list.ZeroOffset / 256.0;
  kappa = list.clipKappa / 100.0;
  upper = list.clipUpper / 100.0;
  lower = -(list.VarianceClipLow / 100.0);
  first = static_cast<int32_t>(std::min<uint32_t>(list.RangeFirst, INT32_MAX));
  last = static_cast<int32_t>(std::min<uint32_t>(list.RangeLast, INT32_MAX));
  // A missing or too long block becomes the whole list: with 5 entries, 3 to 9 turns into 1 to 5.
  // The check of first below relies on last being settled; it turns 4 to 2 into 1 to 2.
  if (list.RangeLast == 0 || list.RangeLast > static_cast<uint32_t>(listSize)) {
    first = 1;
    last = std::max(listSize, 1);
  }
  if (first > last || first < 1)
    first = 1;
}

void StackOptionValues::Store(ImageList &list, const AutoOptions &o,
                              const StackOptionsWindow &w) const {
  StoreValues(list);
  list.StackScaling = o.radioIndex;
  list.StackOptions = static_cast<uint16_t>(o.checkBits & 0xFFFFu);
  ProgramStackOptions() = o.checkBits & 0xFFFFFu;
  if (w.keepNegative)
    *w.keepNegative = (o.checkBits & StackOptSigned)
                          ? static_cast<uint16_t>(*w.keepNegative | DsOptKeepNegative)
                          : static_cast<uint16_t>(*w.keepNegative & ~DsOptKeepNegative);
}

void StackOptionValues::StoreValues(ImageList &list) const {
  list.NormalGain = static_cast<float>(levelGain);
  list.SelectLimit = static_cast<float>(selectLimit);
  list.Dark_Difference_Limit = Stored256(backgroundDeviation);
  list.Dark_Intensity_Limit = Stored256(backgroundIntensity);
  list.ZeroOffset = Stored256(zeroOffset);
  // A stored 255 loads as 2.55, and 2.55 x 100 comes out slightly below 255 in binary, so without
  // the 0.499 truncation would store 254.
  list.clipKappa =
      static_cast<uint16_t>(std::clamp(std::trunc(kappa * 100.0 + 0.499), 0.0, 65535.0));
  list.clipUpper = StoredUpperDeviation(upper);
  list.VarianceClipLow = StoredLowerDeviation(lower);
  // For a shorter list the block fields are disabled and show a corrected 1 to 1, which must not
  // replace the list's own words.
  if (listSize >= 2) {
    list.RangeFirst = static_cast<uint32_t>(std::max(first, 1));
    list.RangeLast = static_cast<uint32_t>(std::max(last, 1));
  }
}

std::optional<uint32_t> AskStackOptions(Window *parent, ImageList &list,
                                        const StackOptionsWindow &window,
                                        const std::function<bool()> &histogram) {
  // Both live outside the loop, so a reopened dialog shows what the user last entered.
  AutoOptions o;
  StackOptionValues v;
  v.Load(o, list, window);
  // The 2 in the preset result is a mask, not a button number: 1 << 1 marks the second button, as
  // in AskDeviationLimits.
  for (;;) {
    // Without a histogram to show its button is disabled.
    if (!histogram)
      o.result = static_cast<int16_t>(0x8000 | 2);
    {
      StackOptionsDialog dialog(parent, o, v, window);
      dialog.RunModal();
    }
    if (o.result <= 0)
      return std::nullopt;
    // Stored before the button is examined, so histogram can use the new values. Cancelling a
    // later round does not take them back.
    v.Store(list, o, window);
    if (o.result == 2) {
      if (!histogram())
        return std::nullopt;
      continue;
    }
    uint32_t options = o.checkBits;
    StackOptionFacts facts;
    facts.subFieldEnabled = o.checkEnable & StackOptSubField;
    facts.autoAlignEnabled = o.checkEnable & StackOptAutoAlign;
    facts.imageHasWeights = window.imageHasWeights;
    facts.scale = StackScaleFactor(list.StackScaling);
    const std::string problems = StackOptionProblems(options, facts);
    // A sub-field that cannot be chosen is not kept in the list either.
    if (!facts.subFieldEnabled)
      list.StackOptions = static_cast<uint16_t>(options & 0xFFFFu);
    if (!problems.empty()) {
      MsgBoxEx(parent, 0, problems.c_str(), kStackOptionsCaption, MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    // A tick on the disabled box stays in the program word for a later addition and is missing
    // only from the returned options.
    if (!facts.autoAlignEnabled)
      options &= ~StackOptAutoAlign;
    return options;
  }
}

// ---- deviation limits between passes ----

int AskDeviationLimits(Window *parent, ImageList &list, int32_t &jobFlags, bool skipped) {
  AutoOptions o;
  o.firstButton = kDlOkId;
  o.firstCheck = kDlIterateId;
  o.checkCount = 2;
  o.checkBits = static_cast<uint32_t>(jobFlags) & 3u;
  // After a skipped pass there is no intermediate result to show.
  if (skipped)
    o.result = static_cast<int16_t>(0x8000 | (1 << (DeviationShow - 1)));
  double upper = list.clipUpper / 100.0;
  // A stored 0 would lie outside the row's range, so it is shown as -0.01.
  double lower = std::min(-(list.VarianceClipLow / 100.0), -0.01);
  AutoEditItem rows[2];
  rows[0].InitDbl(&upper, -99, 500, kDlUpperId);
  rows[1].InitDbl(&lower, -100, -0.01, kDlLowerId);
  AutoEditItem *list2[] = {&rows[0], &rows[1], nullptr};
  {
    AutoInputDialog dialog(parent, DialogInfo{kDeviationHelp, RegisterDeviationResources(skipped)},
                           o, list2, nullptr);
    dialog.RunModal();
  }
  if (o.result <= 0)
    return DeviationCancelled;
  jobFlags = (jobFlags & ~3) | static_cast<int32_t>(o.checkBits & 3u);
  // With the show button the typed limits are dropped, and the next call starts from the list
  // again.
  if (o.result == DeviationOk) {
    list.clipUpper = StoredUpperDeviation(upper);
    list.VarianceClipLow = StoredLowerDeviation(lower);
  }
  return o.result;
}

// ---- sigma export and interpolation ----

SigmaExportSettings &ProgramSigmaExport(uint16_t kappa) {
  static SigmaExportSettings s;
  // kappa counts on the first call only: 250 gives 2.5, 0 gives 0.01. Later the user's threshold
  // stays.
  if (!s.initialised) {
    s.initialised = true;
    s.threshold = std::max(0.01, kappa / 100.0);
  }
  return s;
}

// Order and kind must match the rows in AskSigmaExport: 1 marks entries edited as 0 or 1, 0 those
// with a free number.
const AutoLabel kSigmaExportLabels[] = {
    {"Sigma als Bild in neuem Bildfenster &anzeigen?", 1},
    {"        &Exportiertes Sigma skalieren mit", 0},
    {"  Sigma/Mittel statt Sigma e&xportieren", 1},
    {"&Pixel mit großem Sigma durch Interpolation entfernen?", 1},
    {"       &Grenzwert: Interpolieren wenn Sigma größer als", 0},
    {"  &Sigma/Mittel statt Sigma als Kriterium verwenden", 1},
    {"       Helle Pixel nicht &interpolieren, wenn Intensität über", 0},
    {nullptr, 0}};

// The rows edit local copies, with the yes/no values widened to integers, so s stays unchanged
// unless the dialog is confirmed.
bool AskSigmaExport(Window *parent, SigmaExportSettings &s) {
  int32_t show = s.showSigma, overMean = s.sigmaOverMean, interpolate = s.interpolate,
          criterion = s.criterionOverMean;
  double scale = s.exportScale, threshold = s.threshold, bright = s.brightLimit;
  AutoEditItem r[7];
  r[0].InitInt(&show, 0, 1, 1);
  r[1].InitDbl(&scale, -1e300, 1e300, 1);
  r[2].InitInt(&overMean, 0, 1, 1);
  r[3].InitInt(&interpolate, 0, 1, 1);
  r[4].InitDbl(&threshold, 0, 100000, 1);
  r[5].InitInt(&criterion, 0, 1, 1);
  r[6].InitDbl(&bright, 0.1, 256, 1);
  AutoEditItem *rows[] = {&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], nullptr};
  // The dialog is a temporary that is gone after this statement, so the outcome is asked from the
  // class, before another such dialog runs.
  AutoNEditDialog(parent, DialogInfo{kDeviationHelp, RegisterSigmaRowsResources()}, rows,
                  kSigmaExportLabels, kSigmaExportCaption)
      .RunModal();
  if (!AutoNEditDialog::WasConfirmed())
    return false;
  s.showSigma = show != 0;
  s.exportScale = scale;
  s.sigmaOverMean = overMean != 0;
  s.interpolate = interpolate != 0;
  s.threshold = threshold;
  s.criterionOverMean = criterion != 0;
  s.brightLimit = bright;
  return true;
}

// ---- combination with the master ----

bool AskCombination(Window *parent, ImageList &list, bool &testImage,
                    const std::function<double(const ImageList &)> &autoWeight) {
  testImage = false;
  for (;;) {
    // Record and values are rebuilt from the list in each round, so a measured ratio appears in
    // the reopened dialog. The test tick survives through testImage.
    AutoOptions o;
    o.firstButton = kCoOkId;
    o.firstCheck = kCoTestImageId;
    o.checkCount = 1;
    o.checkBits = testImage ? 1u : 0u;
    if (!autoWeight)
      o.result = static_cast<int16_t>(0x8000 | 2);
    double low = list.MixLimitLow / 256.0, high = list.MixLimitHigh / 256.0,
           weight = list.MixWeight;
    AutoEditItem r[3];
    r[0].InitDbl(&low, 1.0 / 256, kMaxByteValue, kCoLowId);
    r[1].InitDbl(&high, 1.0 / 128, kMaxByteValue, kCoHighId);
    r[2].InitDbl(&weight, 1e-6, 1e6, kCoWeightId);
    AutoEditItem *rows[] = {&r[0], &r[1], &r[2], nullptr};
    {
      AutoInputDialog dialog(parent, DialogInfo{kCombineHelp, RegisterCombineResources()}, o, rows,
                             nullptr);
      dialog.RunModal();
    }
    if (o.result <= 0)
      return false;
    testImage = o.checkBits & 1u;
    // Stored before the checks: autoWeight reads the typed limits from the list, and a refused
    // pair appears again for correction.
    list.MixLimitLow = Stored256(low);
    list.MixLimitHigh = Stored256(high);
    list.MixWeight = weight;
    if (o.result == 2) {
      // A measurement that found nothing to compare keeps the typed ratio.
      const double measured = autoWeight(list);
      if (std::isfinite(measured) && measured > 0)
        list.MixWeight = std::clamp(measured, 1e-6, 1e6);
      continue;
    }
    // The stored words are compared, not the typed numbers: 10.001 and 10.003 both become 2560 and
    // are refused.
    if (list.MixLimitLow >= list.MixLimitHigh) {
      ErrorBox(parent, "Die Obergrenze muss über der Untergrenze liegen!");
      continue;
    }
    return true;
  }
}
