/*
 * Checks how a dark frame is scaled by a fixed factor and by the frame's temperature, with or
 * without a bias. PrepareDarkScaling must come first: it stores the settings in the RawDarkSet and
 * scales a developed dark at once, while a raw dark waits for ScaleDarkByTemperature, called with
 * the black level and temperature of a frame. The set carries weights and results between these
 * calls, and DarkRecordCopy passes it on to a job. The remaining tests cover temperature codes,
 * temperatures in file names and the settings' origin.
 */
#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/raw_frame.h"
#include "image/calib/corr_iter.h"
#include "image/calib/temperature_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Calls grey with the column and row of each pixel. The loop stores before it advances, so the
// image needs at least one pixel.
Arry MakeImage(uint32_t w, uint32_t h, const std::function<uint16_t(int, int)> &grey) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  do
    dRGB16::Grey(grey(it.cursor[0].index, it.cursor[1].index)).Store(it.address);
  while (it.Next());
  return a;
}

// k selects a word of the pixel: 0 to 2 are the channels, 3 holds the tag.
uint16_t Word(const Arry &a, int x, int y, int k = 0) {
  Arr2DIter it;
  it.Init(&a);
  return dRGB16Word(it.Seek(x, y), k);
}

// Reads a packed raw block, which has one word per pixel, row after row.
uint16_t Sample(const Arry &block, int x, int y) {
  int32_t w, h;
  uint16_t *s;
  EXPECT_TRUE(RawFrameArray::Parse(block, w, h, s));
  return s[y * w + x];
}

// A temperature of -274 or below becomes code 0, meaning unknown; the tests pass -300 for that.
// The degrees per doubling are stored in 1/256 steps, so 6 becomes 1536.
DarkScalingSettings Settings(double darkT, double biasT, double perDoubling, double factor,
                             uint16_t saturation = 60000) {
  DarkScalingSettings s;
  s.darkCode = darkT > -274 ? static_cast<int16_t>(TemperatureCode(darkT)) : 0;
  s.biasCode = biasT > -274 ? static_cast<int16_t>(TemperatureCode(biasT)) : 0;
  s.coefficient = static_cast<int16_t>(perDoubling * 256);
  s.saturation = saturation;
  s.factor = factor;
  return s;
}

} // namespace

TEST(TemperatureScaling, Codes) {
  EXPECT_EQ(TemperatureCode(-10.0), 264 * 64);
  // (12.5 + 274) * 64 = 18336: codes count 1/64 degree from -274.
  EXPECT_EQ(TemperatureCode(12.5), 18336);
  EXPECT_DOUBLE_EQ(TemperatureOfCode(18336), 12.5);
  // Inactive and absent codes read as unknown.
  EXPECT_FALSE(TemperatureKnown(TemperatureOfCode(0)));
  EXPECT_FALSE(TemperatureKnown(TemperatureOfCode(-18336)));
  // Code 1 is -274 + 1/64 degrees, the lowest temperature that counts as known.
  EXPECT_TRUE(TemperatureKnown(TemperatureOfCode(1)));
}

TEST(TemperatureScaling, InactiveSettingsDropEverything) {
  RawDarkSet set;
  set.dark.image = MakeImage(2, 1, [](int, int) { return 100; });
  set.scaling.scaledDark = MakeImage(2, 1, [](int, int) { return 1; });
  // Leftovers of an earlier preparation, which the inactive settings below must clear.
  set.scaling.appliedBlack = 7;
  PrepareDarkScaling(set, Settings(-300, -300, 6, 1.0), false);
  EXPECT_EQ(set.scaling.scaledDark.Rank(), 0);
  EXPECT_EQ(set.AppliedBlack(), 0);
  EXPECT_FALSE(ScaleDarkByTemperature(set, false, 0, 20, nullptr)); // nothing to compute
}

