#include "image/raw/dc_libraw.h"

#include "image/raw/support/raw_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kWbOff = 0x04;

struct Expected {
  double r, g, b;
};

// Patch colours after scaling: white balance off scales every colour alike; on, the daylight
// multipliers 2, 1, 1.5 (normalised by the largest) apply as well.
Expected PatchColours(bool balance) {
  const double s = 65535.0 / (kPatchWhite - kPatchBlack);
  if (!balance)
    return {kRedSignal * s, kGreenSignal * s, kBlueSignal * s};
  return {kRedSignal * s, kGreenSignal * s * 0.5, kBlueSignal * s * 0.75};
}

} // namespace

TEST(RawDevelop, ChannelScalesInFixedPoint) {
  auto owned = std::make_unique<DCLibRaw>(nullptr); // large: on the heap
  DCLibRaw &lr = *owned;
  libraw_colordata_t &C = lr.imgdata.color;
  const float mul[4] = {2.0f, 1.0f, 1.5f, 1.0f};
  std::copy(mul, mul + 4, C.pre_mul);
  C.black = 0;
  C.maximum = 16383;
  std::fill(C.cblack, C.cblack + 4, 0u);
  lr.imgdata.params.highlight = 1;
  lr.imgdata.idata.colors = 3;
  ChannelScale k[4];
  lr.ComputeChannelScales(k, 16);
  const struct {
    uint32_t multiplier;
    int32_t shift;
  } expected[4] = {{32769, 13}, {32769, 14}, {49154, 14}, {32769, 14}};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(k[c].multiplier, expected[c].multiplier) << c;
    EXPECT_EQ(k[c].shift, expected[c].shift) << c;
  }
  const ChannelScale one = ChannelScaleOf(1.000004, 16, 7);
  EXPECT_EQ(one.multiplier, 1u);
  EXPECT_EQ(one.shift, 0);
  EXPECT_EQ(one.black, 7);
  const ChannelScale big = ChannelScaleOf(70000.0, 16, 0);
  EXPECT_EQ(big.multiplier, 65535u);
  EXPECT_EQ(big.shift, 0);
}

TEST(RawDevelop, InterpolationsDeliverThePatchColours) {
  TempDir dir;
  const std::string name = dir.File("colours.dng");
  ASSERT_TRUE(WriteSynthDng(name, PatchDng()));
  const char *const names[] = {"Bilinear Interpolation", "VNG-Interpolation", "PPG-Interpolation",
                               "AHD-Interpolation"};
  for (uint16_t choice = 2; choice <= 5; ++choice)
    for (const bool balance : {false, true}) {
      RawLoad load(balance ? 0 : kWbOff, choice);
      ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get()));
      const ImageFileIter &it = *load.it;
      EXPECT_EQ(it.mosaicCode, 2 + 256);
      EXPECT_EQ(it.channels, 3);
      ASSERT_EQ(OutWidth(it), 40);
      const Expected e = PatchColours(balance);
      for (int32_t y = 4; y < 26; y += 5)
        for (int32_t x = 4; x < 36; x += 7) {
          const Rgb p = PixelAt(it, x, y);
          EXPECT_NEAR(p.r, e.r, 3) << choice << " " << x << "," << y;
          EXPECT_NEAR(p.g, e.g, 3) << choice << " " << x << "," << y;
          EXPECT_NEAR(p.b, e.b, 3) << choice << " " << x << "," << y;
        }
      EXPECT_NE(std::string(load.Text()).find(names[choice - 2]), std::string::npos);
    }
}

