/*
 * Checks the conversion of raw Bayer mosaics into colour images, with dark and flat correction,
 * colour balance and binning on the way. Small arrays are filled by formula so that expected
 * pixels can be worked out by hand. A source, a CorrIter and a request go into CalibrateArrays,
 * which returns nullptr on success or an error text on refusal, and single output pixels are then
 * read back. BinArrays, BalanceValue and the texts that describe a decoding are tested directly.
 * The last test recomputes superpixels from random data in the plainest way and compares each one.
 */
#include "image/calibrated/calibrated_image.h"

#include "base/array/arr_iter.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"
#include "image/calib/corr_iter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A mosaic held as 16-bit pixels with each photosite's value in word 0 (source kind 7).
Arry Mosaic(int w, int h, const std::function<uint16_t(int, int)> &value) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  // Words 1 and 2 are stored as 0, so green or blue found in a decoded pixel must come from the
  // decoder. The in-place test relies on this when it looks at word 1 inside and outside its crop.
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      dRGB16::Make(value(x, y), 0, 0).Store(it.Seek(x, y));
  return a;
}

// Nothing here checks the position, so x (dimension 0) and y (dimension 1) must lie inside the
// array.
dRGB16 PixelAt(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(&a);
  return dRGB16::Load(it.Seek(x, y));
}

// Mode word of a 16-bit mosaic whose array row 0, column 0 starts with the cell of code.
uint16_t MosaicMode(int code) { return static_cast<uint16_t>(0x11 | (code << 5)); }

// BayerSiteColour numbers the colours 0 red, 1 green and 2 blue, the same order as words 0 to 2 of
// a result pixel.
constexpr int kRGGB = 2; // red on even columns of even rows

// A factor n joins n x n photosites by their mean, and -n by their sum. A hot value of 0 filters
// nothing, 1 drops the brightest value of each colour, and a larger h drops one out of every h.
// Crop and balance factors keep their defaults; tests that need them set them on the returned
// request.
CalibrateRequest Request(int type, int factor, int hot, uint16_t mode) {
  CalibrateRequest r;
  r.type = type;
  r.factor = factor;
  r.hotPixels = hot;
  r.mode = mode;
  return r;
}

} // namespace

TEST(CalibratedImage, SuperpixelTakesEachColourOfTheCell) {
  // RGGB: (0,0) red 1000, (1,0) and (0,1) green 301 and 304, (1,1) blue 7000.
  const uint16_t cell[2][2] = {{1000, 301}, {304, 7000}}; // [x][y]
  // The second cell is one higher than the first, so its red is 1001 and a block read from the
  // wrong columns would show.
  const Arry src = Mosaic(4, 2, [&](int x, int y) {
    return static_cast<uint16_t>(cell[x & 1][y & 1] + (x >= 2 ? 1 : 0));
  });
  // The expected values depend on code 2 putting red at the origin, so this is settled before
  // anything is decoded.
  ASSERT_EQ(BayerSiteColour(kRGGB, 0, 0), 0);
  Arry out;
  CorrIter none;
  // The row decoder type with a factor of 2 gives one pixel per cell, so 4 x 2 sites become 2 x 1
  // pixels and no colour is interpolated.
  ASSERT_EQ(CalibrateArrays(src, out, none, Request(kDebayerRowDecoder, 2, 0, MosaicMode(kRGGB))),
            nullptr);
  ASSERT_EQ(out.DimSize(0), 2u);
  ASSERT_EQ(out.DimSize(1), 1u);
  const dRGB16 p = PixelAt(out, 0, 0);
  EXPECT_EQ(p.w[0], 1000);
  EXPECT_EQ(p.w[1], 302); // (301 + 304) div 2
  EXPECT_EQ(p.w[2], 7000);
  EXPECT_EQ(p.w[3], dRGB16PlainTag);
  EXPECT_EQ(PixelAt(out, 1, 0).w[0], 1001);
}

