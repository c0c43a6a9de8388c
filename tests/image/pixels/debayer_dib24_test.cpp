#include "image/decode/decode_settings.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/debayer_dib24.h"
#include "image/pixels/dib.h"
#include "image/pixels/image_iters.h"

#include <gtest/gtest.h>

namespace {

const uint8_t kLevel[3] = {0x40, 0x80, 0x20}; // R, G, B

// A bitmap whose red byte holds the mosaic of a constant colour (the other
// bytes hold junk the decoder must not read).
std::unique_ptr<Dib> MosaicDib(int w, int h, int code) {
  auto dib = CreateDib24(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t *p = dib->Row(y) + 3 * x;
      p[2] = kLevel[BayerSiteColour(code, x, y)];
      p[1] = 0x11;
      p[0] = 0x99;
    }
  return dib;
}

TEST(DebayerDib24, ConstantColourComesBackEverywhere) {
  for (int code = 0; code < 4; ++code) {
    auto dib = MosaicDib(7, 6, code);
    DibIter it;
    ASSERT_TRUE(it.Attach(dib.get()));
    ASSERT_TRUE(DebayerDib24(it, nullptr, code, nullptr));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 7; ++x) {
        const uint8_t *p = dib->Row(y) + 3 * x;
        ASSERT_EQ(p[2], kLevel[0]) << code << " " << x << "," << y;
        ASSERT_EQ(p[1], kLevel[1]) << code << " " << x << "," << y;
        ASSERT_EQ(p[0], kLevel[2]) << code << " " << x << "," << y;
      }
  }
}

TEST(DebayerDib24, PatternFollowsCropAndSettingsScaleRed) {
  // The data start at an odd column of the sensor: code 2 becomes 3.
  auto dib = MosaicDib(6, 6, 3);
  DibIter it;
  ASSERT_TRUE(it.Attach(dib.get()));
  croppedI crop;
  crop.firstColumn = 1;
  DecodeSettings s;
  s.debayerBalance[0] = 2.0;
  s.debayerBalance[1] = 1.0;
  s.options |= DsOptModeFlag40; // the colour balance applies only with its option
  ASSERT_TRUE(DebayerDib24(it, &s, 2, &crop));
  const uint8_t *p = dib->Row(2) + 3 * 2;
  EXPECT_EQ(p[2], 2 * kLevel[0]);
  EXPECT_EQ(p[1], kLevel[1]);
  EXPECT_EQ(p[0], kLevel[2]);
}

TEST(DebayerDib24, RefusesOtherDepthsAndMissingBitmap) {
  DibIter none;
  EXPECT_FALSE(DebayerDib24(none, nullptr, 0, nullptr));
  Dib grey;
  grey.width = grey.height = 4;
  grey.bitCount = 8;
  grey.bits.assign(static_cast<size_t>(grey.RowBytes() * 4), 0);
  DibIter it;
  it.Attach(&grey);
  EXPECT_FALSE(DebayerDib24(it, nullptr, 0, nullptr));
}

} // namespace
