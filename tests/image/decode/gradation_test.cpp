/*
 * Checks how DecodeSettings describes, converts, resets and stores a gradation. Most tests walk a
 * table: a fresh object gets its fields, a call is made, and both its result and the fields it may
 * have changed are compared. Type, gamma and free curve depend on each other, so the order in
 * which they are set matters. The later tests cover the byte record, display strength, levels per
 * channel and the transfer into a DecodingBlock.
 */
#include "base/datafile/le_bytes.h"
#include "image/decode/decode_settings.h"
#include "image/decode/decode_settings_record.h"

#include "base/array/arry.h"
#include "base/text/new_str.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

Arry Values(std::initializer_list<double> v) {
  Arry a(ArrDouble, static_cast<uint32_t>(v.size()));
  double *p = reinterpret_cast<double *>(a.Data());
  for (double x : v)
    *p++ = x;
  return a;
}

std::string Text(const DecodeSettings &s, bool *shown = nullptr) {
  NewStr t("");
  const bool r = s.GradationText(t);
  if (shown)
    *shown = r;
  return t.text ? t.text : "";
}

} // namespace

TEST(Gradation, DescriptionText) {
  struct Case {
    int16_t type;
    double gamma;
    bool curve;
    const char *text;
  };
  // Neutral settings give no text: gamma 1, with a small tolerance as for 1.0005, midtone 0.5, and
  // the linear type even with gamma 2.2. GradFreeLinear has a text only once a curve is set.
  const Case cases[] = {
      {GradGamma, 1.0, false, ""},
      {GradGamma, 1.0005, false, ""},
      {GradGamma, 2.2, false, "Gamma = 2.2"},
      {GradAsinh, 0.5, false, "asinh() Gradation, 0.5"},
      {GradMidtone, 0.5, false, ""},
      {GradMidtone, 0.25, false, "Midtone Gradation, 0.25"},
      {GradLinear, 2.2, false, ""},
      {GradFreeLinear, 1.0, false, ""},
      {GradFreeLinear, 1.0, true, "Freie Gradation"},
      {GradFreeSpline, 2.0, true, "Freie Gradation, Spline-interpoliert"},
  };
  for (const Case &c : cases) {
    DecodeSettings s;
    // The curve goes in first because SetCurve picks a free type itself and would overwrite the
    // type the row asks for.
    if (c.curve) {
      ASSERT_EQ(s.SetCurve(Values({0, 1}), Values({0, 1}), false), nullptr);
    }
    s.gradationType = c.type;
    s.gamma = c.gamma;
    bool shown = false;
    EXPECT_EQ(Text(s, &shown), c.text) << c.type << " " << c.gamma;
    EXPECT_EQ(shown, *c.text != 0) << c.type << " " << c.gamma;
  }
}

TEST(Gradation, MidtoneConversions) {
  struct Case {
    int16_t from;
    double gamma;
    int to;
    double expected;
    bool converted;
  };
  // The parameter is converted only when exactly one side of the change is GradMidtone. Gamma 1
  // and midtone 0.5 are the same neutral point. The ends are limited: gamma 10 gives 0.99999 and
  // not 1, while 0 and -3 both give 0.000001.
  const Case cases[] = {
      {GradGamma, 10.0, GradMidtone, 0.99999, true}, {GradGamma, 1.0, GradMidtone, 0.5, true},
      {GradGamma, 0.0, GradMidtone, 0.000001, true}, {GradGamma, -3.0, GradMidtone, 0.000001, true},
      {GradMidtone, 0.5, GradGamma, 1.0, true},      {GradMidtone, 1.0, GradLinear, 10.0, true},
      {GradAsinh, 3.0, GradGamma, 3.0, false},       {GradMidtone, 0.3, GradMidtone, 0.3, false},
  };
  for (const Case &c : cases) {
    DecodeSettings s;
    s.gradationType = c.from;
    s.gamma = c.gamma;
    // The result tells whether gamma was recalculated, not whether the type changed: asinh to
    // gamma returns false although the type is new.
    EXPECT_EQ(s.SetGradationType(c.to), c.converted) << c.from << "->" << c.to;
    EXPECT_NEAR(s.gamma, c.expected, 1e-12) << c.from << "->" << c.to;
    EXPECT_EQ(s.gradationType, c.to);
  }
}

