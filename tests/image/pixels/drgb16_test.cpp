/*
 * Checks a pixel of four 16-bit words that packs into 64 bits and can also be read as a double,
 * plus the byte, clamping and Bayer helpers around it. Word 3 holds either a tag with sign bits or
 * an alpha value, so the tests pin it by exact bit patterns. Tables of cases drive the value
 * tests; the image tests create an array and reach its pixels through a 2-D iterator.
 */
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/hires_pixel.h"

#include "base/array/arr_iter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

TEST(dRGB16, PackingIsBitExact) {
  struct Case {
    dRGB16 pixel;
    // Word 0 sits in the low 16 bits: Make(1, 2, 3) reads 0xBF8D, 3, 2, 1 from the top word down.
    uint64_t bits;
  } cases[] = {
      {dRGB16(), dRGB16FillBits},
      {dRGB16::Make(1, 2, 3), 0xBF8D000300020001ull},
      {dRGB16::Grey(0xFFFF), 0xBF8DFFFFFFFFFFFFull},
      {dRGB16::Make(0x1234, 0, 0, 0x0042), 0x0042000000001234ull},
      {dRGB16::MakeSigned(-5, 7, 0), 0xBF9D00000007FFFBull},
      {dRGB16::MakeSigned(-1, -2, -65536), 0xBFFD0000FFFEFFFFull},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.pixel.Bits(), c.bits) << std::hex << c.bits;
    char element[8];
    c.pixel.Store(element);
    uint64_t stored;
    std::memcpy(&stored, element, 8);
    EXPECT_EQ(stored, c.bits);
    EXPECT_EQ(dRGB16::Load(element).Bits(), c.bits);
  }
  // The fill is a small negative double; tagged pixels, signed ones included,
  // are finite negative numbers, never a NaN.
  EXPECT_EQ(dRGB16().AsDouble(), -0.01416015625);
  // The extremes of the three colour words bound the tagged double: with the top word 0xBF8D its
  // magnitude runs from 0.01416 to just under 0.01465.
  for (uint16_t v : {uint16_t{0}, uint16_t{0xFFFF}}) {
    const double d = dRGB16::Make(v, v, v).AsDouble();
    EXPECT_TRUE(d < -0.0078 && d > -0.0157) << v;
  }
  // Up to 0xBFFD the exponent field reaches 0x3FF at most, far from the 0x7FF of NaN and infinity.
  for (uint32_t w3 = 0xBF8D; w3 <= 0xBFFD; ++w3) {
    const double d = dRGB16::Make(0xFFFF, 0xFFFF, 0xFFFF, static_cast<uint16_t>(w3)).AsDouble();
    EXPECT_TRUE(std::isfinite(d) && d < 0) << std::hex << w3;
  }
}

TEST(dRGB16, SignBitsGiveNegativeValues) {
  struct Case {
    int32_t r, g, b;
    // Word 3 is 0xBF8D plus 0x10 for a negative red, 0x20 for green and 0x40 for blue: red and
    // green negative give 0xBFBD.
    uint16_t word3;
  } cases[] = {
      {-5, 0, 0, 0xBF9D},    {0, -5, 0, 0xBFAD},     {0, 0, -5, 0xBFCD},       {-1, -1, -1, 0xBFFD},
      {65535, 0, 1, 0xBF8D}, {-65536, 3, 4, 0xBF9D}, {-32768, -1, 12, 0xBFBD},
  };
  for (const Case &c : cases) {
    const dRGB16 p = dRGB16::MakeSigned(c.r, c.g, c.b);
    EXPECT_EQ(p.w[3], c.word3);
    // A sign bit stands for -65536: the word 0xFFFB is 65531, less 65536 gives -5. So -65536
    // itself stores a zero word.
    EXPECT_EQ(p.Signed(0), c.r);
    EXPECT_EQ(p.Signed(1), c.g);
    EXPECT_EQ(p.Signed(2), c.b);
  }
  EXPECT_EQ(dRGB16::MakeSigned(-5, 0, 0).w[0], 0xFFFB);
}

TEST(dRGB16, AlphaIsDecidedByTheFirstElement) {
  Arry image;
  CreateRGB16Image(image, 3, 2);
  EXPECT_FALSE(ImageHasAlpha(image));
  // Alpha on a later pixel does not count.
  Arr2DIter it;
  it.Init(&image);
  it.Seek(2, 1);
  dRGB16::Make(1, 2, 3, 0x1234).Store(it.address);
  EXPECT_FALSE(ImageHasAlpha(image));
  // Only the plain tag itself means "no alpha", whatever word 3 holds.
  for (uint16_t w3 : {uint16_t{0}, uint16_t{0xFFFF}, uint16_t{0xBF9D}}) {
    // 0xBF9D is what a pixel with a negative red carries, so such a first pixel also counts as
    // alpha.
    it.Seek(0, 0);
    dRGB16::Make(1, 2, 3, w3).Store(it.address);
    EXPECT_TRUE(ImageHasAlpha(image)) << w3;
  }
  EXPECT_FALSE(ImageHasAlpha(Arry()));
}

