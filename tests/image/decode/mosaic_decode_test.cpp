#include "base/array/arry.h"
#include "image/decode/load_context.h"
#include "image/decode/mosaic_decode.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/dib.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/image_iters.h"
#include "image/pixels/raw_frame.h"
#include "image/calib/bad_pixel_list.h"
#include "image/calib/temperature_scaling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using ColourFn = std::function<int(int c, int x, int y)>; // stored row y

std::vector<uint16_t> Samples(int w, int h, int code, const ColourFn &f) {
  std::vector<uint16_t> s(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s[size_t(y) * w + x] = static_cast<uint16_t>(f(BayerSiteColour(code, x, y), x, y));
  return s;
}

dRGB16 Pixel(ImageFileIter &it, int x, int y) {
  Arr2DIter a;
  a.Init(it.array);
  return dRGB16::Load(a.Seek(x, y));
}

struct Decoder {
  ImageFileIter it{nullptr, nullptr};
  explicit Decoder(int code, uint16_t choice) {
    it.bayerCode = code;
    it.decoding.decodingChoice = choice;
  }
};

const int kLevel[3] = {4000, 21000, 9000};
int Constant(int c, int, int) { return kLevel[c]; }
int Gradient(int c, int x, int y) { return 1000 * (c + 1) + 37 * x + 53 * y; }

TEST(MosaicDecode, ConstantColourThroughEveryMode) {
  // Choices: 1 2x2 superpixel, 2..5 interpolations, 6 3x3, 7 4x4.
  for (uint16_t choice : {1, 2, 3, 4, 5, 6, 7})
    for (int code = 0; code < 4; ++code)
      for (bool topDown : {false, true}) {
        Decoder d(code, choice);
        const int w = 36, h = 30;
        auto s = Samples(w, h, code, Constant);
        ASSERT_TRUE(DecodeSampleBuffer(&d.it, s.data(), w, h, topDown, topDown, code, 0, true));
        const int n = choice == 1 ? 2 : choice >= 6 ? choice - 3 : 1;
        ASSERT_EQ(d.it.array->DimSize(0), uint32_t(w / n));
        ASSERT_EQ(d.it.array->DimSize(1), uint32_t(h / n));
        for (int y = 0; y < h / n; ++y)
          for (int x = 0; x < w / n; ++x) {
            const dRGB16 p = Pixel(d.it, x, y);
            for (int c = 0; c < 3; ++c)
              ASSERT_EQ(p.w[c], kLevel[c])
                  << choice << " " << code << " " << topDown << " " << x << "," << y;
          }
        EXPECT_EQ(d.it.mosaicCode & 0x100, 0x100);
      }
}

TEST(MosaicDecode, GradientThroughEveryMode) {
  const int w = 40, h = 36, code = 2;
  auto s = Samples(w, h, code, Gradient);
  // Interpolations: exact away from the border.
  for (uint16_t choice : {2, 3, 4, 5}) {
    Decoder d(code, choice);
    ASSERT_TRUE(DecodeSampleBuffer(&d.it, s.data(), w, h, false, false, code, 0, true));
    for (int y = 6; y < h - 6; ++y)
      for (int x = 6; x < w - 6; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(Pixel(d.it, x, y).w[c], Gradient(c, x, y)) << choice << " " << x << "," << y;
  }
  // Binning: each channel is the integer mean of its photosites in the cell.
  for (int n : {2, 3, 4}) {
    Decoder d(code, static_cast<uint16_t>(n == 2 ? 1 : n + 3));
    ASSERT_TRUE(DecodeSampleBuffer(&d.it, s.data(), w, h, false, false, code, 0, true));
    for (int ty = 0; ty < h / n; ++ty)
      for (int tx = 0; tx < w / n; ++tx) {
        int sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
        for (int y = ty * n; y < ty * n + n; ++y)
          for (int x = tx * n; x < tx * n + n; ++x) {
            const int c = BayerSiteColour(code, x, y);
            sum[c] += s[size_t(y) * w + x];
            ++count[c];
          }
        for (int c = 0; c < 3; ++c) {
          const int expected = n == 2 && c == 1 ? sum[1] / 2 : sum[c] / count[c];
          ASSERT_EQ(Pixel(d.it, tx, ty).w[c], expected) << n << " " << tx << "," << ty;
        }
      }
  }
  // Grey mosaic: every sample as it is.
  Decoder g(code, 0);
  ASSERT_TRUE(DecodeSampleBuffer(&g.it, s.data(), w, h, false, false, code, 0, true));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(Pixel(g.it, x, y).w[1], s[size_t(y) * w + x]);
}

TEST(MosaicDecode, FramesOfSeveralBandsKeepEveryPixel) {
  // Frames that cross several bands of the memory-order walk and end in a part-filled one, read
  // in both row orders, whole and cropped, into arrays and bitmaps: every pixel is the sample
  // that the walked row and column name (grey copy, levels of the Bayer colours) or the mean of
  // its bin.
  const int w = 75, h = 301;
  const auto s = Samples(w, h, 2, [](int, int x, int y) { return (x * 131 + y * 977) & 0xFFFF; });
  struct Case {
    const char *what;
    int code;
    uint16_t choice;
    bool array16;
  };
  const Case cases[] = {{"plain copy", -1, 0, true},
                        {"grey mosaic", 2, 0, true},
                        {"grey mosaic into a bitmap", 1, 0, false},
                        {"2x2 superpixel", 2, 1, true},
                        {"3x3 superpixel into a bitmap", 3, 6, false}};
  for (const Case &c : cases)
    for (bool topDown : {false, true})
      for (bool cropped : {false, true}) {
        const std::string what =
            std::string(c.what) + (topDown ? " top-down" : "") + (cropped ? " cropped" : "");
        Decoder d(c.code, c.choice);
        d.it.width = w;
        d.it.decoding.levelGain = 1.5; // levels differ from the samples
        int left = 0, right = w, first = 0, end = h;
        if (cropped) {
          d.it.crop.SetFull(w, h, topDown);
          d.it.crop.firstColumn = left = 3;
          d.it.crop.endColumn = right = w - 5;
          d.it.crop.firstRow = first = 2;
          d.it.crop.endRow = end = h - 7;
        }
        ASSERT_TRUE(
            DecodeSampleBuffer(&d.it, s.data(), w, h, topDown, topDown, c.code, 0, c.array16))
            << what;
        const int n = c.choice == 1 ? 2 : c.choice == 6 ? 3 : 1;
        const int ow = (right - left) / n, oh = (end - first) / n;
        Arr2DIter out;
        Dib *slot = nullptr;
        if (c.array16 || c.code == -1) {
          ASSERT_EQ(d.it.source, SrcOwnedArray) << what;
          out.Init(d.it.array);
        } else {
          ASSERT_EQ(d.it.source, SrcDib) << what;
          AttachDib(out, slot, d.it.dib.get());
        }
        ASSERT_EQ(out.cursor[0].count, uint32_t(ow)) << what;
        ASSERT_EQ(out.cursor[1].count, uint32_t(oh)) << what;
        // Stored row of walked row k.
        auto stored = [&](int k) { return topDown ? end - 1 - k : first + k; };
        for (int y = 0; y < oh; ++y)
          for (int x = 0; x < ow; ++x) {
            uint16_t want[3];
            if (n == 1) {
              const int r = stored(y), col = left + x;
              const uint16_t v = s[size_t(r) * w + col];
              for (int k = 0; k < 3; ++k)
                want[k] = c.code < 0 ? v : d.it.MapRawLevel(v, BayerSiteColour(c.code, col, r));
            } else {
              // 2 x 2: each site levelled, the greens averaged; larger bins: the mean levelled.
              int32_t sum[3] = {0, 0, 0}, count[3] = {0, 0, 0}, levelled[3] = {0, 0, 0};
              for (int i = 0; i < n; ++i)
                for (int col = left + x * n; col < left + x * n + n; ++col) {
                  const int r = stored(y * n + i), k = BayerSiteColour(c.code, col, r);
                  const uint16_t v = s[size_t(r) * w + col];
                  sum[k] += v;
                  ++count[k];
                  levelled[k] += int32_t((v - d.it.offset[k]) * d.it.gain[k]);
                }
              for (int k = 0; k < 3; ++k) {
                const float level = n == 2 ? float(levelled[k] / count[k])
                                           : (sum[k] / count[k] - d.it.offset[k]) * d.it.gain[k];
                want[k] = !(level > 0) ? 0 : level >= 65535 ? 65535 : uint16_t(level);
              }
            }
            const char *p = out.Seek(x, y);
            if (c.array16 || c.code == -1) {
              const dRGB16 got = dRGB16::Load(p);
              for (int k = 0; k < 3; ++k)
                ASSERT_EQ(got.w[k], want[k]) << what << " at " << x << "," << y << " word " << k;
            } else {
              const auto *b = reinterpret_cast<const uint8_t *>(p);
              for (int k = 0; k < 3; ++k)
                ASSERT_EQ(b[2 - k], want[k] >> 8) << what << " at " << x << "," << y;
            }
          }
      }
}

TEST(MosaicDecode, RowMajorTargetHoldsTheSamePixels) {
  // A loader that asks for rows laid out contiguously gets them (the plain copy and the levelled
  // grey mosaic, over several bands, both row orders, cropped to an odd start and a width that is
  // no multiple of the vector), with every pixel as the column layout has it; a decoding that
  // interpolates keeps columns. Where grey planes are allowed the same loader gets a grey plane
  // whose dRGB16 form holds the same bytes.
  const int w = 75, h = 301;
  const auto s = Samples(w, h, 0, [](int, int x, int y) { return (x * 313 + y * 71) & 0x3FFF; });
  struct Case {
    const char *what;
    int code;
    uint16_t choice;
    bool rows; // the layout asked for applies
  };
  const Case cases[] = {{"plain copy", -1, 0, true},
                        {"levelled grey mosaic", 2, 0, true},
                        {"interpolated", 2, 2, false}};
  for (const Case &c : cases)
    for (bool topDown : {false, true}) {
      const std::string what = std::string(c.what) + (topDown ? " top-down" : "");
      Arr2DIter got[3];
      Decoder d[3] = {Decoder(c.code, c.choice), Decoder(c.code, c.choice),
                      Decoder(c.code, c.choice)};
      for (int rows = 0; rows < 3; ++rows) {
        ImageFileIter &it = d[rows].it;
        it.width = w;
        it.rowMajorPixels = rows > 0 ? 1 : 0;
        ImageFileIter::UseGreyPlanes(rows == 2);
        it.crop.SetFull(w, h, topDown);
        it.crop.firstColumn = 3;
        it.crop.endColumn = w - 5;
        it.crop.firstRow = 1;
        it.crop.endRow = h - 4;
        // Levels that differ from the samples, some limited at 0 and at 65535.
        it.decoding.levelGain = 4.5;
        it.decoding.zeroOffset = 700;
        const bool ok = DecodeSampleBuffer(&it, s.data(), w, h, topDown, topDown, c.code, 0, true);
        ImageFileIter::UseGreyPlanes(true);
        ASSERT_TRUE(ok) << what;
        int32_t pw = 0, ph = 0;
        EXPECT_EQ(it.GreyPlane(pw, ph) != nullptr, rows == 2 && c.rows) << what;
        got[rows].Init(it.GetArray());
      }
      for (int rows = 1; rows < 3; ++rows) {
        EXPECT_EQ(got[rows].cursor[0].step, c.rows ? 8 : got[0].cursor[0].step) << what;
        ASSERT_EQ(got[rows].cursor[0].count, got[0].cursor[0].count) << what;
        ASSERT_EQ(got[rows].cursor[1].count, got[0].cursor[1].count) << what;
      }
      EXPECT_EQ(got[0].cursor[1].step, 8) << what;
      for (int rows = 1; rows < 3; ++rows)
        for (int y = 0; y < int(got[0].cursor[1].count); ++y)
          for (int x = 0; x < int(got[0].cursor[0].count); ++x)
            ASSERT_EQ(std::memcmp(got[0].Seek(x, y), got[rows].Seek(x, y), 8), 0)
                << what << (rows == 2 ? ", grey plane" : "") << " at " << x << "," << y;
    }
}

TEST(MosaicDecode, GreyMosaicLevelsEachPhotositeByItsColour) {
  // Gains of their own for red, green on red rows, blue and green on blue rows, over a cropped
  // frame of several bands walked either way: each pixel is its photosite's sample at that
  // photosite's level.
  const int w = 41, h = 277;
  auto s = Samples(w, h, 0, [](int, int x, int y) { return (x * 313 + y * 71) & 0x3FFF; });
  for (int code = 0; code < 4; ++code)
    for (bool topDown : {false, true}) {
      ImageFileIter it(nullptr, nullptr);
      const float gains[4] = {1.0f, 2.5f, 3.0f, 4.25f};
      for (int c = 0; c < 4; ++c) {
        it.gain[c] = gains[c];
        it.offset[c] = 100.0f * c;
      }
      CompactRawIter cursor;
      cursor.Attach(s.data(), w, h, w, code, topDown);
      cursor.firstColumn = 3;
      cursor.endColumn = w - 2;
      cursor.firstRow = 5;
      cursor.endRow = h - 1;
      ASSERT_TRUE(DecodeMosaicMono(&it, cursor, true));
      for (int k = 0; k < cursor.Height(); ++k)
        for (int i = 0; i < cursor.Width(); ++i) {
          const int r = topDown ? cursor.endRow - 1 - k : cursor.firstRow + k;
          const int x = cursor.firstColumn + i;
          int colour = BayerSiteColour(code, x, r);
          if (colour == 1 && BayerSiteColour(code, x ^ 1, r) == 2)
            colour = 3; // green on a blue row
          const uint16_t want = it.MapRawLevel(s[size_t(r) * w + x], colour);
          ASSERT_EQ(Pixel(it, i, k).w[1], want) << code << " " << topDown << " " << i << "," << k;
        }
    }
}

TEST(MosaicDecode, SuperpixelSizeDropsPartialCells) {
  Decoder d(2, 1);
  auto s = Samples(101, 75, 2, Constant);
  ASSERT_TRUE(DecodeSampleBuffer(&d.it, s.data(), 101, 75, false, false, 2, 0, true));
  EXPECT_EQ(d.it.array->DimSize(0), 50u);
  EXPECT_EQ(d.it.array->DimSize(1), 37u);
}

TEST(MosaicDecode, MaxFilterDropsBrightestGreen) {
  Decoder d(2, 128 + 1);
  // RGGB cell: R 100, greens 500 and 900, B 300.
  const uint16_t s[4] = {100, 500, 900, 300};
  ASSERT_TRUE(DecodeSampleBuffer(&d.it, s, 2, 2, false, false, 2, 0, true));
  const dRGB16 p = Pixel(d.it, 0, 0);
  EXPECT_EQ(p.w[0], 100);
  EXPECT_EQ(p.w[1], 500);
  EXPECT_EQ(p.w[2], 300);
}

TEST(MosaicDecode, MonochromeDecodingGivesGreyMosaic) {
  Decoder d(2, 5); // AHD asked for
  d.it.decoding.rawOptions = DsRawMonochrome;
  auto s = Samples(20, 20, 2, Gradient);
  ASSERT_TRUE(DecodeSampleBuffer(&d.it, s.data(), 20, 20, false, false, 2, 0, true));
  const dRGB16 p = Pixel(d.it, 3, 4);
  EXPECT_EQ(p.w[0], s[4 * 20 + 3]);
  EXPECT_EQ(p.w[2], s[4 * 20 + 3]);
  EXPECT_EQ(d.it.channels, 1);
}

TEST(MosaicDecode, LevelsAndWhite) {
  // White level 1000 maps samples to 65535 / 1000 per unit.
  Decoder d(2, 0);
  const uint16_t s[4] = {500, 1000, 1200, 0};
  ASSERT_TRUE(DecodeSampleBuffer(&d.it, s, 2, 2, false, false, 2, 1000, true));
  EXPECT_EQ(Pixel(d.it, 0, 0).w[0], 32767);
  EXPECT_EQ(Pixel(d.it, 1, 0).w[0], 65535);
  EXPECT_EQ(Pixel(d.it, 0, 1).w[0], 65535); // limited
  // Raw buffer: no white level and full range off gives white = black + 65535.
  Decoder r(2, 0);
  const uint16_t raw[4] = {2100, 2048, 100, 65535};
  ASSERT_TRUE(DecodeRawBuffer(&r.it, raw, 2, 2, 2, 2048, 0, true));
  EXPECT_FLOAT_EQ(r.it.gain[0], 1.0f);
  EXPECT_FLOAT_EQ(r.it.offset[2], 2048.0f);
  // The raw walk starts at the last row: array row 0 is stored row 1.
  EXPECT_EQ(Pixel(r.it, 0, 1).w[0], 52);
  EXPECT_EQ(Pixel(r.it, 0, 0).w[0], 0);
}

// A dark record holding one raw dark, without temperature scaling.
struct OneDark : RawDarkSet {
  Arry &frame = scaling.rawDark;
};

TEST(MosaicDecode, RawDarkOnlyWithItsOption) {
  OneDark darks;
  RawFrameArray::Create(darks.frame, 2, 2);
  int32_t w, h;
  uint16_t *ds;
  ASSERT_TRUE(RawFrameArray::Parse(darks.frame, w, h, ds));
  for (int i = 0; i < 4; ++i)
    ds[i] = 100;
  const uint16_t s[4] = {1000, 1000, 50, 1000};
  for (bool on : {false, true}) {
    Decoder d(2, 0);
    d.it.rawDarks = &darks;
    d.it.decoding.rawOptions = on ? DsRawSubtractDark : 0;
    ASSERT_TRUE(DecodeSampleBuffer(&d.it, s, 2, 2, false, false, 2, 0, true));
    EXPECT_EQ(Pixel(d.it, 0, 0).w[0], on ? 900 : 1000);
    EXPECT_EQ(Pixel(d.it, 0, 1).w[0], on ? 0 : 50);
    EXPECT_EQ((d.it.format & ImgFmtRawDarkSubtracted) != 0, on);
  }
}

TEST(MosaicDecode, PlainCopyAndTexts) {
  Decoder d(-1, 5);
  auto s = Samples(4, 4, 2, Gradient);
  ASSERT_TRUE(DecodeSampleBuffer(&d.it, s.data(), 4, 4, false, false, 2, 0, false));
  ASSERT_NE(d.it.array, nullptr); // an array even though a bitmap was asked for
  EXPECT_EQ(Pixel(d.it, 1, 2).w[2], s[2 * 4 + 1]);

  NewStr text;
  Decoder t(2, 1);
  t.it.description = &text;
  t.it.channels = 3;
  AppendDecodingText(t.it, -2, 2);
  EXPECT_STREQ(text.text, "Raw colors: 3, Matrix RG/GB  -  Decoding: 2x2 Superpixel\r\n");
  NewStr text2;
  Decoder t2(2, 256 + 6);
  t2.it.description = &text2;
  t2.it.channels = 1;
  t2.it.decoding.rawOptions = DsRawMonochrome;
  AppendDecodingText(t2.it, -3, 7);
  EXPECT_STREQ(text2.text, "Raw colors: 1  -  Decoding: 3x3 Binning, Max-Filter 1 aus 2\r\n");
  NewStr text3;
  Decoder t3(1, 4);
  t3.it.description = &text3;
  AppendDecodingText(t3.it, 2, 1);
  EXPECT_STREQ(text3.text, "Raw colors: 3, Matrix BG/GR  -  Decoding: PPG-Interpolation\r\n");
}

} // namespace

TEST(MosaicDecode, SettingsPatternNamesTheDecodedImage) {
  // Without a pattern from the file, the settings' pattern is that of the decoded image (its
  // row 0 and first column, after the crop); the data are stored top-down or bottom-up.
  for (int code = 0; code < 4; ++code)
    for (int h : {30, 31})
      for (bool topDown : {true, false})
        for (bool cropped : {false, true}) {
          const int w = 36;
          Decoder d(code, 2); // bilinear
          d.it.width = w;
          int left = 0, first = 0, end = h;
          if (cropped) {
            d.it.crop.SetFull(w, h, topDown);
            d.it.crop.firstColumn = left = 1;
            d.it.crop.endColumn = w - 2;
            d.it.crop.firstRow = first = 3;
            d.it.crop.endRow = end = h - 2;
          }
          // Stored row r is decoded row (topDown ? end - 1 - r : r - first).
          auto s = Samples(w, h, 0, [&](int, int x, int r) {
            const int y = topDown ? end - 1 - r : r - first;
            return kLevel[BayerSiteColour(code, x - left, y)];
          });
          ASSERT_TRUE(DecodeSampleBuffer(&d.it, s.data(), w, h, topDown, topDown, -1, 0, true));
          const int ow = static_cast<int>(d.it.array->DimSize(0));
          const int oh = static_cast<int>(d.it.array->DimSize(1));
          ASSERT_EQ(oh, end - first);
          for (int y = 0; y < oh; ++y)
            for (int x = 0; x < ow; ++x)
              for (int c = 0; c < 3; ++c)
                ASSERT_EQ(Pixel(d.it, x, y).w[c], kLevel[c])
                    << code << " h" << h << " " << topDown << cropped << " " << x << "," << y;
        }
}

TEST(MosaicDecode, BadPhotositesInterpolatedBeforeDecoding) {
  // Listed photosites (counted from the top-left) are replaced from same-colour neighbours.
  const int w = 20, h = 16, code = 1;
  BadPixelEntry entries[] = {{5, 4, 7}, {-1, 9, 7}}; // a photosite and a whole row
  Arry list;
  BadPixelList view;
  BadPixelList::Build(view, entries, 2, nullptr, h, list);
  for (bool topDown : {true, false}) {
    auto s = Samples(w, h, code, Constant);
    auto top = [&](int x, int y) -> uint16_t & { // list coordinates
      return s[size_t(topDown ? y : h - 1 - y) * w + x];
    };
    top(5, 4) = 65535;
    for (int x = 0; x < w; ++x)
      top(x, 9) = 7;
    for (uint16_t choice : {0, 2}) { // grey mosaic and bilinear
      Decoder d(code, choice);
      d.it.SetBadPixelData(&list, code);
      ASSERT_TRUE(DecodeSampleBuffer(&d.it, s.data(), w, h, topDown, topDown, code, 0, true));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int stored = topDown ? h - 1 - y : y; // decoded row y
          const int c = BayerSiteColour(code, x, stored);
          ASSERT_EQ(Pixel(d.it, x, y).w[c], kLevel[c]) << choice << topDown << " " << x << "," << y;
        }
    }
    // Without the list the defects stay.
    Decoder plain(code, 0);
    ASSERT_TRUE(DecodeSampleBuffer(&plain.it, s.data(), w, h, topDown, topDown, code, 0, true));
    EXPECT_EQ(Pixel(plain.it, 5, h - 1 - 4).w[0], 65535); // list row 4 is decoded row h - 5
  }
}