TEST(Gradation, CurveChecksLeaveSettingsUnchanged) {
  const char *shape = "Die Daten haben keine geeignete Form für eine Gradationskurve";
  const char *range =
      "Die Daten enthalten Werte außerhalb des für Gradationskurven zulässigen Bereichs (0...1)!";
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Arry x, y;
    const char *text;
  };
  // The first three rows leave 0...1 with X 1.2, Y -0.1 and a NaN, which compares false with both
  // limits and needs a check that still refuses it. The last two have unequal lengths and no
  // points.
  Case cases[] = {
      {Values({0, 0.5, 1.2}), Values({0, 0.5, 1}), range},
      {Values({0, 0.5, 1}), Values({-0.1, 0.5, 1}), range},
      {Values({0, nan, 1}), Values({0, 0.5, 1}), range},
      {Values({0, 0.5, 1}), Values({0, 1}), shape},
      {Arry(), Arry(), shape},
  };
  for (Case &c : cases) {
    DecodeSettings s;
    s.gradationType = GradMidtone;
    s.gamma = 0.7;
    EXPECT_STREQ(s.SetCurve(c.x, c.y, true), c.text);
    EXPECT_FALSE(s.HasCurve());
    EXPECT_EQ(s.gradationType, GradMidtone);
    EXPECT_EQ(s.gamma, 0.7);
  }
  // A 2-D X is no curve either.
  const uint32_t counts[2] = {2, 2};
  // The grid has 2 * 2 = 4 cells, as many as Y, so comparing element counts is not enough to
  // refuse it.
  Arry grid(ArrDouble, 2, counts);
  DecodeSettings s;
  EXPECT_STREQ(s.SetCurve(grid, Values({0, 1, 0, 1}), false), shape);
}

TEST(Gradation, AcceptedCurveSetsTheMode) {
  DecodeSettings s;
  s.gradationType = GradMidtone;
  s.gamma = 1.0; // midtone parameter: back to the gamma 10
  Arry x(ArrFloat, 3);
  float *p = reinterpret_cast<float *>(x.Data());
  p[0] = 0;
  p[1] = 0.5f;
  p[2] = 1;
  ASSERT_EQ(s.SetCurve(x, Values({0, 0.8, 1}), false), nullptr);
  EXPECT_EQ(s.gradationType, GradFreeLinear);
  EXPECT_NEAR(s.gamma, 10.0, 1e-12);
  EXPECT_EQ(s.curve.X.Type(), ArrDouble);
  EXPECT_EQ(reinterpret_cast<const double *>(s.curve.X.Data())[1], 0.5);
  EXPECT_TRUE(s.UsesFreeCurve());
  ASSERT_EQ(s.SetCurve(x, Values({0, 0.8, 1}), true), nullptr);
  EXPECT_EQ(s.gradationType, GradFreeSpline);
  // Clearing reports whether a free type was in use: the first call falls back to GradLinear, the
  // second finds nothing to do.
  EXPECT_TRUE(s.ClearFreeCurve());
  EXPECT_EQ(s.gradationType, GradLinear);
  EXPECT_FALSE(s.ClearFreeCurve());
  s.SetFreeCurveMode(0);
  EXPECT_EQ(s.gradationType, GradLinear);
}

TEST(Gradation, IdentityAndPartialRange) {
  struct Case {
    int16_t type;
    double gamma;
    int32_t low, high;
    bool curve;
    bool identity, partial;
  };
  // A range wider than 0 to 65535, such as INT32_MIN to INT32_MAX, still counts as full. A free
  // type without a curve is an identity, and with a curve the range 0 to 100 is not reported as
  // partial. The swapped extremes are partial; their difference does not fit in 32 bits, so the
  // ends must not be subtracted as int32_t.
  const Case cases[] = {
      {GradGamma, 1.0, 0, 65535, false, true, false},
      {GradGamma, 2.0, 0, 65535, false, false, false},
      {GradLinear, 2.0, 0, 65535, false, true, false},
      {GradMidtone, 0.5, 0, 65535, false, true, false},
      {GradGamma, 1.0, 1, 65535, false, false, true},
      {GradFreeLinear, 2.0, 0, 65535, false, true, false},
      {GradFreeLinear, 1.0, 0, 100, true, false, false},
      {GradAsinh, 1.0, INT32_MIN, INT32_MAX, false, true, false},
      {GradAsinh, 1.0, INT32_MAX, INT32_MIN, false, false, true},
  };
  for (const Case &c : cases) {
    DecodeSettings s;
    if (c.curve) {
      ASSERT_EQ(s.SetCurve(Values({0, 1}), Values({1, 0}), false), nullptr);
    }
    s.gradationType = c.type;
    s.gamma = c.gamma;
    s.rangeLow = c.low;
    s.rangeHigh = c.high;
    EXPECT_EQ(s.IsIdentity(), c.identity) << c.type << " " << c.low << ".." << c.high;
    EXPECT_EQ(s.RangeIsPartial(), c.partial) << c.type << " " << c.low << ".." << c.high;
  }
  DecodeSettings s;
  EXPECT_TRUE(s.IsParametricType()); // asinh by default
  s.gradationType = GradFreeSpline;
  EXPECT_FALSE(s.IsParametricType());
  s.rangeLow = 5;
  s.ResetRange();
  EXPECT_EQ(s.rangeLow, 0);
  EXPECT_EQ(s.rangeHigh, 65535);
}