TEST(CalibratedImage, SuperpixelDropsTheBrightestValues) {
  // 4 x 4 block: every site's value differs; the brightest of each colour is an outlier.
  const Arry src = Mosaic(4, 4, [](int x, int y) {
    const int colour = BayerSiteColour(kRGGB, x, y);
    const int base = colour == 0 ? 1000 : colour == 1 ? 2000 : 3000;
    // The four sites with x and y both in 2..3 get 30000 on top: one red, one blue and two greens.
    // Dropping a single green therefore still leaves an outlier in the green mean, which separates
    // the second case from the third.
    return static_cast<uint16_t>(base + 10 * x + y + ((x == 3 || x == 2) && y >= 2 ? 30000 : 0));
  });
  struct Case {
    int hot;
    double red, green, blue;
  };
  // Red sites: x, y even; their values 1000 + 10x + y; (2, 2) carries the outlier.
  const double red4[] = {1000, 1020, 1002, 31022};
  const double green8[] = {2010, 2030, 2001, 2021, 2012, 32032, 2003, 32023};
  const double blue4[] = {3011, 3031, 3013, 33033};
  // The sum is divided as an integer, as the result pixel holds whole numbers. All eight greens
  // add up to 76132, which gives 9516 and not 9516.5; without the two largest it is 12077 / 6 =
  // 2012.
  const auto mean = [](const double *v, int n, int skipLargest) {
    std::vector<double> s(v, v + n);
    std::sort(s.begin(), s.end());
    double sum = 0;
    for (int i = 0; i < n - skipLargest; ++i)
      sum += s[i];
    return static_cast<double>(static_cast<int64_t>(sum) / (n - skipLargest));
  };
  const Case cases[] = {
      {0, mean(red4, 4, 0), mean(green8, 8, 0), mean(blue4, 4, 0)},
      {1, mean(red4, 4, 1), mean(green8, 8, 1), mean(blue4, 4, 1)},
      // One out of every 4: red and blue lose 1 of 4, green 2 of 8.
      {4, mean(red4, 4, 1), mean(green8, 8, 2), mean(blue4, 4, 1)},
  };
  for (const Case &c : cases) {
    Arry out;
    CorrIter none;
    ASSERT_EQ(CalibrateArrays(src, out, none, Request(-1, 4, c.hot, MosaicMode(kRGGB))), nullptr);
    const dRGB16 p = PixelAt(out, 0, 0);
    EXPECT_EQ(p.w[0], c.red) << "h " << c.hot;
    EXPECT_EQ(p.w[1], c.green) << "h " << c.hot;
    EXPECT_EQ(p.w[2], c.blue) << "h " << c.hot;
  }
}

TEST(CalibratedImage, SuperpixelSumBalanceAndSaturation) {
  const Arry src = Mosaic(2, 2, [](int x, int y) {
    const int colour = BayerSiteColour(kRGGB, x, y);
    return static_cast<uint16_t>(colour == 0 ? 10000 : colour == 1 ? 40000 : 30000);
  });
  CorrIter none;
  Arry out;
  // Sum of the block (x n^2 of the mean): green 160000 saturates.
  ASSERT_EQ(CalibrateArrays(src, out, none, Request(-1, -2, 0, MosaicMode(kRGGB))), nullptr);
  dRGB16 p = PixelAt(out, 0, 0);
  EXPECT_EQ(p.w[0], 40000);
  EXPECT_EQ(p.w[1], 65535);
  EXPECT_EQ(p.w[2], 65535); // 120000
  // The balance scales red and green, never blue.
  CalibrateRequest r = Request(-1, 2, 0, MosaicMode(kRGGB) | kModeBalance);
  r.redFactor = 1.5;
  r.greenFactor = 0.5;
  ASSERT_EQ(CalibrateArrays(src, out, none, r), nullptr);
  p = PixelAt(out, 0, 0);
  EXPECT_EQ(p.w[0], 15000);
  EXPECT_EQ(p.w[1], 20000);
  EXPECT_EQ(p.w[2], 30000);
}

