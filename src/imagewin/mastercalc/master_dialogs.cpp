/*
 * Asks the user for the options of a flat, dark or hot pixel master and turns the answers into a
 * consistent request. The three dialogs work alike: the stored option bits are merged with the RAW
 * options of the run, the dialog is shown again until its entries pass the checks or the user
 * gives up, and then the bits go back to the options and the decisions to the run. The caller must
 * have filled in the run's source capabilities, selection and image facts before, since they
 * decide which boxes and rows are enabled. The RAW computation choice is shared state, so an
 * answer in one dialog presets the others.
 */
#include "imagewin/mastercalc/master_dialogs.h"

#include "imagewin/mastercalc/res/master_dialog_resources.h"
#include "platform/messages.h"
#include "ui/dialog/auto_rows.h"
#include "ui/progress/msg_box.h"

using namespace platform;

namespace {

constexpr const char *kBiasLabel = "Bias  \n(16 Bit)";
// Just enough for the largest 16-bit word: SumMasterFrames scales the dark limits by 256, and
// 255.9961 * 256 = 65535.0016 is then held at 65535.
constexpr double kLimitMax = 255.9961;
constexpr int32_t kLimitDigits = 6;

// RAW bits at base s.
uint32_t RawMask(int s, bool withComputation) {
  // The four RAW boxes sit side by side from bit s, with the computation box at s + 2. For s = 4
  // the mask is 0xB0 without that box and 0xF0 with it.
  return (1u << s) | (1u << (s + 1)) | (1u << (s + 3)) | (withComputation ? 1u << (s + 2) : 0u);
}

// The enabled RAW boxes of a source.
uint32_t RawEnable(int s, uint32_t caps, bool computationBox) {
  uint32_t e = 0;
  if (caps & CapWhiteBalance)
    e |= 1u << s;
  if (caps & CapAutoBlack)
    e |= 1u << (s + 1);
  if (computationBox)
    e |= 1u << (s + 2);
  if (caps & CapAutoSaturation)
    e |= 1u << (s + 3);
  return e;
}

// The gain and offset or bias rows of a dialog; the offset field shows the offset negated.
struct RawRows {
  // The rows hold pointers to shownOffset and into the run, so this object must stay in place
  // while the dialog is open.
  AutoEditItem gain, offset;
  double shownOffset = 0;
  bool bias = false;

  void Init(MasterDialogRun &run, int gainId, int offsetId) {
    // A negated control id marks a row as disabled; the rows of the dialogs below use the same
    // convention.
    const bool enabled = (run.caps & CapRawSource) != 0;
    bias = (run.caps & CapBias16) != 0;
    gain.InitDbl(&run.raw.gain, 1e-99, 1e99, enabled ? gainId : -gainId);
    // Offset and 16-bit bias share one row and exclude each other, so the one not shown is zeroed
    // and no stale value reaches the decoding.
    if (bias) {
      run.raw.offset = 0;
      offset.InitInt(&run.raw.bias, -65535, 65535, enabled ? offsetId : -offsetId);
    } else {
      run.raw.bias = 0;
      // The test for 0 keeps a negative zero out of the field.
      shownOffset = run.raw.offset == 0 ? 0.0 : -run.raw.offset;
      offset.InitDbl(&shownOffset, -1e99, 1e99, enabled ? offsetId : -offsetId);
    }
  }
  void Take(MasterDialogRun &run) const {
    // A bias needs no step here, because its row edits the run's value directly.
    if (!bias)
      run.raw.offset = -shownOffset;
  }
};

void SetBits(uint32_t &word, uint32_t mask, bool on) { word = on ? word | mask : word & ~mask; }

// The shared RAW computation choice unchecks the automatic options of a raw source.
void ApplyRawChoice(MasterDialogRun &run, uint32_t &bits, int s) {
  // The computation bit s + 2 is left alone, so the box stays as the shared choice preset it. Gain
  // 1 and offset 0 make the manual values neutral too.
  if (RawComputationChoice() != 0 && (run.caps & CapAutoBlack)) {
    bits &= ~((1u << s) | (1u << (s + 1)) | (1u << (s + 3)));
    run.raw.gain = 1.0;
    run.raw.offset = 0;
  }
}

// Unchecking resets the shared choice to 0, whereas checking keeps a -1 that is already there and
// otherwise stores 1.
void TakeRawChoice(bool checked) {
  int &choice = RawComputationChoice();
  if (!checked)
    choice = 0;
  else if (choice != -1)
    choice = 1;
}

int Ask(Window *owner, const char *text, const char *caption, unsigned type) {
  return MsgBoxEx(owner, 0, text, caption, type);
}

// The dialog's pattern radio and the settings' pattern: +2 modulo 4 for an even number of rows.
int PatternForRows(int pattern, int32_t rows) { return (pattern + ((rows & 1) ? 0 : 2)) & 3; }

} // namespace