TEST(dRGB16, NewImageIsFilledAndLaidOutXFirst) {
  Arry image;
  CreateRGB16Image(image, 5, 3);
  ASSERT_EQ(image.Rank(), 2);
  EXPECT_EQ(image.DimSize(0), 5u);
  EXPECT_EQ(image.DimSize(1), 3u);
  Arr2DIter it;
  it.Init(&image);
  EXPECT_EQ(it.cursor[0].count, 5u); // x steps first
  int n = 0;
  do {
    uint64_t bits;
    std::memcpy(&bits, it.address, 8);
    EXPECT_EQ(bits, dRGB16FillBits);
    ++n;
  } while (it.Next());
  EXPECT_EQ(n, 15);
}

TEST(dRGB16, ByteConversions) {
  struct Case {
    uint16_t v;
    // High8 cuts while DisplayByte rounds: 383 stays 1 but 385 becomes 2, and 65409, which would
    // round up to 256, is held at 255.
    uint8_t high, display;
  } cases[] = {{0, 0, 0},         {128, 0, 0},       {129, 0, 1},         {255, 0, 1},
               {383, 1, 1},       {385, 1, 2},       {65408, 255, 255},   {65409, 255, 255},
               {65535, 255, 255}, {32767, 127, 128}, {0x7F7F, 0x7F, 0x7F}};
  for (const Case &c : cases) {
    EXPECT_EQ(High8(c.v), c.high) << c.v;
    EXPECT_EQ(DisplayByte(c.v), c.display) << c.v;
  }
  EXPECT_EQ(Widen8(0xAB), 0xAB00);
}

TEST(HiResPixel, NarrowingComparesUnsigned) {
  struct Case {
    int32_t v;
    uint16_t to16;
    // Seen as unsigned, -1 is 4294967295 and INT32_MIN is 2147483648, so negative values clamp to
    // the maximum and not to 0.
    uint8_t to8;
  } cases[] = {{-1, 65535, 255}, {70000, 65535, 255}, {300, 300, 255},     {255, 255, 255},
               {0, 0, 0},        {65535, 65535, 255}, {65536, 65535, 255}, {INT32_MIN, 65535, 255},
               {17, 17, 17}};
  for (const Case &c : cases) {
    EXPECT_EQ(HiResTo16(c.v), c.to16) << c.v;
    EXPECT_EQ(HiResTo8(c.v), c.to8) << c.v;
  }
  HiResPixel p{1, 2, 3, 4};
  p[3] = 9;
  EXPECT_EQ(p.w, 9);
  EXPECT_EQ(p[1], 2);
}

TEST(BayerCode, ShiftNamesAndPictureParity) {
  struct Shift {
    // An odd left offset flips bit 0 and an odd top offset flips bit 1: code 2 shifted by (1, 1)
    // goes to 3, then 1. Codes outside 0 to 3 come back unchanged.
    int32_t code, left, top, result;
  } shifts[] = {{2, 1, 0, 3}, {2, 1, 1, 1},   {2, 0, 0, 2},   {2, 2, 4, 2},    {0, 0, 1, 2},
                {3, 1, 1, 0}, {-1, 1, 1, -1}, {-7, 1, 0, -7}, {255, 1, 1, 255}};
  for (const Shift &s : shifts)
    EXPECT_EQ(ShiftBayerPattern(s.code, s.left, s.top), s.result) << s.code;

  const char *names[] = {"GBRG", "BGGR", "RGGB", "GRBG"};
  for (int32_t c = 0; c < 4; ++c) {
    EXPECT_STREQ(BayerPatternName(c), names[c]);
    EXPECT_EQ(BayerCodeFromName(names[c]), c);
    // Even heights name the picture by code + 2 (mod 4), odd ones by the code.
    EXPECT_EQ(PictureBayerCode(c, 4000), (c + 2) % 4);
    // Turning 4001 rows upside down sends row 0 to row 4000, still even; with 4000 rows it lands
    // on 3999, which flips bit 1.
    EXPECT_EQ(PictureBayerCode(c, 4001), c);
  }
  EXPECT_EQ(BayerCodeFromName("rggb"), 2);
  EXPECT_EQ(BayerCodeFromName("RGBG"), -1);
  EXPECT_EQ(BayerPatternName(255), nullptr);
  EXPECT_EQ(PictureBayerCode(-1, 10), -1);

  // The red site: bit 0 its column, bit 1 set when it lies on even rows.
  struct Red {
    int32_t code, x, y;
  } reds[] = {{0, 0, 1}, {1, 1, 1}, {2, 0, 0}, {3, 1, 0}};
  for (const Red &r : reds) {
    EXPECT_EQ(BayerSiteColour(r.code, r.x, r.y), 0);
    EXPECT_EQ(BayerSiteColour(r.code, r.x ^ 1, r.y ^ 1), 2);
    EXPECT_EQ(BayerSiteColour(r.code, r.x ^ 1, r.y), 1);
    const BayerPhase p = BayerPhase::FromCode(r.code);
    EXPECT_EQ(p.x, r.code & 1);
    // y is bit 1 of the code and not the row of red: code 2 has y = 1 with red at (0, 0).
    EXPECT_EQ(p.y, r.code >> 1);
  }
  EXPECT_TRUE(BayerPhase::FromCode(-1).IsNone());
}

} // namespace
