// The computations of the format and preview dialog without windows: stretch range, point
// drags, histogram counting, stored temperatures, the gradation combo order and the enabling
// rules.

#include "base/array/arry.h"
#include "image/decode/decode_settings.h"
#include "image/pixels/dib.h"
#include "imagewin/format/histo_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A band position from 0 to 255 is scaled onto the current range, or onto 0 to 65535 when taken
// absolute. Over the full range 64 becomes 64 * 257 = 16448. Relative to 16384..32767 it becomes
// 16384 + 64 * 16383 / 255 = 20495.8, rounded to 20496. Position 300 would give 77100 and is
// limited to 65535.
TEST(FormatStretch, RubberBandRangesAndSwap) {
  struct Case {
    const char *what;
    int32_t low, high;
    double x0, x1;
    bool absolute;
    int32_t wantLow, wantHigh;
  } cases[] = {
      {"full range", 0, 65535, 64, 128, false, 16448, 32896},
      {"relative to a quarter", 16384, 32767, 64, 128, false, 20496, 24608},
      {"Ctrl takes it absolute", 16384, 32767, 64, 128, true, 16448, 32896},
      {"reversed band is swapped", 0, 65535, 128, 64, false, 16448, 32896},
      {"beyond the top is limited", 0, 65535, 200, 300, true, 51400, 65535},
  };
  for (const Case &c : cases) {
    DecodeSettings s;
    s.rangeLow = c.low;
    s.rangeHigh = c.high;
    StretchFromBand(s, c.x0, c.x1, c.absolute);
    EXPECT_EQ(s.rangeLow, c.wantLow) << c.what;
    EXPECT_EQ(s.rangeHigh, c.wantHigh) << c.what;
  }
  DecodeSettings s;
  // The fractions are dropped, not rounded: 9000.7 becomes 9000. The two limits are also put in
  // order, so the smaller one ends up as rangeLow.
  SetStretchLimits(s, 9000.7, 300.2); // asked limits: the upper below the lower
  EXPECT_EQ(s.rangeLow, 300);
  EXPECT_EQ(s.rangeHigh, 9000);
  SetStretchLimits(s, std::nan(""), 100);
  EXPECT_EQ(s.rangeLow, 300) << "NaN leaves the range";
}

// Fills the parallel x and y arrays in the order given, without sorting. The callers pass
// ascending x, the order that the drag tests expect of a curve.
GradationPoints Points(std::initializer_list<std::pair<double, double>> xy) {
  GradationPoints p;
  for (auto [x, y] : xy) {
    p.x.push_back(x);
    p.y.push_back(y);
  }
  return p;
}

TEST(FormatPointDrag, ShiftPullsNeighboursWithinReach) {
  // The point at 0.5 goes up by 0.2; the neighbour at 0.05 follows by 0.2 exp(-0.575), the one at
  // 0.11 stays (it lies above the new value, so the monotone rule leaves it too).
  GradationPoints p = Points({{0.39, 0.2}, {0.45, 0.3}, {0.5, 0.3}, {0.61, 0.9}});
  // x stays at 0.5, so only the height changes, from 0.3 to 0.5, and the index remains 2. The
  // neighbour at 0.45 rises by 0.2 * 0.5627 = 0.1125 to about 0.4125.
  const int at = MovePoint(p, 2, 0.5, 0.5, true, false);
  EXPECT_EQ(at, 2);
  EXPECT_NEAR(p.y[1], 0.3 + 0.2 * std::exp(-0.575), 1e-12);
  EXPECT_NEAR(p.y[1] - 0.3, 0.1125, 5e-4);
  EXPECT_DOUBLE_EQ(p.y[3], 0.9);
  EXPECT_DOUBLE_EQ(p.y[0], 0.2) << "0.11 to the left is out of reach";
  EXPECT_DOUBLE_EQ(p.y[2], 0.5);
}