// The correction must happen per photosite, before the colours of a cell are joined, because each
// site has its own dark value. Only the greens keep a positive rest, 1000 - 100 = 900.
TEST(CalibratedImage, SuperpixelCorrectsEachPhotosite) {
  const Arry src = Mosaic(2, 2, [](int, int) { return uint16_t{1000}; });
  // Dark: 65535 at the red site (a site without data), 1500 at the blue, 100 at the greens.
  const Arry dark = Mosaic(2, 2, [](int x, int y) {
    const int colour = BayerSiteColour(kRGGB, x, y);
    return static_cast<uint16_t>(colour == 0 ? 65535 : colour == 1 ? 100 : 1500);
  });
  struct Case {
    bool keep;
    uint16_t red, green, blue;
  };
  const Case cases[] = {
      {false, 0, 900, 0}, // clamped: a dark above the value gives 0
      {true, 0, 900, 0},  // kept: 65535 marks no data; -500 becomes 0 in the result
  };
  for (const Case &c : cases) {
    CorrIter corr;
    ASSERT_TRUE(corr.SetDark(&dark, nullptr));
    corr.SetMode(CorrDark);
    corr.keepSign = c.keep;
    Arry out;
    ASSERT_EQ(CalibrateArrays(src, out, corr, Request(-1, 2, 0, MosaicMode(kRGGB))), nullptr);
    const dRGB16 p = PixelAt(out, 0, 0);
    EXPECT_EQ(p.w[0], c.red) << c.keep;
    EXPECT_EQ(p.w[1], c.green) << c.keep;
    EXPECT_EQ(p.w[2], c.blue) << c.keep;
  }
  // With both masters the flat factor of word 3 multiplies the dark-free value about the pivot.
  std::vector<float> table(kFlatTableSize, 1.0f);
  // Entry 500 is the only one that differs from 1, and the flat below carries 500 in word 3 alone.
  // A doubled result therefore proves that the index came from word 3.
  table[500] = 2.0f;
  Arry flat;
  CreateRGB16Image(flat, 2, 2);
  Arr2DIter it;
  it.Init(&flat);
  do
    dRGB16::Make(0, 0, 0, 500).Store(it.address);
  while (it.Next());
  const Arry smallDark = Mosaic(2, 2, [](int, int) { return uint16_t{100}; });
  CorrIter corr;
  ASSERT_TRUE(corr.SetDark(&smallDark, nullptr));
  ASSERT_TRUE(corr.SetFlat(&flat, nullptr));
  corr.SetFlatTable(table.data());
  // The flat factor scales only what lies above this pivot: 1000 - 100 - 50 = 850, doubled to
  // 1700, plus 50 gives 1750. Scaling about zero would give 1800 instead.
  corr.meanPedestal = 50;
  corr.SetMode(CorrDarkFlat);
  Arry out;
  ASSERT_EQ(CalibrateArrays(src, out, corr, Request(-1, 2, 0, MosaicMode(kRGGB))), nullptr);
  EXPECT_EQ(PixelAt(out, 0, 0).w[0], (1000 - 100 - 50) * 2 + 50);
}

// Output pixel (1, 1) covers columns and rows 2 to 3, which the 2 x 2 dark does not have. The call
// still succeeds and the value stays at 1000, while 600 would mean that a dark value had been
// subtracted.
TEST(CalibratedImage, MasterSmallerThanTheImageIsNotRead) {
  const Arry src = Mosaic(4, 4, [](int, int) { return uint16_t{1000}; });
  const Arry dark = Mosaic(2, 2, [](int, int) { return uint16_t{400}; });
  CorrIter corr;
  ASSERT_TRUE(corr.SetDark(&dark, nullptr));
  corr.SetMode(CorrDark);
  Arry out;
  ASSERT_EQ(CalibrateArrays(src, out, corr, Request(-1, 2, 0, MosaicMode(kRGGB))), nullptr);
  EXPECT_EQ(PixelAt(out, 1, 1).w[0], 1000);
}