TEST(Gradation, ResetDisplay) {
  for (int16_t type : {GradAsinh, GradMidtone}) {
    DecodeSettings s;
    s.gradationType = type;
    s.gamma = 0.3;
    s.baseGain = s.channelGain[0] = s.channelGain[1] = s.darkScale = 4;
    s.redBlueMinimum = 0.25;
    s.debayerBalance[0] = s.debayerBalance[1] = 0;
    s.rangeLow = 10;
    s.rangeHigh = 20;
    s.baseOffset = s.offsetDelta[0] = s.offsetDelta[1] = s.noiseThreshold = 9;
    s.displayFlags = 0x1000;
    s.options = 0x0200;
    s.displayPercent = 40;
    s.ResetDisplay();
    // Both runs end linear, but from midtone gamma becomes 10, the value that a midtone parameter
    // of 1 converts to.
    EXPECT_EQ(s.gamma, type == GradMidtone ? 10.0 : 1.0);
    EXPECT_EQ(s.gradationType, GradLinear);
    EXPECT_EQ(s.baseGain * s.channelGain[0] * s.channelGain[1] * s.darkScale, 1.0);
    EXPECT_EQ(s.redBlueMinimum, 0.25); // the fringe limit is no neutral setting
    EXPECT_EQ(s.debayerBalance[0], 0.8);
    EXPECT_EQ(s.debayerBalance[1], 0.7);
    EXPECT_EQ(s.rangeLow, 0);
    EXPECT_EQ(s.rangeHigh, 65535);
    EXPECT_EQ(s.baseOffset | s.offsetDelta[0] | s.offsetDelta[1] | s.noiseThreshold, 0);
    // The bits 0x1C are switched on and the bit already set stays, here and in options: 0x1000 |
    // 0x1C = 0x101C.
    EXPECT_EQ(s.displayFlags, 0x101C);
    EXPECT_EQ(s.options, 0x021C);
    EXPECT_EQ(s.displayPercent, 0);
  }
}

// Defaults switch no display filter on, and the filter fields keep their record offsets.
TEST(Gradation, DisplayFilterFieldsInRecord) {
  DecodeSettings s;
  EXPECT_EQ(s.fringeSuppression, 0);
  EXPECT_EQ(s.noiseThreshold & 0xFF, 0);
  EXPECT_EQ(s.edgeCompression, 1);
  EXPECT_EQ(s.histogramOptions, 0);
  s.redBlueMinimum = 0.375;
  s.noiseThreshold = 0x1234;
  s.fringeSuppression = -5;
  s.histogramOptions = 2;
  s.edgeCompression = 700;
  s.darkScale = 1.5;
  unsigned char r[DecodeSettings::RecordSize] = {};
  StoreDecodeSettings(s, r);
  EXPECT_EQ(GetU16(r + 78), 0x1234);
  EXPECT_EQ(GetU16(r + 86), 0xFFFB);
  EXPECT_EQ(GetU16(r + 88), 2);
  EXPECT_EQ(GetU16(r + 122), 700);
  double d;
  std::memcpy(&d, r + 40, 8);
  EXPECT_EQ(d, 0.375);
  std::memcpy(&d, r + 136, 8);
  EXPECT_EQ(d, 1.5);
  DecodeSettings back;
  LoadDecodeSettings(back, r);
  EXPECT_EQ(back.noiseThreshold, 0x1234);
  EXPECT_EQ(back.fringeSuppression, -5);
  EXPECT_EQ(back.edgeCompression, 700);
  EXPECT_EQ(back.redBlueMinimum, 0.375);
}