TEST(FormatPointDrag, ShiftKeepsTheCurveMonotone) {
  // Dragged below a left neighbour and above a right one: both are pulled to the value.
  GradationPoints p = Points({{0.2, 0.6}, {0.5, 0.7}, {0.8, 0.3}});
  // Both neighbours are 0.3 away, farther than the 0.11 that is out of reach above, so the change
  // comes from the monotone rule alone: the left one drops from 0.6 to 0.4 and the right one rises
  // from 0.3 to 0.4.
  MovePoint(p, 1, 0.5, 0.4, true, false);
  EXPECT_DOUBLE_EQ(p.y[0], 0.4);
  EXPECT_DOUBLE_EQ(p.y[2], 0.4);
}

// The point at 0.4 is dragged to 0.7, past its neighbour at 0.6. MovePoint returns the index after
// the move: 2 while the neighbour is kept, and 1 when Ctrl has removed it and only two points
// remain. A caller that goes on dragging must use the returned index, not the old one.
TEST(FormatPointDrag, PassingANeighbour) {
  struct Case {
    const char *what;
    bool shift, ctrl;
    int wantIndex, wantCount;
  } cases[] = {
      {"plain: the neighbour takes the old place", false, false, 2, 3},
      {"Ctrl: the passed neighbour is deleted", false, true, 1, 2},
      {"Shift: the neighbour keeps its order", true, false, 2, 3},
  };
  for (const Case &c : cases) {
    GradationPoints p = Points({{0.1, 0.1}, {0.4, 0.4}, {0.6, 0.6}});
    const int at = MovePoint(p, 1, 0.7, 0.65, c.shift, c.ctrl);
    EXPECT_EQ(at, c.wantIndex) << c.what;
    ASSERT_EQ(p.Count(), c.wantCount) << c.what;
    EXPECT_DOUBLE_EQ(p.x[at], 0.7) << c.what;
    EXPECT_DOUBLE_EQ(p.y[at], 0.65) << c.what;
    // Whatever the keys, x must not descend afterwards. Equal places are allowed.
    for (int i = 1; i < p.Count(); ++i)
      EXPECT_LE(p.x[i - 1], p.x[i]) << c.what;
  }
  // Plain drag: the passed neighbour moved into the old place.
  GradationPoints p = Points({{0.1, 0.1}, {0.4, 0.4}, {0.6, 0.6}});
  MovePoint(p, 1, 0.7, 0.65, false, false);
  EXPECT_DOUBLE_EQ(p.x[1], 0.6);
  EXPECT_DOUBLE_EQ(p.y[1], 0.6);
}

TEST(FormatPointDrag, InsertsClampsAndRefusesNaN) {
  GradationPoints p = Points({{0.2, 0.2}, {0.8, 0.8}});
  // Index -1 means that no existing point is held, so a new one is inserted in its sorted place,
  // here between 0.2 and 0.8 at index 1. Its height 1.7 is limited to 1.
  EXPECT_EQ(MovePoint(p, -1, 0.5, 1.7, false, false), 1) << "a click between points inserts";
  EXPECT_DOUBLE_EQ(p.y[1], 1.0);
  // NaN in either coordinate is refused with -1 before anything is written, with or without Shift.
  EXPECT_EQ(MovePoint(p, 0, std::nan(""), 0.3, false, false), -1);
  EXPECT_EQ(MovePoint(p, 0, 0.1, std::numeric_limits<double>::quiet_NaN(), true, false), -1);
  EXPECT_DOUBLE_EQ(p.x[0], 0.2) << "NaN changes nothing";
  // After the insertion there are three points, so index 2 is the last valid one and 5 is out of
  // range. The refused deletion leaves the count at 2.
  EXPECT_TRUE(p.Delete(2));
  EXPECT_FALSE(p.Delete(5));
  EXPECT_EQ(p.Count(), 2);
}