TEST(CalibratedImage, KernelsDecodeAUniformMosaicToGrey) {
  const Arry src = Mosaic(24, 20, [](int, int) { return uint16_t{12345}; });
  // The crop takes columns 3 to 14 and rows 5 to 15. Both origins are odd, so the cell at the
  // crop's corner differs from the one at the image's corner, and the output is 12 x 11.
  const ArryRange crop[2] = {{3, 12, 1}, {5, 11, 1}};
  for (int type : {kDebayerLinear + 4, int(kDebayerVNG), int(kDebayerPPG), int(kDebayerAHD)}) {
    CalibrateRequest r = Request(type, 1, 0, MosaicMode(kRGGB));
    r.crop = crop;
    Arry out;
    CorrIter none;
    ASSERT_EQ(CalibrateArrays(src, out, none, r), nullptr) << type;
    ASSERT_EQ(out.DimSize(0), 12u);
    ASSERT_EQ(out.DimSize(1), 11u);
    // The first and last columns and rows are probed along with an inner point, since a kernel
    // lacks some of its neighbours at the borders. Whatever its weights, a flat input has to come
    // out flat there too.
    for (int x : {0, 5, 11})
      for (int y : {0, 4, 10}) {
        const dRGB16 p = PixelAt(out, x, y);
        EXPECT_EQ(p.w[0], 12345) << type << " " << x << "," << y;
        EXPECT_EQ(p.w[1], 12345) << type;
        EXPECT_EQ(p.w[2], 12345) << type;
      }
  }
}

TEST(CalibratedImage, KernelResultGetsTheBalanceAndBinning) {
  const Arry src = Mosaic(12, 12, [](int, int) { return uint16_t{20000}; });
  // The factor of 2 bins the interpolated 12 x 12 image down to 6 x 6. Red has a balance factor of
  // 1.0 and still ends at 19998, because the fixed-point factor is 16383 and the shift divides by
  // 16384; blue is not balanced and stays at 20000.
  CalibrateRequest r = Request(kDebayerAHD, 2, 0, MosaicMode(kRGGB) | kModeBalance);
  r.redFactor = 1.0;
  r.greenFactor = 2.0;
  Arry out;
  CorrIter none;
  ASSERT_EQ(CalibrateArrays(src, out, none, r), nullptr);
  ASSERT_EQ(out.DimSize(0), 6u);
  const dRGB16 p = PixelAt(out, 2, 3);
  EXPECT_EQ(p.w[0], 19998); // (20000 x 16383) >> 14
  EXPECT_EQ(p.w[1], 39997);
  EXPECT_EQ(p.w[2], 20000);
}

TEST(CalibratedImage, TooSmallAreasAreRefused) {
  // One column cannot hold a 2 x 2 cell, however many rows there are. The other source has plenty
  // of columns but only 9 rows, which VNG accepts and AHD does not.
  const Arry src = Mosaic(1, 40, [](int, int) { return uint16_t{1}; });
  const Arry wide = Mosaic(40, 9, [](int, int) { return uint16_t{1}; });
  const ArryRange crop[2] = {{0, 5, 1}, {0, 40, 1}};
  CorrIter none;
  Arry out;
  EXPECT_STREQ(CalibrateArrays(src, out, none, Request(-1, 2, 0, MosaicMode(0))), kNotDecodable);
  EXPECT_STREQ(CalibrateArrays(wide, out, none, Request(kDebayerAHD, 1, 0, MosaicMode(0))),
               kNotDecodable); // AHD needs 10 rows
  EXPECT_EQ(CalibrateArrays(wide, out, none, Request(kDebayerVNG, 1, 0, MosaicMode(0))), nullptr);
  CalibrateRequest r = Request(kDebayerPPG, 1, 0, MosaicMode(0));
  // The crop asks for 5 columns of an image that has only one, so a width that looks sufficient in
  // the request must not get the area accepted.
  r.crop = crop;
  EXPECT_STREQ(CalibrateArrays(src, out, none, r), kNotDecodable);
}