TEST(RawDevelop, UndecodedMosaicIsScaledPerColour) {
  TempDir dir;
  const std::string name = dir.File("mosaic.dng");
  ASSERT_TRUE(WriteSynthDng(name, PatchDng()));
  RawLoad load(0, 0);
  ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get()));
  const Expected e = PatchColours(true);
  // Top row R G, next G B; the output's row 29 is the top row.
  EXPECT_NEAR(PixelAt(*load.it, 0, 29).r, e.r, 1);
  EXPECT_NEAR(PixelAt(*load.it, 1, 29).r, e.g, 1);
  EXPECT_NEAR(PixelAt(*load.it, 0, 28).r, e.g, 1);
  EXPECT_NEAR(PixelAt(*load.it, 1, 28).g, e.b, 1);
  EXPECT_NEAR(load.it->gain[0], 65535.0 / (kPatchWhite - kPatchBlack), 1e-3);
  EXPECT_NEAR(load.it->gain[2], 0.75 * 65535.0 / (kPatchWhite - kPatchBlack), 1e-3);
}

TEST(RawDevelop, SuperpixelsDropThePartialColumn) {
  TempDir dir;
  const std::string name = dir.File("super.dng");
  ASSERT_TRUE(WriteSynthDng(name, PatchDng(41, 30)));
  for (const bool array16 : {true, false}) {
    RawLoad load(0, 1);
    ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, array16, load.it.get()));
    const ImageFileIter &it = *load.it;
    EXPECT_EQ(it.mosaicCode, 2 + 256);
    const Expected e = PatchColours(true);
    if (array16) {
      ASSERT_EQ(OutWidth(it), 20);
      ASSERT_EQ(OutHeight(it), 15);
      const Rgb p = PixelAt(it, 19, 14);
      EXPECT_NEAR(p.r, e.r, 1);
      EXPECT_NEAR(p.g, e.g, 1);
      EXPECT_NEAR(p.b, e.b, 1);
      EXPECT_NE(std::string(load.Text()).find("Decoding: 2x2 Superpixel"), std::string::npos);
    } else {
      ASSERT_TRUE(it.dib);
      EXPECT_EQ(it.dib->width, 20);
      const unsigned char *px = it.dib->Row(0);
      EXPECT_NEAR(px[2], int(e.r) >> 8, 1);
      EXPECT_NEAR(px[1], int(e.g) >> 8, 1);
      EXPECT_NEAR(px[0], int(e.b) >> 8, 1);
    }
  }
}

TEST(RawDevelop, BinningMaxFilterDropsTheBrightestSample) {
  TempDir dir;
  const std::string name = dir.File("bin.dng");
  SynthDng d = PatchDng(24, 24);
  for (auto &s : d.data)
    s = kPatchBlack + 1000;
  d.At(1, 22) = 9999; // inside the bottom left 3 x 3 block (rows 21..23 from the top)
  ASSERT_TRUE(WriteSynthDng(name, d));
  const double s = 65535.0 / (kPatchWhite - kPatchBlack);
  struct Case {
    uint16_t choice;
    double bottomLeft;
  } cases[] = {{6, (8 * 1000.0 + 9999 - kPatchBlack) / 9 * s}, // 3 x 3 binning, plain mean
               {6 | 128, 1000.0 * s}};                         // the outlier dropped
  for (const Case &c : cases) {
    RawLoad load(0x80, c.choice);
    ASSERT_TRUE(LoadRawImage(name.c_str(), -1, 0, true, load.it.get()));
    ASSERT_EQ(OutWidth(*load.it), 8);
    ASSERT_EQ(OutHeight(*load.it), 8);
    EXPECT_NEAR(PixelAt(*load.it, 0, 0).r, c.bottomLeft, 2) << c.choice;
    EXPECT_NEAR(PixelAt(*load.it, 1, 0).g, 1000.0 * s, 2);
    EXPECT_NEAR(PixelAt(*load.it, 7, 7).b, 1000.0 * s, 2);
    EXPECT_NE(std::string(load.Text())
                  .find(c.choice > 128 ? "3x3 Binning, Max-Filter 1\r\n" : "3x3 Binning\r\n"),
              std::string::npos);
    EXPECT_EQ(load.it->channels, 1);
    EXPECT_EQ(load.it->mosaicCode, 2 + 256);
  }
}