TEST(FormatCurve, NewAndNeutralPoints) {
  DecodeSettings s;
  s.gradationType = GradLinear;
  // The five points run from 0.001 to 1, so the first place is just above 0 and not 0 itself.
  GradationPoints p = NewCurvePoints(s, 5, true);
  ASSERT_EQ(p.Count(), 5);
  EXPECT_DOUBLE_EQ(p.x[0], 0.001);
  EXPECT_DOUBLE_EQ(p.x[4], 1.0);
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(p.y[i], p.x[i], 1e-3) << "a linear gradation tabulates to the identity";
  // Old free points interpolated at the new places.
  Points({{0.0, 0.0}, {1.0, 0.5}}).StoreInto(s);
  // With the free curve on, the new heights come from the stored points instead of the gradation.
  // The stored line from (0, 0) to (1, 0.5) gives half of x at each place.
  s.SetFreeCurveMode(1);
  p = NewCurvePoints(s, 3, true);
  EXPECT_NEAR(p.y[1], 0.5 * p.x[1], 1e-12);
  EXPECT_EQ(NewCurvePoints(s, 1, false).x[0], 0.5);
  // Overwrites the three points with an even identity curve: the middle one lies at 0.5 and the
  // last one reaches 1.
  NeutralPoints(p);
  EXPECT_DOUBLE_EQ(p.x[1], 0.5);
  EXPECT_DOUBLE_EQ(p.y[2], 1.0);
}

TEST(FormatCurve, CurvePointsWithNaNFailTheRangeCheck) {
  DecodeSettings s;
  const uint32_t n = 2;
  Arry x, y;
  x.Create(ArrDouble, 1, &n);
  y.Create(ArrDouble, 1, &n);
  reinterpret_cast<double *>(x.Data())[0] = 0.2;
  reinterpret_cast<double *>(x.Data())[1] = 0.6;
  reinterpret_cast<double *>(y.Data())[0] = std::nan("");
  reinterpret_cast<double *>(y.Data())[1] = 0.5;
  // A non-null result is the refusal. NaN compares false with every number, so a check that only
  // looks for values below 0 or above 1 would let it through. The x values are in range and
  // ascending, which leaves the NaN in y as the reason, and no curve may be left behind.
  EXPECT_NE(s.SetCurve(x, y, false), nullptr);
  EXPECT_FALSE(s.HasCurve());
}

// A bitmap of the given pixels in one row (B, G, R bytes).
Dib Row24(std::initializer_list<std::array<uint8_t, 3>> rgb) {
  // The width has to be set before RowBytes is asked, because the buffer size follows from it.
  // bitCount is left at Dib's default, which must be the 24-bit form for the three bytes per pixel
  // written below. Any padding at the row's end stays 0.
  Dib d;
  d.width = static_cast<int32_t>(rgb.size());
  d.height = 1;
  d.bits.assign(static_cast<size_t>(d.RowBytes()), 0);
  int i = 0;
  for (auto p : rgb) {
    // The braces list red, green, blue while the bitmap stores blue first: {10, 20, 30} is written
    // as 30, 20, 10.
    d.bits[3 * i] = p[2];
    d.bits[3 * i + 1] = p[1];
    d.bits[3 * i + 2] = p[0];
    ++i;
  }
  return d;
}

TEST(FormatHistogram, CountsTheDisplayBitmap) {
  const Dib d = Row24({{10, 20, 30}, {10, 0, 255}, {255, 255, 255}});
  DisplayHistograms h;
  // The mean bin is the sum of the counted channels plus 1, divided by their number and rounded
  // down. The white pixel gives (1 + 765) / 3 = 255 and so stays inside the 256 bins.
  CountDisplayHistograms(d, kCountRed | kCountGreen | kCountBlue, h);
  EXPECT_EQ(h.red[10], 2);
  EXPECT_EQ(h.green[0], 1);
  EXPECT_EQ(h.blue[255], 2);
  EXPECT_EQ(h.mean[20], 1);  // (1 + 60) / 3
  EXPECT_EQ(h.mean[88], 1);  // (1 + 265) / 3
  EXPECT_EQ(h.mean[255], 1);
  // The same histograms are passed again. Bin 20 holds 1 and not 2, so each call starts its counts
  // from zero.
  CountDisplayHistograms(d, kCountRed | kCountBlue, h);
  EXPECT_EQ(h.mean[20], 1) << "(1 + 10 + 30) / 2";
  EXPECT_EQ(h.mean[133], 1) << "(1 + 10 + 255) / 2";
  // No counted channel: nothing is counted (the mean bin would divide by zero).
  CountDisplayHistograms(d, 0, h);
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(h.red[i] + h.mean[i], 0) << i;
}