TEST(TemperatureScaling, FactorWithoutTemperatures) {
  RawDarkSet set;
  set.dark.image = MakeImage(3, 1, [](int x, int) {
    return x == 0 ? 1001 : x == 1 ? 5000 : 60001;
  });
  PrepareDarkScaling(set, Settings(-300, -300, 6, 0.5, 60000), false);
  ASSERT_EQ(set.scaling.scaledDark.Rank(), 2);
  EXPECT_EQ(Word(set.scaling.scaledDark, 0, 0), 500); // truncated
  EXPECT_EQ(Word(set.scaling.scaledDark, 1, 0, 2), 2500);
  EXPECT_EQ(Word(set.scaling.scaledDark, 2, 0), 60001); // above the saturation limit: kept
  EXPECT_EQ(Word(set.scaling.scaledDark, 2, 0, 3), dRGB16PlainTag);
  // A factor alone depends on no frame temperature, so the dark is finished here and nothing is
  // marked as prepared for later.
  EXPECT_EQ(set.scaling.lastMode, 0);
  EXPECT_EQ(set.scaling.prepared, 0);
}

TEST(TemperatureScaling, RawDarkPerFrameTemperature) {
  RawDarkSet set;
  set.dark.image =
      MakeImage(2, 2, [](int x, int y) { return static_cast<uint16_t>(1000 + 2000 * x + 10 * y); });
  PrepareDarkScaling(set, Settings(20, -300, 6, 1.0), true);
  EXPECT_EQ(set.scaling.prepared, 1);
  EXPECT_EQ(set.scaling.scaledRawDark.Rank(), 0); // a raw dark is scaled per frame
  // Frame at 14 degrees, 6 degrees per doubling: c = 0.5, result 0.5 v + 512.
  ASSERT_TRUE(ScaleDarkByTemperature(set, true, 1024, 14.0, nullptr));
  EXPECT_EQ(set.scaling.lastMode, 1);
  EXPECT_DOUBLE_EQ(set.scaling.darkWeight, 0.5);
  // The weight is 2^((14 - 20) / 6) = 0.5. Halving the dark also halves the black level of 1024 in
  // it, so (1 - 0.5) * 1024 = 512 is added back.
  EXPECT_EQ(Sample(set.scaling.scaledRawDark, 0, 0), 500 + 512);
  EXPECT_EQ(Sample(set.scaling.scaledRawDark, 1, 1), 1505 + 512);
  EXPECT_EQ(set.AppliedBlack(), 512);

  // The same frame conditions reuse the result; another black level recomputes.
  set.dark.image.SetZero();
  ASSERT_TRUE(ScaleDarkByTemperature(set, true, 1024, 14.0, nullptr));
  // The source is zeroed by now, so 1012 can only be the earlier result. Changing pixels of the
  // dark in place therefore does not trigger a new computation.
  EXPECT_EQ(Sample(set.scaling.scaledRawDark, 0, 0), 1012);
  set.dark.image = MakeImage(2, 2, [](int, int) { return 2000; });
  ASSERT_TRUE(ScaleDarkByTemperature(set, true, 0, 14.0, nullptr));
  // The black level changed from 1024 to 0, so the new image is read: 0.5 * 2000 with nothing
  // added.
  EXPECT_EQ(Sample(set.scaling.scaledRawDark, 0, 0), 1000);

  // Unknown frame temperature: only the factor (1.0) applies.
  ASSERT_TRUE(ScaleDarkByTemperature(set, true, 0, -274.0, nullptr));
  EXPECT_EQ(Sample(set.scaling.scaledRawDark, 1, 0), 2000);
  EXPECT_EQ(set.scaling.lastMode, 0);

  // A warmer frame (weight 2) clamps and scales saturated values too.
  set.dark.image = MakeImage(2, 2, [](int x, int) { return x ? 65000 : 100; });
  ASSERT_TRUE(ScaleDarkByTemperature(set, true, 1000, 26.0, nullptr));
  EXPECT_EQ(Sample(set.scaling.scaledRawDark, 0, 0), 0); // 2 * 100 - 1000 clamped
  // 2 * 65000 - 1000 = 129000 exceeds 16 bits and is clamped to 65535 instead of wrapping.
  EXPECT_EQ(Sample(set.scaling.scaledRawDark, 1, 0), 65535);
}