TEST(Gradation, DisplayStrength) {
  struct Case {
    uint16_t flags;
    int32_t percent;
    int32_t result, second;
  };
  // n counts the option bits 0x04, 0x08 and 0x10: one in 0x0004, two in 0x100C, three in 0x001C. A
  // negative c gives 0 with n = 1 but comes through unchanged with n = 3.
  const Case cases[] = {
      {0x0000, 50, 0, -1},       {0x0004, 0, 0, -1},    {0x0004, 50, 0, -1}, // c = -129, n = 1
      {0x001C, 50, -129, -1},                           // n = 3 hands the negative strength on
      {0x001C, 10, -25, -1},     {0x0004, -10, 40, -1}, // c = 25: (625 + 15) >> 4
      {0x100C, -10, 40, 115},                           // second = (256 - 25) >> 1
      {0x1004, -10, 40, -1},                            // 0x1000 needs two of the three bits
      {0x001C, INT32_MIN, 0, 0},                        // damaged: no overflow
  };
  for (const Case &c : cases) {
    DecodeSettings s;
    s.options = c.flags; // the display flag word does not count
    // The other flag word gets the inverted bits, so reading it by mistake would change the
    // results.
    s.displayFlags = static_cast<uint16_t>(~c.flags);
    s.displayPercent = c.percent;
    int32_t second = 7;
    const int32_t r = s.DisplayStrength(&second);
    if (c.percent == INT32_MIN) {
      EXPECT_GT(r, 0);
      continue;
    }
    EXPECT_EQ(r, c.result) << c.flags << " " << c.percent;
    EXPECT_EQ(second, c.second) << c.flags << " " << c.percent;
  }
}

TEST(DecodeSettings, LevelsPerChannel) {
  DecodeSettings s;
  s.baseOffset = 30000;
  s.offsetDelta[0] = 5000;
  s.offsetDelta[1] = -8000;
  s.baseGain = 2.0;
  s.channelGain[0] = 1.5;
  s.channelGain[1] = 0.25;
  // Base and delta are added, then limited to the signed 16-bit range: 30000 + 5000 = 35000
  // becomes 32767. Channels 2 and -1 have no delta and get the base alone.
  EXPECT_EQ(s.LevelOffset(0), 32767);
  EXPECT_EQ(s.LevelOffset(1), 22000);
  EXPECT_EQ(s.LevelOffset(2), 30000);
  EXPECT_EQ(s.LevelOffset(-1), 30000);
  // The fraction is dropped, 22000 / 256 = 85.9 giving 85, and a divisor of 0 leaves the offset
  // unscaled. Negative offsets are cut towards zero too.
  EXPECT_EQ(s.LevelOffsetScaled(1, 256), 85);
  EXPECT_EQ(s.LevelOffsetScaled(1, 0), 22000);
  s.baseOffset = -30000;
  s.offsetDelta[0] = -5000;
  EXPECT_EQ(s.LevelOffset(0), -32768);
  EXPECT_EQ(s.LevelOffsetScaled(0, 3), -10922);
  EXPECT_EQ(s.LevelGain(0), 3.0);
  EXPECT_EQ(s.LevelGain(1), 0.5);
  EXPECT_EQ(s.LevelGain(3), 2.0);
  EXPECT_EQ(s.LevelGainScaled(1, 4.0), 2.0);
}

TEST(DecodeSettings, AssignCopiesFieldsAndCurve) {
  DecodeSettings a;
  ASSERT_EQ(a.SetCurve(Values({0, 1}), Values({0.2, 0.9}), true), nullptr);
  a.rawBlack = 77;
  a.displayState[50] = 3;
  DecodeSettings b(a);
  EXPECT_EQ(b.rawBlack, 77);
  EXPECT_EQ(b.displayState[50], 3);
  EXPECT_EQ(b.gradationType, GradFreeSpline);
  ASSERT_TRUE(b.HasCurve());
  EXPECT_FALSE(b.curve.Y.SameData(a.curve.Y)); // a copy of its own
  EXPECT_EQ(reinterpret_cast<const double *>(b.curve.Y.Data())[1], 0.9);

  DecodingBlock block;
  block.rawOptions = 99;
  CopyDecodingBlock(block, &a);
  EXPECT_EQ(block.levelGain, 1.0);
  EXPECT_EQ(block.rawOptions, 8);
  EXPECT_EQ(block.rawBlack, 77);
  a.levelGain = 2;
  a.zeroOffset = 3;
  a.decodingChoice = 6;
  CopyDecodingBlock(block, &a);
  EXPECT_EQ(block.levelGain, 2.0);
  EXPECT_EQ(block.zeroOffset, 3.0);
  EXPECT_EQ(block.decodingChoice, 6);
  // Null settings reset the block instead of leaving old values in it; rawOptions becomes 0, not
  // the 8 of default settings.
  CopyDecodingBlock(block, nullptr);
  EXPECT_EQ(block.levelGain, 1.0);
  EXPECT_EQ(block.rawOptions | block.decodingChoice | block.rawBlack, 0);
  EXPECT_EQ(block.zeroOffset, 0.0);
}