TEST(FormatHistogram, PaletteBitmapsCountTheirColours) {
  Dib d;
  d.width = 3;
  d.height = 1;
  d.bitCount = 4;
  d.colours = {0x000000, 0x102030}; // B | G << 8 | R << 16
  d.bits.assign(static_cast<size_t>(d.RowBytes()), 0);
  // With four bits per pixel the high half of a byte is the left pixel. Three pixels leave the low
  // half of the second byte unused. It is 0, and counting it would make red[0] 2 instead of the
  // expected 1.
  d.bits[0] = 0x10; // pixels 1, 0
  d.bits[1] = 0x10; // pixel 1
  DisplayHistograms h;
  CountDisplayHistograms(d, kCountRed | kCountGreen | kCountBlue, h);
  EXPECT_EQ(h.red[0x10], 2);
  EXPECT_EQ(h.blue[0x30], 2);
  EXPECT_EQ(h.red[0], 1);
}

// The stored word is (t + 274) * 64 without its fraction, negated when the box is off: 20 gives
// 294 * 64 = 18816. At -273 the word is still 64, so it is never 0 in these cases and the sign can
// carry the box. At 237.98 it is 32766, the value that higher temperatures are held to.
TEST(FormatTemperature, StoredWordAndItsLimit) {
  struct Case {
    double t;
    bool on;
    int16_t want;
  } cases[] = {
      {20, true, 18816},   {20, false, -18816}, {-273, true, 64},
      {237.98, true, 32766}, {500, true, 32766}, // the edit's old limit no longer wraps
  };
  for (const Case &c : cases) {
    EXPECT_EQ(StoredTemperature(c.t, c.on), c.want) << c.t;
    EXPECT_EQ(StoredTemperature(c.t, c.on) > 0, c.on) << c.t << ": the sign is the box";
  }
  EXPECT_DOUBLE_EQ(ShownTemperature(18816), 20);
  // Reading back ignores the sign: 18816 / 64 - 274 = 20 for both states of the box.
  EXPECT_DOUBLE_EQ(ShownTemperature(-18816), 20);
  // The limit itself reads back as 32766 / 64 - 274 = 237.96875, hence the tolerance of 0.02.
  EXPECT_NEAR(ShownTemperature(StoredTemperature(kHighestTemperature, false)), 237.97, 0.02);
}

TEST(FormatGradationCombo, KindsAndIndicesAreInverse) {
  // Position in the combo for each kind: kind 0 is the second item, kind 1 the first and kind 5
  // the fourth. The round trip below fails if one of the two mappings is changed without the
  // other.
  const int indexOfKind[6] = {1, 0, 2, 4, 5, 3};
  for (int kind = 0; kind < 6; ++kind) {
    EXPECT_EQ(GradationKindToIndex(kind), indexOfKind[kind]);
    EXPECT_EQ(GradationIndexToKind(GradationKindToIndex(kind)), kind);
  }
  // Midtone m = 0.25 back to gamma: 10^(-0.5).
  DecodeSettings s;
  s.gradationType = GradMidtone;
  s.gamma = 0.25;
  // SetGradationType converts gamma together with the type, so the old type and its value must
  // both be set before the call.
  EXPECT_TRUE(s.SetGradationType(GradGamma));
  EXPECT_NEAR(s.gamma, 0.316227766, 1e-9);
}