TEST(TemperatureScaling, BiasAsSecondDark) {
  RawDarkSet set;
  set.dark.image = MakeImage(1, 1, [](int, int) { return 4000; });
  set.scaling.bias.image = MakeImage(1, 1, [](int, int) { return 1000; });
  PrepareDarkScaling(set, Settings(20, 0, 6, 1.0), true);
  // Frame at 10 degrees between bias (0) and dark (20).
  ASSERT_TRUE(ScaleDarkByTemperature(set, true, 0, 10.0, nullptr));
  // c0 is the factor from the dark's 20 degrees to the frame's 10, about 0.315; e is the one from
  // the bias's 0 degrees, about 3.175. That makes l about 2.175 / 2.860 = 0.760, the share of the
  // bias.
  const double c0 = std::pow(2.0, -10.0 / 6.0), e = std::pow(2.0, 10.0 / 6.0);
  const double l = (1 - e) / (c0 - e);
  EXPECT_NEAR(l, 0.760, 0.001);
  EXPECT_NEAR(set.scaling.darkWeight, 0.240, 0.001);
  EXPECT_NEAR(set.scaling.biasWeight, 0.760, 0.001);
  EXPECT_NEAR(set.scaling.darkWeight + set.scaling.biasWeight, 1.0, 1e-12);
  // Mode -1 marks a result mixed from two images with known temperatures, unlike mode 1 for the
  // dark alone.
  EXPECT_EQ(set.scaling.lastMode, -1);
  EXPECT_EQ(Sample(set.scaling.scaledRawDark, 0, 0),
            static_cast<uint16_t>(1000 * set.scaling.biasWeight + 4000 * set.scaling.darkWeight));

  // At the bias temperature the bias alone, scaled by F, is the dark.
  set.scaling.factor = 0.5;
  ASSERT_TRUE(ScaleDarkByTemperature(set, true, 200, 0.0, nullptr));
  // 0.5 * 1000 from the bias plus (1 - 0.5) * 200 of black level; the dark's 4000 has no part in
  // it.
  EXPECT_EQ(Sample(set.scaling.scaledRawDark, 0, 0), 500 + 100);
  EXPECT_EQ(set.AppliedBlack(), 100);
}

TEST(TemperatureScaling, RecordCopyForJobs) {
  RawDarkSet window;
  window.dark.image =
      MakeImage(3, 2, [](int x, int y) { return static_cast<uint16_t>(x + 10 * y); });
  window.scaling.bias.image = MakeImage(3, 2, [](int, int) { return 5; });
  PrepareDarkScaling(window, Settings(20, -300, 6, 1.0), true); // prepared raw dark
  // Each range is first, last, step: columns 1 to 2 of row 1. Pixel (0, 0) of the job is thus (1,
  // 1) of the window, with the value 1 + 10 = 11.
  const ArryRange range[2] = {{1, 2, 1}, {1, 1, 1}};
  RawDarkSet job;
  DarkRecordCopy(job, window, range);
  EXPECT_EQ(job.scaling.prepared, 1);
  EXPECT_DOUBLE_EQ(job.scaling.darkTemp, 20.0);
  EXPECT_EQ(Sample(job.scaling.rawDark, 0, 0), 11);
  EXPECT_EQ(Sample(job.scaling.rawDark, 1, 0), 12);
  EXPECT_EQ(Sample(job.scaling.rawBias, 1, 0), 5);
  EXPECT_TRUE(job.HasDark());
  // The job scales its packed raw dark per frame; with a bias: c dark + (1 - c) bias.
  ASSERT_TRUE(ScaleDarkByTemperature(job, true, 0, 14.0, nullptr));
  // The bias has no known temperature here, so it takes the remaining weight of 1 - 0.5; the sum
  // of 8.5 is truncated.
  EXPECT_EQ(Sample(job.scaling.scaledRawDark, 1, 0), 8); // 0.5 * 12 + 0.5 * 5

  // A developed, scaled dark is copied cut to the range.
  RawDarkSet developed;
  developed.dark.image =
      MakeImage(3, 2, [](int x, int y) { return static_cast<uint16_t>(100 * (x + 10 * y)); });
  PrepareDarkScaling(developed, Settings(-300, -300, 6, 0.5), false);
  RawDarkSet job2;
  DarkRecordCopy(job2, developed, range);
  ASSERT_EQ(job2.scaling.scaledDark.Rank(), 2);
  EXPECT_EQ(job2.scaling.scaledDark.DimSize(0), 2u);
  // Source pixel (1, 1) is 1100, and the factor 0.5 was applied before the copy.
  EXPECT_EQ(Word(job2.scaling.scaledDark, 0, 0), 550);
  // A CorrIterCopy then subtracts the scaled form.
  CorrIterCopy copy;
  copy.SetDark(&job2.scaling.scaledDark, nullptr);
  copy.SetMode(1);
  dRGB16 p = dRGB16::Grey(1000);
  copy.CorrectPixel(&p);
  EXPECT_EQ(p.w[0], 450);
}

