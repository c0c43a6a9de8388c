/*
 * Runs the set-up of correction iterators against a fake host whose fields stand for the window's
 * masters and settings. A test fills the masters, sets switches and calls InitCorrIter or
 * InitCorrIterCopy, which ask the host whether each master matches, may have it fitted, and leave
 * the resulting mode, tables and cursors in the iterator. The host logs match, fit, enable and
 * error calls in one list, so their order can be checked as well. Later steps hand raw darks and
 * bad pixels on to an ImageFileIter.
 */
#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/decode/load_context.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/raw_frame.h"
#include "stack/calib/corr_iter_prepare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

// Builds a w by h image with the same grey in every pixel. The loop stores before it advances, so
// both sizes must be at least 1.
Arry Grey(uint32_t w, uint32_t h, uint16_t v) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  do
    dRGB16::Grey(v).Store(it.address);
  while (it.Next());
  return a;
}

// Answers from plain fields that a test may change between two calls. Scaling and Bayer
// preparation run the real functions on the fake's own masters; matching and fitting return preset
// answers.
class FakeHost : public CorrectionHost {
public:
  CalibMaster slots[4];
  RawDarkSet dark;
  FlatNormTable table;
  // In these tests 0x80 goes with the dark and 0x200 with the flat, so a test that sets just one
  // of them works with that kind alone.
  uint16_t options = 0x80 | 0x200;
  bool rawDarkFlag = false, noPedestal = false, rawSource = false, levels = false;
  uint16_t cutoff = 10;
  double rawOffset = -1000.0;
  uint32_t modeWord = 0;
  int matches = 1, fitAnswer = 0;
  DarkScalingSettings scaling;
  bool failDarkScaling = false;
  std::vector<std::string> calls;

  CalibMaster &Master(int kind) override { return slots[kind]; }
  RawDarkSet &DarkRecord() override { return dark; }
  FlatNormTable &FlatTable() override { return table; }
  DecodeSettings settings;
  // Rebuilt from the fields on every call, so a changed switch takes effect at the next set-up.
  // The returned reference is to one shared member, which the next call overwrites.
  const DecodeSettings &Settings() override {
    settings.options = options;
    settings.rawOptions = static_cast<uint16_t>((rawDarkFlag ? DsRawSubtractDark : 0) |
                                                (noPedestal ? DsRawNoFlatPedestal : 0));
    settings.flatCutoff = cutoff;
    settings.zeroOffset = rawOffset;
    settings.decodeMode = static_cast<uint16_t>(modeWord);
    settings.darkScale = scaling.factor;
    settings.darkTempCode = scaling.darkCode;
    settings.biasTempCode = scaling.biasCode;
    settings.tempCoefficient = scaling.coefficient;
    settings.saturationLimit = scaling.saturation;
    return settings;
  }
  bool IsRawSource() override { return rawSource; }
  bool RawLevelFactors(float f[3]) override {
    f[0] = 2.0f;
    f[1] = 1.0f;
    f[2] = 1.5f;
    return levels;
  }
  const ArryRange *SubFieldRange() override { return nullptr; }
  int DarkMatchesImage(int kind, int) override {
    calls.push_back("match" + std::to_string(kind));
    return matches;
  }
  int FitMasterToImage(int kind) override {
    calls.push_back("fit" + std::to_string(kind));
    return fitAnswer;
  }
  bool EnableMaster(int kind, int state) override {
    calls.push_back("enable" + std::to_string(kind) + "," + std::to_string(state));
    return false;
  }
  // The exception imitates a failed allocation inside the scaling. The leading :: is needed
  // because the member has the same name as the free function and would hide it.
  const char *PrepareDarkScaling() override {
    if (failDarkScaling)
      throw std::bad_alloc();
    return ::PrepareDarkScaling(dark, DarkScalingOf(Settings()),
                                rawDarkFlag && (dark.dark.flags & CalibMaster::Raw));
  }
  void PrepareFlatForBayer() override {
    // Bit 0x10 turns the preparation on, and the two bits from bit 5 up hold the pattern code:
    // 0x10 | (2 << 5) is 0x50, and 0x50 >> 5 & 3 gives 2.
    if (modeWord & 0x10)
      ::PrepareFlatForBayer(slots[MasterFlat], static_cast<int>(modeWord >> 5 & 3));
  }
  void ShowImageError(const char *text) override { calls.push_back(text); }
};

} // namespace