// Returns 1 with o and run filled in, or 0 if the user gives up. The number rows edit o and run
// directly, while the check boxes and the pattern live in local variables and reach o after the
// last check.
int RunFlatDialog(Window *owner, FlatMasterOptions &o, MasterDialogRun &run) {
  constexpr int s = FlatRawBase;
  const bool rawSource = (run.caps & CapRawSource) != 0;
  // The RAW boxes start from the run's decoding options, not from what was stored with the last
  // flat.
  uint32_t bits = (o.bits & ~RawMask(s, false)) | (run.raw.Bits(s) & RawMask(s, false));
  SetBits(bits, FlatDebayer, run.bayerMode && run.debayerFlag);
  SetBits(bits, FlatSubtractDark, run.darkFits && run.applyDarkOption);
  int16_t radio = static_cast<int16_t>(PatternForRows(run.pattern, run.imageHeight));
  for (;;) {
    AutoOptions a;
    a.firstButton = kFlatOkId;
    a.firstCheck = kFlatFirstCheckId;
    a.checkCount = kFlatCheckCount;
    a.checkBits = bits;
    // Boxes that depend on the source start out disabled and are enabled one by one below; the
    // remaining ones are free at any time.
    a.checkEnable = ~(RawMask(s, false) | (1u << 9) | FlatSelected | FlatBadPixelsNow |
                      FlatDebayer | FlatSubtractDark) |
                    RawEnable(s, run.caps, false);
    if (run.selection >= 0)
      a.checkEnable |= FlatSelected;
    if (run.badPixelsOffered)
      a.checkEnable |= FlatBadPixelsNow;
    if (run.bayerMode)
      a.checkEnable |= FlatDebayer;
    if (run.darkFits)
      a.checkEnable |= FlatSubtractDark;
    a.firstRadio = kFlatPatternGroupId;
    a.radioCount = 4;
    a.radioIndex = radio;
    a.radioEnable = run.bayerMode ? 0xF : 0;

    AutoEditItem median, count, mean, order, tile, low, high, weight;
    median.InitInt(&o.medianRadius, 1, 100, kFlatMedianRadiusId);
    count.InitInt(&o.medianCount, 0, 5000, kFlatMedianCountId);
    mean.InitInt(&o.meanRadius, 1, 200, kFlatMeanRadiusId);
    order.InitInt(&o.polyOrder, 0, 16, kFlatPolyOrderId);
    tile.InitInt(&o.tileWidth, 0, 100000, kFlatTileWidthId);
    low.InitDbl(&o.lowLimit, 0, kLimitMax, kFlatLowLimitId);
    low.check = kLimitDigits;
    high.InitDbl(&o.highLimit, 0, kLimitMax, kFlatHighLimitId);
    high.check = kLimitDigits;
    // A weight for the existing master makes sense only if the slot holds one.
    weight.InitDbl(&run.weight, 0, 1e33, run.slotHasImage ? kFlatWeightId : -kFlatWeightId);
    RawRows raw;
    raw.Init(run, kFlatGainId, kFlatOffsetId);
    AutoEditItem *rows[] = {&median, &count,  &mean,     &order,      &tile,  &low,
                            &high,   &weight, &raw.gain, &raw.offset, nullptr};
    const AutoLabel texts[] = {{raw.bias ? kBiasLabel : nullptr, kFlatOffsetLabelId}, {}};
    AutoInputDialog(owner, DialogInfo{kFlatHelpContext, RegisterMasterDialogResources(kFlatDialog)},
                    a, rows, raw.bias ? texts : nullptr)
        .RunModal();
    if (a.result != 1)
      return 0;
    // Taken over before the checks, so that a rejected entry comes back with the user's choices
    // instead of the initial ones.
    bits = a.checkBits;
    radio = a.radioIndex;
    raw.Take(run);
    if (rawSource)
      run.raw.TakeBits(bits, s);
    if ((bits & FlatMonochrome) && !(bits & (FlatRed | FlatGreen | FlatBlue))) {
      ErrorBox(owner, "Mindestens ein Farbkanal muss für monochrome Flats ausgewählt werden!");
      continue;
    }
    // Without debayering the flat stays a Bayer image, which rules out a monochrome result and
    // does not go with the filters.
    if (run.bayerMode && !(bits & FlatDebayer)) {
      if (bits & FlatMonochrome) {
        ErrorBox(owner, "Monochrome Flats können nicht als Bayerbilder erzeugt werden!");
        continue;
      }
      if ((bits & (FlatMedian | FlatMean)) || o.polyOrder > 0) {
        const int answer =
            Ask(owner,
                "Bayer-Flat erzeugen und inkompatible Einstellungen ignorieren?\n\n(Flats als "
                "Bayerbild zu erzeugen ist nur sinnvoll, wenn mit Pixel-Auflösung korrigiert "
                "werden soll.\nDas Ergebnis ist dann polychrom und wird nicht "
                "Median/Mittelwert/Polynom-gefiltert!",
                "Flat-Berechnung:", MB_YESNOCANCEL | MB_ICONQUESTION);
        // Cancel ends the whole dialog, No returns to it, and Yes goes on with the filter settings
        // left as entered.
        if (answer == IDCANCEL)
          return 0;
        if (answer == IDNO)
          continue;
      }
    }
    // A tile width above 0 fits the polynomial piece by piece, which a radially symmetric one does
    // not allow.
    if (o.polyOrder > 0 && o.tileWidth > 0) {
      if (bits & FlatRadial) {
        ErrorBox(owner,
                 "Radialsymmetrische Polynome können nicht abschittsweise angepasst werden!");
        continue;
      }
      // The tile size is tested here for a local image, whose dimensions are those of the frame to
      // be computed. OK leads back to the dialog, Cancel ends it.
      if (run.localImage &&
          !PolynomialTilesFit(o.polyOrder, o.tileWidth, run.imageWidth, run.imageHeight)) {
        if (Ask(owner, "Die innere Kachelgröße muss die Polynomordnung übertreffen!",
                "Polynom- und Streifenkorrektur", MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK)
          continue;
        return 0;
      }
    }
    break;
  }
  o.bits = bits;
  o.pattern = radio;
  // The stored bits may include a box that was disabled this time, so the offer is tested again
  // beside the bit.
  run.subtractDark = (bits & FlatSubtractDark) && run.darkFits;
  run.badPixelsNow = (bits & FlatBadPixelsNow) && run.badPixelsOffered;
  if (run.bayerMode) {
    // The conversion undoes itself: with 1000 rows pattern 1 is shown as radio 3, and (3 + 2) & 3
    // gives 1 again. With an odd number of rows both are equal.
    run.pattern = PatternForRows(radio, run.imageHeight);
    if (!(bits & FlatDebayer)) {
      // A flat kept as a Bayer image also switches the shared RAW computation choice on, unless
      // that stands at -1.
      run.keptBayer = true;
      if (RawComputationChoice() != -1)
        RawComputationChoice() = 1;
    }
  }
  run.useSelection = (bits & FlatSelected) != 0 && run.selection >= 0;
  return 1;
}

// Same course as the flat dialog, with the pixel limits of the cut-out and the RAW computation
// added. Returns 0 if the user gives up.
int RunDarkDialog(Window *owner, DarkMasterOptions &o, MasterDialogRun &run) {
  constexpr int s = DarkRawBase;
  const bool rawSource = (run.caps & CapRawSource) != 0;
  const bool computationBox = rawSource && run.holdsRawData;
  uint32_t bits = (o.bits & ~RawMask(s, true)) | (run.raw.Bits(s) & RawMask(s, false));
  // The box follows the shared choice, not the stored bit. ApplyRawChoice has to come after the
  // merge above, which would otherwise bring the automatic options back.
  SetBits(bits, DarkRawResult, RawComputationChoice() != 0);
  ApplyRawChoice(run, bits, s);
  if (rawSource)
    SetBits(bits, DarkBadPixelsNow, false); // a RAW source cannot take the bad pixels now
  // A cut-out relative to the existing dark needs a dark that fits the image, and is not offered
  // while the window holds raw data.
  const bool relativeOffered = run.darkFits && !run.holdsRawData;
  // With a single frame, any percentage other than 0 is set to 100; 0 stays 0.
  if (run.singleFrame && o.percent != 0)
    o.percent = 100;
  for (;;) {
    AutoOptions a;
    a.firstButton = kDarkOkId;
    a.firstCheck = kDarkFirstCheckId;
    a.checkCount = kDarkCheckCount;
    a.checkBits = bits;
    a.checkEnable = ~(RawMask(s, true) | DarkSelected | DarkBadPixelsNow | DarkRelative) |
                    RawEnable(s, run.caps, computationBox);
    if (run.selection >= 0)
      a.checkEnable |= DarkSelected;
    if (run.badPixelsOffered && !rawSource)
      a.checkEnable |= DarkBadPixelsNow;
    if (relativeOffered)
      a.checkEnable |= DarkRelative;

    AutoEditItem red, green, blue, mean, coefficient, percent, fixed, weight;
    red.InitDbl(&o.limit[0], 0, kLimitMax, kDarkRedLimitId);
    green.InitDbl(&o.limit[1], 0, kLimitMax, kDarkGreenLimitId);
    blue.InitDbl(&o.limit[2], 0, kLimitMax, kDarkBlueLimitId);
    // The lower bound lies just above 1/256, so the scaled limit never truncates to 0, which
    // SumMasterFrames treats as no cut-out: 0.003907 * 256 = 1.0002 gives 1.
    mean.InitDbl(&o.meanLimit, 0.003907, kLimitMax,
                 run.bayerMode ? -kDarkMeanLimitId : kDarkMeanLimitId);
    for (AutoEditItem *r : {&red, &green, &blue, &mean})
      r->check = kLimitDigits;
    coefficient.InitDbl(&run.coefficient, 0.1, 255.99609375, kDarkCoefficientId);
    // The percentage and the fixed level can be edited for Bayer data, the mean limit above for
    // colour data.
    percent.InitDbl(&o.percent, 0, 100, run.bayerMode ? kDarkPercentId : -kDarkPercentId);
    fixed.InitDbl(&o.fixedLevel, 0, 255.99609375,
                  run.bayerMode ? kDarkFixedLevelId : -kDarkFixedLevelId);
    weight.InitDbl(&run.weight, -1e33, 1e33, run.slotHasImage ? kDarkWeightId : -kDarkWeightId);
    RawRows raw;
    raw.Init(run, kDarkGainId, kDarkOffsetId);
    AutoEditItem *rows[] = {&red,   &green,  &blue,     &mean,       &coefficient, &percent,
                            &fixed, &weight, &raw.gain, &raw.offset, nullptr};
    const AutoLabel texts[] = {{kBiasLabel, kDarkOffsetLabelId}, {}};
    AutoInputDialog(owner, DialogInfo{kDarkHelpContext, RegisterMasterDialogResources(kDarkDialog)},
                    a, rows, raw.bias ? texts : nullptr)
        .RunModal();
    if (a.result != 1)
      return 0;
    bits = a.checkBits;
    raw.Take(run);
    if (rawSource) {
      run.raw.TakeBits(bits, s);
      TakeRawChoice((bits & DarkRawResult) != 0);
    }
    // The computation the run will do: a disabled box computes no RAW dark.
    const bool rawChoice = computationBox && (bits & DarkRawResult) != 0;
    // The existing dark matters if it is averaged in with a weight other than 0, or if the cut-out
    // refers to it. In either case a mismatch between raw and decoded data is put to the user.
    const bool combine = run.slotHasImage && run.weight != 0;
    const bool refer = (bits & DarkCutOut) && relativeOffered && (bits & DarkRelative);
    if ((combine || refer) && rawChoice != run.holdsRawData) {
      const int answer =
          Ask(owner,
              "Das zu berechnende Dark und das vorhandene scheinen vom Typ (-/Raw) nicht "
              "zusammenzupassen!\n\nSollen sie trotzdem aufeinander bezogen bzw. miteinander "
              "verrechnet werden?\n(Mit 'Nein' wird das vorhandene Dark überschrieben. Zurück mit "
              "'abbrechen'.)",
              "Dark-Berechnung:", MB_YESNOCANCEL | MB_ICONQUESTION);
      // Unlike in the flat dialog, Cancel here leads back to the entries.
      if (answer == IDCANCEL)
        continue;
      if (answer == IDNO)
        bits &= ~DarkSelected;
    }
    if (bits & DarkCutOut) {
      // A limit from 255.99 on counts as out of reach. In colour work one such channel is enough,
      // but the entry is refused only if the mean limit is out of reach too: 255.99, 40, 40 passes
      // with a mean limit of 100.
      bool colourOpen = o.limit[0] >= 255.99;
      if (run.rgbWork)
        colourOpen = colourOpen || o.limit[1] >= 255.99 || o.limit[2] >= 255.99;
      if (colourOpen && o.meanLimit >= 255.99) {
        ErrorBox(owner,
                 "Weder das Pixel-Limit der Einzelfarben noch des Mittelwerts kann überschritten "
                 "werden!");
        continue;
      }
    }
    break;
  }
  o.bits = bits;
  // The raw result needs an enabled box as well as a tick, since the tick may come from the shared
  // choice while the window holds no raw data.
  run.rawResult = rawSource && (bits & DarkRawResult) && computationBox;
  run.useSelection = (bits & DarkSelected) != 0 && run.selection >= 0;
  run.badPixelsNow = (bits & DarkBadPixelsNow) && run.badPixelsOffered && !rawSource;
  // SumMasterFrames takes this as the order to use the existing dark as the reference of the
  // cut-out, unless the result is raw.
  run.subtractDark = (bits & DarkCutOut) && relativeOffered && (bits & DarkRelative);
  return 1;
}

// Follows the dark dialog in its handling of the RAW options, but merges with or refers to an
// existing dark through check boxes instead of a weight. Returns 0 if the user gives up.
int RunHotDialog(Window *owner, HotMasterOptions &o, MasterDialogRun &run) {
  constexpr int s = HotRawBase;
  const bool rawSource = (run.caps & CapRawSource) != 0;
  const bool computationBox = rawSource && run.holdsRawData;
  uint32_t bits = (o.bits & ~RawMask(s, true)) | (run.raw.Bits(s) & RawMask(s, false));
  SetBits(bits, HotRawResult, RawComputationChoice() != 0);
  ApplyRawChoice(run, bits, s);
  if (rawSource)
    SetBits(bits, HotBadPixelsNow, false);
  for (;;) {
    AutoOptions a;
    a.firstButton = kHotOkId;
    a.firstCheck = kHotFirstCheckId;
    a.checkCount = kHotCheckCount;
    a.checkBits = bits;
    a.checkEnable =
        ~(RawMask(s, true) | HotSelected | HotBadPixelsNow | HotMerge | HotSubtractDark) |
        RawEnable(s, run.caps, computationBox);
    if (run.selection >= 0)
      a.checkEnable |= HotSelected;
    if (run.badPixelsOffered && !rawSource)
      a.checkEnable |= HotBadPixelsNow;
    // Merging needs a master in the slot; subtracting the dark depends on the window's option to
    // apply it.
    if (run.slotHasImage)
      a.checkEnable |= HotMerge;
    if (run.applyDarkOption)
      a.checkEnable |= HotSubtractDark;

    AutoEditItem threshold, saturation, radius;
    threshold.InitDbl(&o.threshold, 0.00390625, 255, kHotThresholdId);
    saturation.InitDbl(&o.saturation, 0, 256, kHotSaturationId);
    radius.InitInt(&o.radius, 1, 50, kHotRadiusId);
    RawRows raw;
    raw.Init(run, kHotGainId, kHotOffsetId);
    AutoEditItem *rows[] = {&threshold, &saturation, &radius, &raw.gain, &raw.offset, nullptr};
    const AutoLabel texts[] = {{kBiasLabel, kHotOffsetLabelId}, {}};
    AutoInputDialog(owner, DialogInfo{kHotHelpContext, RegisterMasterDialogResources(kHotDialog)},
                    a, rows, raw.bias ? texts : nullptr)
        .RunModal();
    if (a.result != 1)
      return 0;
    bits = a.checkBits;
    raw.Take(run);
    if (rawSource) {
      run.raw.TakeBits(bits, s);
      TakeRawChoice((bits & HotRawResult) != 0);
    }
    const bool merge = (bits & HotMerge) && run.slotHasImage;
    const bool subtract = (bits & HotSubtractDark) && run.applyDarkOption;
    if (merge || subtract) {
      // Both operations work against existing data of the same dimensions, so a different size is
      // refused outright, while a different type below is left to the user.
      if (!run.darkSameSize) {
        ErrorBox(owner, "Das zu berechnende Dark hat nicht die gleiche Größe wie das "
                        "vorhandene.\nEs kann deshalb nicht auf dieses bezogen bzw. in dieses "
                        "eingerechnet werden!");
        continue;
      }
      // The question appears only when the types differ, and No returns to the dialog.
      if ((computationBox && (bits & HotRawResult) != 0) != run.holdsRawData &&
          Ask(owner,
              "Das zu berechnende Dark und das vorhandene scheinen vom Typ (Raw) nicht "
              "zusammenzupassen!\n\nSollen sie trotzdem aufeinander bezogen bzw. miteinander "
              "verrechnet werden?",
              "Hotpixel-Berechnung:", MB_YESNO | MB_ICONQUESTION) == IDNO)
        continue;
    }
    break;
  }
  // Merging and subtracting are passed on through these bits alone; the run has no fields set for
  // them here.
  o.bits = bits;
  run.rawResult = rawSource && (bits & HotRawResult) && computationBox;
  run.useSelection = (bits & HotSelected) != 0 && run.selection >= 0;
  run.badPixelsNow = (bits & HotBadPixelsNow) && run.badPixelsOffered && !rawSource;
  return 1;
}