TEST(CalibratedImage, RowDecoderPathInPlaceAndPlainColour) {
  // A uniform mosaic decodes to grey through the row decoder, in place within the crop only.
  Arry image = Mosaic(8, 6, [](int, int) { return uint16_t{5000}; });
  const ArryRange crop[2] = {{2, 4, 1}, {1, 4, 1}};
  CalibrateRequest r = Request(kDebayerLinear, 1, 0, MosaicMode(kRGGB));
  r.crop = crop;
  CorrIter none;
  // Source and output are the same array here. Pixel (3, 2) lies inside the crop of columns 2 to 5
  // and rows 1 to 4, and its word 1 changes from the stored 0 to 5000.
  ASSERT_EQ(CalibrateArrays(image, image, none, r), nullptr);
  EXPECT_EQ(PixelAt(image, 3, 2).w[1], 5000);
  EXPECT_EQ(PixelAt(image, 0, 0).w[1], 0); // outside the crop: untouched
  // Colour data is corrected channel by channel and keeps its colours.
  Arry rgb;
  CreateRGB16Image(rgb, 3, 3);
  Arr2DIter it;
  it.Init(&rgb);
  do
    dRGB16::Make(1000, 2000, 3000).Store(it.address);
  while (it.Next());
  Arry dark;
  CreateRGB16Image(dark, 3, 3);
  it.Init(&dark);
  do
    dRGB16::Make(100, 2500, 300).Store(it.address);
  while (it.Next());
  CorrIter corr;
  ASSERT_TRUE(corr.SetDark(&dark, nullptr));
  corr.SetMode(CorrDark);
  Arry out;
  // Mode 1 lacks the 0x10 bit that MosaicMode sets, so the pixels are taken as finished colours.
  // Each channel has its own dark: 1000 - 100 = 900, 2000 - 2500 is clamped to 0, and 3000 - 300 =
  // 2700.
  ASSERT_EQ(CalibrateArrays(rgb, out, corr, Request(kDebayerLinear, 1, 0, 1)), nullptr);
  const dRGB16 p = PixelAt(out, 1, 1);
  EXPECT_EQ(p.w[0], 900);
  EXPECT_EQ(p.w[1], 0);
  EXPECT_EQ(p.w[2], 2700);
}

// The factor is a whole number scaled by 16383, and the product is shifted right by 14. For 1.5 it
// is cut from 24574.5 to 24574, so 40000 x 24574 >> 14 gives 59995 rather than 60000. Results
// above 65535 are clamped.
TEST(CalibratedImage, BalanceValue) {
  const int32_t one = static_cast<int32_t>(1.0 * 16383);
  EXPECT_EQ(BalanceValue(1000, one), 999); // factor 1 lowers by one
  EXPECT_EQ(BalanceValue(0, one), 0);
  EXPECT_EQ(BalanceValue(65535, static_cast<int32_t>(2.0 * 16383)), 65535);
  EXPECT_EQ(BalanceValue(40000, static_cast<int32_t>(1.5 * 16383)), 59995);
}