TEST(PrepareCorrection, DarkAndFlatFromTheMasters) {
  FakeHost host;
  host.dark.dark.image = Grey(4, 2, 500);
  host.slots[MasterFlat].image = Grey(4, 2, 20000);
  host.levels = true;
  CorrIter iter;
  ASSERT_TRUE(InitCorrIter(host, iter, true, -1));
  EXPECT_EQ(iter.mode, CorrDarkFlat);
  EXPECT_EQ(iter.keepSign, 0); // option 0x800 clear
  // The key is the cut-off times 256, 10 * 256. The smallest flat value above it is 20000, so the
  // entry for 40000 is 20000 / 40000 = 0.5.
  EXPECT_EQ(host.table.Key(), 2560);
  ASSERT_NE(iter.flatTable, nullptr);
  EXPECT_EQ(iter.flatTable[40000], 0.5f);
  // The offset -1000 changes sign and is multiplied by the channel factors 2, 1 and 1.5; the mean
  // of 2000, 1000 and 1500 is 1500.
  EXPECT_EQ(iter.pedestal[0], 2000);
  EXPECT_EQ(iter.meanPedestal, 1500);
  // The plain dark is used when no scaling is active.
  EXPECT_EQ(iter.darkCursor.address, host.dark.dark.image.FirstElementPtr());

  // Signs: kept with signMode > 0, or < 0 with option 0x800.
  host.options |= 0x800;
  InitCorrIter(host, iter, true, -1);
  EXPECT_EQ(iter.keepSign, 1);
  InitCorrIter(host, iter, true, 0);
  EXPECT_EQ(iter.keepSign, 0);

  // An active factor gives the scaled dark to the iterator.
  host.scaling.factor = 0.5;
  host.scaling.saturation = 65535;
  InitCorrIter(host, iter, true, 1);
  ASSERT_EQ(host.dark.scaling.scaledDark.Rank(), 2);
  EXPECT_EQ(iter.darkCursor.address, host.dark.scaling.scaledDark.FirstElementPtr());
  EXPECT_EQ(iter.Dark(0), 250);

  // Switched off in the settings: nothing applies.
  host.options = 0;
  EXPECT_FALSE(InitCorrIter(host, iter, true, 1));
  EXPECT_EQ(iter.keepSign, 0);
}

TEST(PrepareCorrection, MismatchesWithAndWithoutFit) {
  FakeHost host;
  host.dark.dark.image = Grey(4, 2, 500);
  host.slots[MasterFlat].image = Grey(4, 2, 20000);
  host.matches = 0;
  CorrIter iter;
  // Without fit the flat is switched off in the window, the dark only in the iterator.
  EXPECT_FALSE(InitCorrIter(host, iter, false, 0));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"match0", "match1", "enable1,0"}));
  // With fit the window may adapt the masters.
  host.calls.clear();
  host.fitAnswer = -1;
  EXPECT_TRUE(InitCorrIter(host, iter, true, 0));
  EXPECT_EQ(iter.mode, CorrDarkFlat);
  // Each fit directly follows its own failed match, the dark before the flat, and no enable call
  // appears since the answer -1 lets both masters be used. The answer 1 below leaves both out.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"match0", "fit0", "match1", "fit1"}));
  host.fitAnswer = 1;
  EXPECT_FALSE(InitCorrIter(host, iter, true, 0));
}