TEST(TemperatureScaling, FileNames) {
  // The cases fix how a name is read. A hyphen before the number is a minus sign in "Dark-10" but
  // a separator once another hyphen follows the unit, unless it is doubled or starts the name. A
  // digit after the C is a decimal place if the number has none yet. Folder names are ignored, and
  // without a degree sign or a number nothing is found.
  struct Case {
    const char *name;
    bool found;
    double celsius;
  } cases[] = {
      {"Dark-10\xC2\xB0"
       "C.fits",
       true, -10.0},
      {"Dark--10\xC2\xB0"
       "C-300s.fits",
       true, -10.0},
      {"Dark-10\xC2\xB0"
       "C-300s.fits",
       true, 10.0},
      {"-10\xC2\xB0"
       "C-300s.fits",
       true, -10.0},
      {"Dark_12\xC2\xB0"
       "C5.fits",
       true, 12.5},
      {"Dark_12.3\xC2\xB0"
       "C5.fits",
       true, 12.3},
      {"C:\\masters\\-5\xC2\xB0"
       "C\\Bias_0\xC2\xB0"
       "C.fits",
       true, 0.0},
      {"/data/Dark_20\xC2\xB0"
       "C.fit",
       true, 20.0},
      {"Dark-10C.fits", false, 0.0},
      {"Dark_\xC2\xB0"
       "C.fits",
       false, 0.0},
  };
  for (const Case &c : cases) {
    double t = 999;
    EXPECT_EQ(TemperatureFromFileName(c.name, t), c.found) << c.name;
    if (c.found) {
      EXPECT_NEAR(t, c.celsius, 1e-9) << c.name;
    }
  }
  int16_t code = 0;
  // The literal is split because a hex escape takes in every hex digit that follows, and the C
  // would become part of it.
  ASSERT_TRUE(InactiveCodeFromFileName("Dark-10\xC2\xB0"
                                       "C.fits",
                                       code));
  // The negative sign marks the code as inactive while keeping the value: (-10 + 274) * 64 =
  // 16896.
  EXPECT_EQ(code, -264 * 64);
  code = 5;
  EXPECT_FALSE(InactiveCodeFromFileName("Dark.fits", code));
  // A name without a temperature must leave the caller's code as it was.
  EXPECT_EQ(code, 5);
}

TEST(TemperatureScaling, ZeroCoefficientIsRefused) {
  // Active temperatures need the degrees per doubling; 0 would divide by zero.
  RawDarkSet set;
  set.dark.image = MakeImage(4, 2, [](int, int) { return uint16_t{800}; });
  // A returned text means refusal, null means success. After a refusal the set holds no scaled
  // dark and is not prepared.
  const char *text = PrepareDarkScaling(set, Settings(20, -300, 0, 1.0), false);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, kNoTemperatureCoefficientText);
  EXPECT_EQ(set.scaling.prepared, 0);
  EXPECT_EQ(set.scaling.scaledDark.Rank(), 0);
  // An inactive dark temperature does not need it: the factor alone scales.
  EXPECT_EQ(PrepareDarkScaling(set, Settings(-300, -300, 0, 0.5), false), nullptr);
  EXPECT_EQ(Word(set.scaling.scaledDark, 1, 1), 400);
}

TEST(TemperatureScaling, SettingsFieldsOfTheDecodingSettings) {
  DecodeSettings d;
  d.darkTempCode = static_cast<int16_t>(TemperatureCode(20));
  // A negative code is an inactive temperature; the sign has to survive the transfer.
  d.biasTempCode = -static_cast<int16_t>(TemperatureCode(0));
  d.tempCoefficient = 6 * 256;
  d.saturationLimit = 60000;
  d.darkScale = 0.75;
  const DarkScalingSettings s = DarkScalingOf(d);
  EXPECT_EQ(s.darkCode, d.darkTempCode);
  EXPECT_EQ(s.biasCode, d.biasTempCode);
  EXPECT_EQ(s.coefficient, 1536);
  EXPECT_EQ(s.saturation, 60000);
  EXPECT_EQ(s.factor, 0.75);
  // The dark temperature is active, so the settings as a whole are, even though the bias is
  // switched off.
  EXPECT_FALSE(s.Inactive());
}