// Each case fills the settings words and a state, then reads one result through a pointer to
// member. A new rule needs only a new row, and each row checks its own field and no other.
TEST(FormatEnabling, Rules) {
  struct Case {
    const char *what;
    uint16_t options, display, raw, mode, choice;
    FormatState st;
    bool FormatEnabling::*field;
    bool want;
  };
  FormatState raw;
  raw.rawOwn = true;
  raw.fileKind = 17;
  raw.fileFlags = 0x10;
  // The same camera raw state with the two bits 0x300 added to its flags. In the cases below the
  // mask controls then take the place of the debayer ones, unless raw option 0x80 is set.
  FormatState maskRaw = raw;
  maskRaw.fileFlags = 0x310;
  FormatState dark;
  dark.hasDark = true;
  FormatState rawDark = dark;
  rawDark.rawDark = true;
  FormatState tiffRaw = raw;
  tiffRaw.fileKind = 5;
  FormatState none;
  none.hasImage = false;
  const Case cases[] = {
      {"debayer shown by default", 0, 0, 0, 0, 0, {}, &FormatEnabling::debayerShown, true},
      {"mask replaces debayer", 0, 0, 0, 0, 1, maskRaw, &FormatEnabling::maskShown, true},
      {"... then debayer hidden", 0, 0, 0, 0, 1, maskRaw, &FormatEnabling::debayerShown, false},
      {"monochrome keeps debayer", 0, 0, 0x80, 0, 1, maskRaw, &FormatEnabling::debayerShown, true},
      {"bayer radios with Bayer", 0, 0, 0, 0x10, 0, {}, &FormatEnabling::bayerRadios, true},
      {"bayer radios without", 0, 0, 0, 0x01, 0, {}, &FormatEnabling::bayerRadios, false},
      {"negative sums with a dark", 0, 0, 0, 0, 0, dark, &FormatEnabling::negativeSums, true},
      {"not with a raw dark used raw", 0, 0, 0x08, 0, 0, rawDark, &FormatEnabling::negativeSums,
       false},
      {"dark controls need a dark", 0, 0, 0, 0, 0, {}, &FormatEnabling::darkControls, false},
      {"raw bias on a camera raw", 0, 0, 0, 0, 0, raw, &FormatEnabling::rawBias, false},
      {"raw bias on other raw data", 0, 0, 0, 0, 0, tiffRaw, &FormatEnabling::rawBias, true},
      {"white balance on kind 17", 0, 0, 0, 0, 0, raw, &FormatEnabling::whiteBalance, true},
      {"not in monochrome", 0, 0, 0x80, 0, 0, raw, &FormatEnabling::whiteBalance, false},
      {"black level only 17/21", 0, 0, 0, 0, 0, tiffRaw, &FormatEnabling::blackLevel, false},
      {"bias with scaled dark", 0x80, 0, 0, 0, 0, dark, &FormatEnabling::bias, true},
      {"bias with plain dark", 0x80, 0, 0, 0, 0, dark, &FormatEnabling::bias, false},
      {"joint with two channels", 0, 0x0C, 0, 0, 0, {}, &FormatEnabling::joint, true},
      {"joint with one", 0, 0x04, 0, 0, 0, {}, &FormatEnabling::joint, false},
      {"keep hue needs joint", 0, 0x40C, 0, 0, 0, {}, &FormatEnabling::keepHue, true},
      {"keep hue without joint", 0, 0x00C, 0, 0, 0, {}, &FormatEnabling::keepHue, false},
      {"bad pixels without image", 0, 0, 0, 0, 0, none, &FormatEnabling::badPixels, true},
      {"bad pixels on a plain image", 0, 0, 0, 0, 0, {}, &FormatEnabling::badPixels, false},
      {"pre-decoded raw: three formats", 0, 0, 0, 0, 2, raw,
       &FormatEnabling::formatFirstThreeOnly, true},
  };
  for (const Case &c : cases) {
    DecodeSettings s;
    s.options = c.options;
    s.displayFlags = c.display;
    s.rawOptions = c.raw;
    s.decodeMode = c.mode;
    s.decodingChoice = c.choice;
    // The dark scale has no column, so this case is found by its text. Under another text it would
    // run with the default scale and expect the wrong result.
    if (std::string(c.what) == "bias with scaled dark")
      s.darkScale = 0.8;
    EXPECT_EQ(ComputeEnabling(s, c.st).*c.field, c.want) << c.what;
  }
}

} // namespace