TEST(PrepareCorrection, RawDarkGoesToTheFileIterator) {
  FakeHost host;
  host.dark.dark.image = Grey(4, 2, 500);
  host.dark.dark.flags = CalibMaster::Raw;
  host.rawDarkFlag = true;
  host.rawSource = true;
  host.matches = 0; // the raw dark does not match the developed image
  host.options = 0x80;
  host.scaling.darkCode = static_cast<int16_t>(TemperatureCode(20));
  host.scaling.coefficient = 6 * 256;
  host.slots[MasterBadpixel].image = Arry(ArrDouble, 6);
  host.modeWord = 0x10 | (2 << 5);

  CorrIter plain;
  EXPECT_FALSE(InitCorrIter(host, plain, true, 0));
  EXPECT_EQ(plain.darkOn, 0);

  CorrIterCopy copy;
  // The result is false because nothing applies to developed pixels, yet the copy's dark record is
  // still filled for the file iterator.
  EXPECT_FALSE(InitCorrIterCopy(host, copy, 0));
  EXPECT_EQ(copy.darkOn, 0);
  EXPECT_EQ(copy.darkRecord.scaling.prepared, 1);
  int32_t w, h;
  uint16_t *samples;
  ASSERT_TRUE(RawFrameArray::Parse(copy.darkRecord.scaling.rawDark, w, h, samples));
  EXPECT_EQ(w, 4);
  // The block holds one sample per photosite, still the unscaled 500 although temperature codes
  // are set.
  EXPECT_EQ(samples[0], 500);
  EXPECT_EQ(copy.bayerCode, 2);
  EXPECT_EQ(copy.badPixelCopy.Length(), 6u);
  EXPECT_FALSE(copy.badPixelCopy.SameData(host.slots[MasterBadpixel].image));

  ImageFileIter file(nullptr, nullptr);
  copy.PrepareFileIter(file);
  // The file iterator keeps pointers into the copy, so the copy must outlive it.
  EXPECT_EQ(file.rawDarks, &copy.darkRecord);
  EXPECT_EQ(file.badPixelPattern, 2);

  // The window's own hand-over: only when the dark is on and fits, unless forced.
  ImageFileIter window(nullptr, nullptr);
  EXPECT_FALSE(SetFileIterDark(host, window, false));
  EXPECT_EQ(window.rawDarks, nullptr);
  EXPECT_TRUE(SetFileIterDark(host, window, true));
  EXPECT_EQ(window.rawDarks, &host.dark);
  EXPECT_TRUE(SetFileIterBadPixels(host, window));
  EXPECT_EQ(window.badPixelData, &host.slots[MasterBadpixel].image);
  host.slots[MasterBadpixel].image.Clear();
  EXPECT_FALSE(SetFileIterBadPixels(host, window));
  EXPECT_EQ(window.badPixelData, nullptr);
  EXPECT_EQ(window.badPixelPattern, -1);
}

TEST(PrepareCorrection, FlatPreparedForBayerBeforeTheJobCopiesIt) {
  FakeHost host;
  host.options = 0x200;
  host.modeWord = 0x10 | (2 << 5);
  host.slots[MasterFlat].image = Grey(2, 2, 0);
  Arr2DIter it;
  it.Init(&host.slots[MasterFlat].image);
  // Only the first pixel gets colours; it is a red site under code 2, so its fourth word must take
  // the red value 30000.
  dRGB16::Make(30000, 40000, 50000).Store(it.address);
  CorrIterCopy copy;
  ASSERT_TRUE(InitCorrIterCopy(host, copy, 0));
  EXPECT_EQ(dRGB16Word(copy.flatCopy.FirstElementPtr(), 3), 30000); // red site under RGGB
  EXPECT_NE(copy.flatTable, host.table.Data());
}

TEST(PrepareCorrection, OutOfMemoryLeavesTheOtherKind) {
  FakeHost host;
  host.dark.dark.image = Grey(2, 2, 500);
  host.slots[MasterFlat].image = Grey(2, 2, 20000);
  host.failDarkScaling = true;
  CorrIter iter;
  EXPECT_TRUE(InitCorrIter(host, iter, false, 0));
  EXPECT_EQ(iter.mode, CorrFlat);
  // The log holds the dark's match, the error text and the flat's match: the failure ends the
  // dark's part only, and the flat is still set up.
  ASSERT_EQ(host.calls.size(), 3u);
  EXPECT_EQ(host.calls[1],
            "Nicht ausreichend Speicher verfügbar:\n\nDas Master-Dark wird nicht angewandt!");
}

TEST(PrepareCorrection, TemperatureScalingWithoutCoefficientLeavesTheDarkOff) {
  FakeHost host;
  host.dark.dark.image = Grey(4, 2, 500);
  host.scaling.darkCode = static_cast<int16_t>(TemperatureCode(20));
  host.scaling.coefficient = 0;
  CorrIter iter;
  // Passes when nothing applies, and also when something other than the dark does.
  EXPECT_FALSE(InitCorrIter(host, iter, false, 0) && (iter.mode & CorrDark));
  EXPECT_EQ(iter.darkOn, 0);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), kNoTemperatureCoefficientText), 1);
  // The file iterator gets no raw dark either.
  ImageFileIter file(nullptr, nullptr);
  // Even the forced hand-over is refused, because force overrides a mismatch but not a failed
  // scaling.
  EXPECT_FALSE(SetFileIterDark(host, file, true));
  EXPECT_EQ(file.rawDarks, nullptr);
}