TEST(CalibratedImage, BinningDropsPartialBlocks) {
  Arry src;
  CreateRGB16Image(src, 5, 5);
  Arr2DIter it;
  it.Init(&src);
  // Red differs at each position and shows which pixels went into a block, green is high enough to
  // saturate once scaled up, and word 3 holds a weight of 4.
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 5; ++y)
      dRGB16::Make(static_cast<uint16_t>(100 * x + y), 60000, 7, 4).Store(it.Seek(x, y));
  struct Case {
    int n;
    double scale;
    bool weights;
    uint32_t side;
    uint16_t red, green, word3;
  };
  // The block at the origin has the red sum 0 + 1 + 100 + 101 = 202. The scale is applied before
  // the division, so a scale of 3 gives 606 / 4 = 151, not 3 x 50 = 150. With n = 2 the fifth
  // column and row are left out; n = 8 exceeds the image and shrinks to 5, giving 5050 / 25 = 202.
  const Case cases[] = {
      {2, 1.0, false, 2, (0 + 1 + 100 + 101) / 4, 60000, dRGB16PlainTag},
      {2, 4.0, true, 2, 0 + 1 + 100 + 101, 65535, 16}, // sum: green saturates, weights summed
      {2, 4.0, false, 2, 0 + 1 + 100 + 101, 65535, dRGB16PlainTag}, // the sum without weights
      {2, 3.0, false, 2, (0 + 1 + 100 + 101) * 3 / 4, 65535, dRGB16PlainTag}, // no power of two
      {8, 1.0, false, 1, (5 * (0 + 100 + 200 + 300 + 400) + 5 * 10) / 25, 60000, dRGB16PlainTag},
  };
  for (const Case &c : cases) {
    Arry out;
    CorrIter none;
    BinRequest b;
    b.n = c.n;
    b.scale = c.scale;
    b.sumWeights = c.weights;
    BinArrays(src, out, none, b);
    ASSERT_EQ(out.DimSize(0), c.side) << c.n;
    ASSERT_EQ(out.DimSize(1), c.side) << c.n;
    const dRGB16 p = PixelAt(out, 0, 0);
    EXPECT_EQ(p.w[0], c.red) << c.n;
    EXPECT_EQ(p.w[1], c.green) << c.n;
    EXPECT_EQ(p.w[3], c.word3) << c.n;
  }
}

TEST(CalibratedImage, BinningReadsEverySourceKind) {
  // Kind 0: colour numbers 0xBBGGRR; kind 2: grey doubles x 256.
  Arry numbers(ArrDouble, 2, std::array<uint32_t, 2>{2, 2}.data());
  Arr2DIter it;
  it.Init(&numbers);
  do {
    // The lowest byte is red. Each byte is widened by a factor of 256, so 1, 2 and 3 become 0x100,
    // 0x200 and 0x300.
    const double v = 0x030201;
    std::memcpy(it.address, &v, 8);
  } while (it.Next());
  Arry out;
  CorrIter none;
  BinRequest b;
  b.mode = 0;
  BinArrays(numbers, out, none, b);
  dRGB16 p = PixelAt(out, 0, 0);
  EXPECT_EQ(p.w[0], 0x100);
  EXPECT_EQ(p.w[1], 0x200);
  EXPECT_EQ(p.w[2], 0x300);
  // The same array is refilled and now read as grey: 10.5 x 256 = 2688, so the fraction survives,
  // and the value is repeated in the colour words.
  b.mode = 0x10; // a grey mosaic of doubles
  it.Init(&numbers);
  do {
    const double v = 10.5;
    std::memcpy(it.address, &v, 8);
  } while (it.Next());
  BinArrays(numbers, out, none, b);
  p = PixelAt(out, 0, 0);
  EXPECT_EQ(p.w[0], 2688);
  EXPECT_EQ(p.w[2], 2688);
}

// The name reads from the top of the picture, whereas the code describes array row 0 at the
// bottom. The parity of the second argument therefore decides which row of the cell comes first:
// for code 0 an even count starts with RG, an odd one with GB.
TEST(CalibratedImage, PatternNamesAndDescriptions) {
  EXPECT_STREQ(DebayerPatternName(MosaicMode(0), 1000), "RG/GB");
  EXPECT_STREQ(DebayerPatternName(MosaicMode(0), 999), "GB/RG");
  EXPECT_STREQ(DebayerPatternName(MosaicMode(3), 10), "BG/GR");
  struct Case {
    int type, factor, hot;
    uint16_t mode;
    double red, green;
    const char *text;
  };
  // The filter is mentioned only for superpixels, so type 2 with hot 5 stays silent about it.
  // Balance factors of 1 add no line even when the mode bit is set, and type 0 gives an empty text
  // whatever the other arguments are.
  const Case cases[] = {
      {5, 1, 0, MosaicMode(0), 1, 1, "AHD-Debayer, Matrix RG/GB"},
      {3, 2, 0, MosaicMode(2), 1, 1, "VNG-Debayer /2, Matrix GB/RG"},
      {-1, 2, 1, MosaicMode(1), 1, 1, "[2x2]-Debayer, Max-Filter 1, Matrix GR/BG"},
      {-1, 4, 3, MosaicMode(0), 1, 1, "[4x4]-Debayer, Max-Filter 1 aus 3, Matrix RG/GB"},
      {2, 1, 5, MosaicMode(0), 1, 1, "Debayer, Matrix RG/GB"},
      {4, 1, 0, uint16_t(MosaicMode(0) | kModeBalance), 1.25, 0.8,
       "PPG-Debayer, Matrix RG/GB\r\n Bayerbalance: Rot 1.25, Grün 0.8vs"},
      {4, 1, 0, uint16_t(MosaicMode(0) | kModeBalance), 1, 1, "PPG-Debayer, Matrix RG/GB"},
      {0, 4, 3, MosaicMode(0), 1, 1, ""},
  };
  for (const Case &c : cases) {
    std::string text;
    DescribeDebayer(text, c.type, c.factor, c.hot, c.mode, 100, c.red, c.green);
    EXPECT_EQ(text, c.text);
  }
}

