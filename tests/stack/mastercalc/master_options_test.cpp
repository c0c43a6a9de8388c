/*
 * Checks the small calculations and conversions behind the options for master frames: averaging
 * temperatures, rounding values for storage, testing whether polynomial tiles fit, and mapping
 * file kinds and formats to capability bits. The raw options are followed from the decode settings
 * into packed dialog-style bits and back, and then into the text that describes them. The tests
 * share no state, and each one compares against fixed numbers.
 */
#include "stack/mastercalc/master_options.h"

#include "image/decode/decode_settings.h"

#include <gtest/gtest.h>

#include <string>

// The mean is taken over 2^(T/k), not over the degrees. With k = 6, 26 degrees weighs twice as
// much as 20, so the sum is 1 + 2 = 3 and the mean is 20 + 6 * log2(3 / 2) = 23.51, above the
// plain 23.
TEST(MasterOptions, MeanTemperatureDoublesEveryCoefficient) {
  TemperatureAverage t;
  t.k = 6;
  t.Add(-300); // unknown temperatures do not count
  t.Add(20);
  t.Add(26);
  EXPECT_EQ(t.count, 2);
  EXPECT_DOUBLE_EQ(t.sum, 3.0);
  EXPECT_NEAR(t.Mean(), 23.51, 0.005);

  // With nothing added there is no mean; -274, below absolute zero, stands for unknown.
  TemperatureAverage none;
  none.k = 6;
  EXPECT_EQ(none.Mean(), -274.0);

  // A coefficient of 0 from stored settings leaves the temperature unknown instead of NaN.
  TemperatureAverage noCoefficient;
  noCoefficient.Add(20);
  noCoefficient.Add(26);
  EXPECT_EQ(noCoefficient.Mean(), -274.0);
}

// The weight is rounded, but 2.5 gives 2, where rounding halves up would give 3; 0.5000003 lies
// just above the half and gives 1. The temperature code is cut off, not rounded: 19040.6 becomes
// 19040.
TEST(MasterOptions, StoredWeightAndTemperatureCode) {
  const struct {
    double p;
    int32_t weight;
  } cases[] = {{2.5, 2}, {2.6, 3}, {1.0, 1}, {0.5000003, 1}, {0.4, 0}, {10.4999, 10}};
  for (const auto &c : cases)
    EXPECT_EQ(StoredMasterWeight(c.p), c.weight) << c.p;
  // (23.51 + 274) x 64 = 19040.6: stored negated (inactive).
  EXPECT_EQ(StoredDarkTemperatureCode(23.51), -19040);
}

TEST(MasterOptions, PolynomialTilesMustLeaveRoomForTheOrder) {
  // Tiles of 20 with overlap 2 leave an inner 16 on a 1000-pixel axis.
  EXPECT_FALSE(PolynomialTilesFit(16, 20, 1000, 1000));
  // The order must stay below the inner tile size: 15 fits into 16, while 16 itself does not.
  EXPECT_TRUE(PolynomialTilesFit(15, 20, 1000, 1000));
  EXPECT_FALSE(PolynomialTilesFit(15, 20, 1000, 10)); // one tile of 10 rows
  EXPECT_TRUE(PolynomialTilesFit(0, 20, 10, 10));
  EXPECT_TRUE(PolynomialTilesFit(16, 0, 10, 10)); // one fit over the image
}

// The expected values are bit masks, compared whole so that an extra capability fails as well as a
// lacking one. The flags can take bits away: kind 70 drops from 0x25 to none.
TEST(MasterOptions, SourceCapabilities) {
  EXPECT_EQ(SourceCapsOfFileKind(71, false), 0x0Fu);
  EXPECT_EQ(SourceCapsOfFileKind(1, false), 0x1Fu);
  EXPECT_EQ(SourceCapsOfFileKind(70, false), 0x25u);
  EXPECT_EQ(SourceCapsOfFileKind(70, true), 0u);
  EXPECT_EQ(SourceCapsOfFormat(17, false, false), 0x1Bu);
  EXPECT_EQ(SourceCapsOfFormat(17, true, true), 0x0Fu);
  EXPECT_EQ(SourceCapsOfFormat(21, false, false), 0x0Bu);
  EXPECT_EQ(SourceCapsOfFormat(2, false, false), 0x01u);
  EXPECT_EQ(SourceCapsOfFormat(0x40 | 1, false, false), 0x21u);
  EXPECT_EQ(SourceCapsOfFormat(1, false, false), 0u);
}

// The settings hold "off" flags, whereas the packed bits say what is on, starting at the given
// shift. With shift 4, white balance is bit 4, auto-black bit 5 and auto-saturation bit 7.
TEST(MasterOptions, RawOptionBitsRoundTrip) {
  DecodeSettings s;
  s.rawOptions = 0x08 | MrWhiteBalanceOff | MrNoAutoBlack;
  s.levelGain = 2.0;
  MasterRawOptions raw = MasterRawOptions::Of(&s);
  EXPECT_EQ(raw.Bits(4), 1u << 7); // only automatic saturation
  // Bit 7 is not among these, so taking them switches saturation off while it switches the other
  // two on.
  raw.TakeBits((1u << 4) | (1u << 5), 4);
  EXPECT_TRUE(raw.WhiteBalance());
  EXPECT_TRUE(raw.AutoBlack());
  EXPECT_FALSE(raw.AutoSaturation());
  EXPECT_EQ(raw.flags & 0x08, 0x08); // other raw options stay
  EXPECT_EQ(MasterRawOptions::Of(nullptr).gain, 1.0);
}

TEST(MasterOptions, RawOptionsText) {
  MasterRawOptions on;
  MasterRawOptions gain;
  gain.flags = MrWhiteBalanceOff | MrNoAutoBlack | MrNoAutoSaturation;
  gain.gain = 2.5;
  // The sign turns around in the text: -512 is printed as "offset=512".
  gain.offset = -512;
  MasterRawOptions bias = gain;
  // A gain of 1 changes nothing and is left out of the text.
  bias.gain = 1.0;
  bias.bias = 300;
  const struct {
    bool raw;
    uint32_t caps;
    MasterRawOptions options;
    const char *text;
  } cases[] = {
      {true, 0x1F, on, " RAW (auto-black&saturation&white)"},
      {false, 0x0F, on, " (auto-black&saturation)"},
      {false, 0x1F, gain, " (auto-gain=2.5, offset=512)"},
      {false, 0x25, bias, " (auto-bias=300)"},
      {true, 0x00, gain, " RAW"},
      {false, 0x1F, MasterRawOptions{1.0, 0, 0, 0x34, 0}, ""},
  };
  for (const auto &c : cases) {
    NewStr text;
    text.Assign("");
    AppendRawOptionsText(text, c.raw, c.caps, c.options);
    EXPECT_STREQ(text.text, c.text);
  }
}