TEST(CalibratedImage, SuperpixelsAgreeWithAPlainReference) {
  // Random photosites; odd block sizes and an odd crop origin move the cell phase per block.
  std::mt19937 rng(11);
  const Arry src = Mosaic(23, 19, [&](int, int) { return static_cast<uint16_t>(rng() & 0xFFFF); });
  Arr2DIter it;
  it.Init(&src);
  const int code = 1;
  for (int n : {2, 3, 4})
    for (int hot : {0, 1, 2, 3})
      for (int left : {0, 3}) {
        const ArryRange crop[2] = {{left, 23 - left, 1}, {1, 18, 1}};
        CalibrateRequest r = Request(-1, n, hot, MosaicMode(code));
        r.crop = crop;
        Arry out;
        CorrIter none;
        ASSERT_EQ(CalibrateArrays(src, out, none, r), nullptr);
        ASSERT_EQ(out.DimSize(0), uint32_t((23 - left) / n));
        ASSERT_EQ(out.DimSize(1), uint32_t(18 / n));
        // The code is moved to the crop's corner, which allows BayerSiteColour to take crop
        // coordinates below while Seek still needs the offsets left and 1.
        const int shifted = ShiftBayerPattern(code, left, 1);
        for (int X = 0; X < int(out.DimSize(0)); ++X)
          for (int Y = 0; Y < int(out.DimSize(1)); ++Y) {
            std::vector<int64_t> values[3];
            for (int i = 0; i < n; ++i)
              for (int j = 0; j < n; ++j) {
                const int x = n * X + j, y = n * Y + i;
                values[BayerSiteColour(shifted, x, y)].push_back(
                    dRGB16Word(it.Seek(left + x, 1 + y), 0));
              }
            const dRGB16 p = PixelAt(out, X, Y);
            for (int c = 0; c < 3; ++c) {
              std::vector<int64_t> &v = values[c];
              std::sort(v.rbegin(), v.rend());
              const int cap =
                  c == 1 ? MaxFilterCapacityBayerGreen(n, hot) : MaxFilterCapacityBayerRB(n, hot);
              // At least one value must remain, or the mean below would divide by zero. A 3 x 3
              // block can hold a single blue or red site: hot 1 then drops nothing, and for a
              // larger hot 1 / hot is 0. The capacity limits how many values may be dropped from
              // larger blocks.
              const size_t drop = hot == 0   ? 0
                                  : hot == 1 ? (v.size() > 1 ? 1 : 0)
                                             : std::min<size_t>(cap, v.size() / hot);
              int64_t sum = 0;
              for (size_t k = drop; k < v.size(); ++k)
                sum += v[k];
              ASSERT_EQ(p.w[c], sum / int64_t(v.size() - drop))
                  << "n " << n << " h " << hot << " left " << left << " at " << X << "," << Y
                  << " channel " << c;
            }
          }
      }
}
