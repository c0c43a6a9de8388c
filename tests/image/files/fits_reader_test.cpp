#include "image/files/fits_reader.h"

#include "base/datafile/file_kind.h"
#include "fits_test_util.h"
#include "image/decode/decode_settings.h"
#include "image/files/fits_words.h"
#include "image/files/format_libraries.h"
#include "image/files/image_file_read.h"
#include "support/child_limits.h"
#include "support/made_once.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace imagefiles_test;

namespace {

// Element k of a w x h x p cube: layer in the upper digits, position below.
double CubeValue(long long k, long long n) { return 1000.0 * (k / n) + (k % n); }

struct Reading {
  ImageFileIter it;
  NewStr text;
  // With settings: read as an image window reads with them (their pattern and decoding).
  explicit Reading(bool withText = true, const DecodeSettings *settings = nullptr)
      : it(settings, nullptr) {
    if (withText)
      it.description = &text;
  }
  std::string Text() const { return text.text ? text.text : ""; }
};

} // namespace

TEST(FitsReader, FramesOfLayers) {
  struct Case {
    long layers;
    int frames;
    int perFrame;
  };
  for (const Case c : {Case{1, 1, 1}, Case{2, 1, 2}, Case{4, 1, 4}, Case{6, 2, 3}, Case{8, 2, 4},
                       Case{10, 5, 2}, Case{7, 2, 3}}) {
    const std::string name = TempPath("layers.fits");
    WriteFitsFile(name, {16, {5, 4, c.layers}, {}, {{"BZERO", 32768}}},
                  [](long long) { return 0.0; });
    EXPECT_EQ(CountFitsFrames(name.c_str()), c.frames) << c.layers;
    EXPECT_EQ(FitsLayersPerFrame(static_cast<int32_t>(c.layers)), c.perFrame);
  }
}

TEST(FitsReader, FrameUsesItsLayersAndExtensionAfterEmptyPrimary) {
  const std::string name = TempPath("ext.fits");
  const long w = 5, h = 4, n = w * h;
  FitsSpec spec{16, {w, h, 6}, {}, {}, true};
  WriteFitsFile(name, spec, [n](long long k) { return CubeValue(k, n); });
  FitsReader reader;
  ASSERT_EQ(reader.Open(name.c_str()), 2);
  Reading r;
  EXPECT_FALSE(reader.ReadFrame(1, true, r.it)); // colour frame
  EXPECT_FALSE(r.it.HasMessage()) << r.it.error.text;
  EXPECT_EQ(r.it.channels, 3);
  ASSERT_TRUE(r.it.array);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(PixelAt(*r.it.array, x, y).w[c], 1000 * (3 + c) + y * w + x);
  Reading missing;
  EXPECT_FALSE(reader.ReadFrame(2, true, missing.it));
  EXPECT_STREQ(missing.it.error.text, kFitsReadError);
  // Going back to an earlier frame restarts the walk.
  Reading first;
  reader.ReadFrame(0, true, first.it);
  ASSERT_TRUE(first.it.array);
  EXPECT_EQ(PixelAt(*first.it.array, 1, 0).w[2], 2001);
}

TEST(FitsReader, FramesOfSeveralBandsKeepEveryPixel) {
  // Grey 16-bit and float frames and a colour frame of three layers, crossing several bands of
  // the memory-order copy, stored bottom-up as FITS has it or flipped: picture row y holds
  // stored row y, or h - 1 - y when flipped.
  const long w = 70, h = 301, n = w * h;
  const auto value = [](long long k) { return static_cast<double>((k * 37 + 11) % 65000); };
  struct Case {
    const char *what;
    int bitpix;
    long layers;
  };
  for (const Case &c : {Case{"16-bit", 16, 1}, Case{"float", -32, 1}, Case{"colour", 16, 3}})
    for (bool flip : {false, true}) {
      const std::string name = TempPath("large.fits");
      FitsSpec spec{c.bitpix, {w, h, c.layers}, {}, {}};
      if (c.bitpix == 16)
        spec.numbers = {{"BZERO", 32768}};
      WriteFitsFile(name, spec,
                    [&](long long k) { return value(k) - (c.bitpix == 16 ? 32768 : 0); });
      FitsReader reader;
      ASSERT_EQ(reader.Open(name.c_str()), 1) << c.what;
      Reading r;
      r.it.fitsFlip = flip;
      EXPECT_EQ(reader.ReadFrame(0, true, r.it), c.layers == 1) << c.what;
      EXPECT_FALSE(r.it.HasMessage()) << c.what << ": " << r.it.error.text;
      ASSERT_TRUE(r.it.array) << c.what << (flip ? " flipped" : ""); // no picture after a failure
      ASSERT_EQ(r.it.array->DimSize(0), uint32_t(w));
      ASSERT_EQ(r.it.array->DimSize(1), uint32_t(h));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const long stored = flip ? h - 1 - y : y;
          const dRGB16 p = PixelAt(*r.it.array, x, y);
          for (int k = 0; k < 3; ++k)
            ASSERT_EQ(p.w[k], value((c.layers == 1 ? 0 : k * n) + stored * w + x))
                << c.what << (flip ? " flipped" : "") << " at " << x << "," << y << " word " << k;
        }
    }
}

// A signed 16-bit frame of the given values, RICE-compressed in tiles of that many rows
// when tileRows > 0.
template <class V>
void WriteSixteenBitFrame(const std::string &name, long w, long h, long tileRows, V value) {
  fitsfile *f = nullptr;
  int st = 0;
  ASSERT_EQ(fits_create_diskfile(&f, name.c_str(), &st), 0);
  if (tileRows > 0) {
    long tile[2] = {w, tileRows};
    fits_set_compression_type(f, RICE_1, &st);
    fits_set_tile_dim(f, 2, tile, &st);
  }
  long axes[2] = {w, h};
  fits_create_img(f, SHORT_IMG, 2, axes, &st);
  std::vector<short> data(static_cast<size_t>(w * h));
  for (long k = 0; k < w * h; ++k)
    data[static_cast<size_t>(k)] = static_cast<short>(value(k));
  fits_write_img(f, TSHORT, 1, w * h, data.data(), &st);
  fits_close_file(f, &st);
  ASSERT_EQ(st, 0);
}

TEST(FitsReader, BandsOfRowsDecodeAsTheWholeFrame) {
  // A grey frame is read and decoded a band of rows at a time unless a step needs the whole
  // frame, as a bad-pixel list does (here one without entries, which changes no sample). Both
  // give the same image, pattern, texts and messages across band boundaries, cropped, flipped,
  // compressed, into arrays and bitmaps. One sample of the last band is negative.
  const long w = 41, h = 301;
  const auto positive = [](long long k) { return static_cast<double>((k * 37 + 11) % 30000); };
  const auto value = [&](long long k) { return k == 290 * w + 7 ? -5.0 : positive(k); };
  struct Case {
    const char *what;
    int bayerCode;
    uint16_t choice; // 0 grey mosaic, 2 bilinear, 3 VNG
    uint16_t options;
    bool cropped;
    long tileRows;
    bool array16;
  };
  const Arry noEntries;
  for (const Case &c :
       {Case{"grey mosaic", 1, 0, 0, true, 0, true}, Case{"bilinear", 2, 2, 0, false, 0, true},
        Case{"VNG cropped", 0, 3, 0, true, 0, true},
        Case{"signed", 3, 0, DsRawSigned16, false, 0, true},
        Case{"bitmap", 1, 0, 0, true, 0, false}, Case{"RICE rows", 1, 2, 0, false, 1, true},
        Case{"RICE whole", 1, 2, 0, false, h, true}})
    for (bool flip : {false, true}) {
      const std::string what = std::string(c.what) + (flip ? " flipped" : "");
      const std::string name = TempPath("bands.fits");
      WriteSixteenBitFrame(name, w, h, c.tileRows, value);
      const auto read = [&](Reading &r, bool whole) {
        r.it.bayerCode = c.bayerCode;
        r.it.decoding.decodingChoice = c.choice;
        r.it.decoding.rawOptions = c.options;
        r.it.fitsFlip = flip;
        if (c.cropped) {
          r.it.crop.SetFull(w, h, false);
          r.it.crop.firstColumn = 3;
          r.it.crop.endColumn = w - 4;
          r.it.crop.firstRow = 5;
          r.it.crop.endRow = h - 2;
        }
        if (whole)
          r.it.badPixelData = &noEntries;
        FitsReader reader;
        EXPECT_EQ(reader.Open(name.c_str()), 1);
        return reader.ReadFrame(0, c.array16, r.it);
      };
      Reading bands, whole;
      ASSERT_TRUE(read(bands, false)) << what;
      ASSERT_TRUE(read(whole, true)) << what;
      EXPECT_EQ(bands.Text(), whole.Text()) << what;
      EXPECT_EQ(bands.it.mosaicCode, whole.it.mosaicCode) << what;
      // The negative sample is reported or, for signed samples, gives the offset.
      EXPECT_EQ(bands.it.signedOffset, c.options ? 5 : 0) << what;
      EXPECT_EQ(bands.it.severity, c.options ? 0 : 1) << what;
      EXPECT_STREQ(bands.it.error.text, whole.it.error.text) << what;
      if (!c.array16) {
        ASSERT_EQ(bands.it.source, SrcDib) << what;
        ASSERT_EQ(bands.it.dib->width, whole.it.dib->width);
        ASSERT_EQ(bands.it.dib->height, whole.it.dib->height);
        for (int y = 0; y < bands.it.dib->height; ++y)
          ASSERT_EQ(std::memcmp(bands.it.dib->Row(y), whole.it.dib->Row(y),
                                static_cast<size_t>(bands.it.dib->width) * 3),
                    0)
              << what << " row " << y;
        continue;
      }
      const Arry &a = *bands.it.array, &b = *whole.it.array;
      ASSERT_EQ(a.DimSize(0), b.DimSize(0)) << what;
      ASSERT_EQ(a.DimSize(1), b.DimSize(1)) << what;
      EXPECT_EQ(a.DimSize(1), uint32_t(c.cropped ? h - 7 : h)) << what;
      for (int y = 0; y < int(a.DimSize(1)); ++y)
        for (int x = 0; x < int(a.DimSize(0)); ++x)
          for (int k = 0; k < 4; ++k)
            ASSERT_EQ(PixelAt(a, x, y).w[k], PixelAt(b, x, y).w[k])
                << what << " at " << x << "," << y << " word " << k;
    }
}

TEST(FitsReader, RowsAfterAnOverflowingTileAreRead) {
  // The library stops reading a compressed frame at a tile whose sample does not fit the
  // unsigned type; the rows after it are read all the same in both the banded and the
  // whole-frame read, never left 0 or as the rows of an earlier band.
  const long w = 41, h = 301, bad = 130;
  const std::string name = TempPath("overflow_tile.fits");
  WriteSixteenBitFrame(name, w, h, 1,
                       [&](long long k) { return k == bad * w + 7 ? -5.0 : 1000.0 + k % 3; });
  const Arry noEntries;
  for (bool whole : {false, true}) {
    FitsReader reader;
    ASSERT_EQ(reader.Open(name.c_str()), 1);
    Reading r;
    if (whole)
      r.it.badPixelData = &noEntries;
    ASSERT_TRUE(reader.ReadFrame(0, true, r.it));
    EXPECT_EQ(r.it.severity, 1); // the clipped sample is reported
    const Arry &a = *r.it.array;
    for (int y = 0; y < int(h); ++y)
      for (int x = 0; x < int(w); ++x)
        ASSERT_EQ(PixelAt(a, x, y).w[0], y == bad && x == 7 ? 0 : 1000 + (y * w + x) % 3)
            << (whole ? "whole" : "bands") << " at " << x << "," << y;
  }
}

TEST(FitsReader, DamagedTileOfALaterBandIsAReadError) {
  // Tiles of one row; the tile of stored row 290, in the last band, points past the file.
  const long w = 41, h = 301;
  const std::string name = TempPath("bad_tile.fits");
  WriteSixteenBitFrame(name, w, h, 1, [](long long k) { return double((k * 7919) % 30000); });
  {
    fitsfile *f = nullptr;
    int st = 0, type = 0;
    fits_open_diskfile(&f, name.c_str(), READWRITE, &st);
    fits_movabs_hdu(f, 2, &type, &st);
    LONGLONG length = 0, offset = 0;
    fits_read_descriptll(f, 1, 291, &length, &offset, &st);
    fits_write_descript(f, 1, 291, static_cast<long>(length), 1L << 30, &st);
    fits_close_file(f, &st);
    ASSERT_EQ(st, 0);
  }
  // The target of the earlier bands is dropped; a second read fails the same way.
  FitsReader reader;
  ASSERT_EQ(reader.Open(name.c_str()), 1);
  for (int again = 0; again < 2; ++again) {
    Reading r;
    r.it.bayerCode = 1;
    EXPECT_FALSE(reader.ReadFrame(0, true, r.it)) << again;
    EXPECT_STREQ(r.it.error.text, kFitsReadError) << again;
    EXPECT_EQ(r.it.source, SrcNone) << again;
    EXPECT_EQ(r.it.array, nullptr) << again;
  }
}

TEST(FitsReader, UnsignedSixteenBitIsReadWithoutScale) {
  const std::string name = TempPath("u16.fits");
  const long w = 6, h = 3, n = w * h;
  WriteFitsFile(name, {16, {w, h, 3}, {}, {{"BZERO", 32768}}},
                [](long long k) { return (k * 3001) % 65536 - 32768.0; });
  FitsReader reader;
  ASSERT_EQ(reader.Open(name.c_str()), 1);
  Reading r;
  reader.ReadFrame(0, true, r.it);
  EXPECT_EQ(r.Text().find("Applied"), std::string::npos);
  ASSERT_TRUE(r.it.array);
  EXPECT_EQ(PixelAt(*r.it.array, 5, 2).w[2], ((2 * n + 17) * 3001) % 65536);
  EXPECT_EQ(r.it.bitsPerSample, 16);
}

TEST(FitsReader, GainReplacesFileScaleAndOddBzeroIsIgnored) {
  const std::string name = TempPath("bz1000.fits");
  WriteFitsFile(name, {16, {4, 2, 3}, {}, {{"BZERO", 1000}}}, [](long long k) { return k * 10.0; });
  FitsReader reader;
  ASSERT_EQ(reader.Open(name.c_str()), 1);
  Reading r;
  r.it.decoding.levelGain = 2.0;
  reader.ReadFrame(0, true, r.it);
  // S = G, T = (0 - O) G: the stored values doubled, the file's BZERO of 1000 dropped.
  ASSERT_TRUE(r.it.array);
  EXPECT_EQ(PixelAt(*r.it.array, 3, 1).w[0], 2 * 10 * 7);
  EXPECT_NE(r.Text().find("Applied: BSCALE=2, BZERO=0.000000\r\n"), std::string::npos) << r.Text();
}

TEST(FitsReader, ThirtyTwoBitFullRangeMapsOntoSixteenBits) {
  const std::string name = TempPath("i32.fits");
  WriteFitsFile(name, {32, {2, 1, 3}, {}, {{"BZERO", 2147483648.0}}}, [](long long k) {
    return k == 0 ? -2147483648.0 : k == 1 ? 2147483647.0 : 0.0;
  });
  FitsReader reader;
  ASSERT_EQ(reader.Open(name.c_str()), 1);
  Reading r;
  reader.ReadFrame(0, true, r.it);
  ASSERT_TRUE(r.it.array);
  EXPECT_EQ(PixelAt(*r.it.array, 0, 0).w[0], 0);
  EXPECT_EQ(PixelAt(*r.it.array, 1, 0).w[0], 65534);
  EXPECT_EQ(PixelAt(*r.it.array, 0, 0).w[1], 32767); // 2^31 of 2^32 - 1
}

TEST(FitsReader, GreyFrameWithBayerPatternAndTemperature) {
  const std::string name = TempPath("bayer.fits");
  FitsSpec spec{16, {6, 4}, {{"BAYERPAT", "RGGB"}}, {{"BZERO", 32768}, {"CCD-TEMP", -12.5}}};
  WriteFitsFile(name, spec, [](long long k) { return k * 100.0 - 32768; });
  FitsReader reader;
  ASSERT_EQ(reader.Open(name.c_str()), 1);
  Reading r;
  EXPECT_TRUE(reader.ReadFrame(0, true, r.it));
  EXPECT_EQ(r.it.mosaicCode, 2); // RGGB names the first stored row
  EXPECT_DOUBLE_EQ(r.it.temperature, -12.5);
  EXPECT_NE(r.Text().find("BAYERPAT= 'RGGB"), std::string::npos);
  EXPECT_EQ(PixelAt(*r.it.array, 5, 3).w[0], 2300);

  // The image list's flip reverses the rows and moves the pattern with them.
  Reading flipped;
  flipped.it.fitsFlip = 1;
  EXPECT_TRUE(reader.ReadFrame(0, true, flipped.it));
  EXPECT_EQ(flipped.it.mosaicCode, 0);
  EXPECT_EQ(PixelAt(*flipped.it.array, 5, 0).w[0], 2300);
  EXPECT_NE(flipped.Text().find("Vertical Flip\r\n"), std::string::npos);
}

// Where the header says how the rows are ordered (in any case and padding), that decides how the
// picture stands; where it says nothing, the list's FITS flip. The same stored rows read with
// and without the key give mirror pictures, the Bayer pattern goes with the rows at even and
// odd heights, and the load marks rows that came top row first.
TEST(FitsReader, RowOrderOfTheHeaderDecidesHowThePictureStands) {
  struct Case {
    const char *key, *value; // no key when null
    bool flip;
    bool mirrored;
  };
  const Case cases[] = {
      {nullptr, nullptr, false, false},        {nullptr, nullptr, true, true},
      {"ROWORDER", "TOP-DOWN", false, true},   {"ROWORDER", "TOP-DOWN", true, true},
      {"ROWORDER", "top-down ", false, true},  {"ROWORDER", "BOTTOM-UP", true, false},
      {"ROWORDER", "bottom-up", false, false}, {"ROWORDER", "SIDEWAYS", true, true},
      {"IMG_FLIP", "1", false, true},          {"IMG_FLIP", "0", true, false},
      {"IMG_FLIP", "F", true, false},
  };
  const int w = 6;
  for (const int h : {5, 4})
    for (const Case &c : cases) {
      const std::string what = std::string(c.key ? c.key : "no key") + " " +
                               (c.value ? c.value : "") + (c.flip ? " flip" : "") +
                               " h=" + std::to_string(h);
      const std::string name = TempPath("order.fits");
      FitsSpec spec{16, {w, h}, {{"BAYERPAT", "RGGB"}}, {{"BZERO", 32768}}};
      if (c.key && std::string(c.key) == "IMG_FLIP" && c.value[0] != 'F')
        spec.numbers.push_back({c.key, std::stod(c.value)});
      else if (c.key)
        spec.strings.push_back({c.key, c.value});
      // Stored row r, column x.
      WriteFitsFile(name, spec, [](long long k) { return 1000.0 + 10 * k - 32768; });
      ImageFileIter it(nullptr, nullptr);
      it.fitsFlip = c.flip;
      ASSERT_TRUE(LoadImageFile(it, name.c_str(), 0, true, 1)) << what;
      const Arry &picture = *it.GetArray();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int stored = c.mirrored ? h - 1 - y : y;
          ASSERT_EQ(PixelAt(picture, x, y).w[0], 1000 + 10 * (stored * w + x))
              << what << " at " << x << "," << y;
        }
      // RGGB names the first stored row; the code is that of the picture's row 0.
      EXPECT_EQ(it.mosaicCode & 0xFF, c.mirrored && h % 2 == 0 ? 0 : 2) << what;
      EXPECT_EQ((it.format & ImgFmtRowsTopDown) != 0, c.mirrored) << what;
    }
}

TEST(FitsReader, HeaderOfManyCardsIsKeptWhole) {
  // Every card in the description, in order, and the keys of the last ones applied. The text
  // grows with the cards, not with their square: under a CPU limit far beyond what a linear
  // build needs, which the copy of the whole text for every card exceeds many times.
  const int cards = 60000;
  std::vector<std::string> header = {"SIMPLE  =                    T", FitsCard("BITPIX", 8),
                                     FitsCard("NAXIS", 2), FitsCard("NAXIS1", 4),
                                     FitsCard("NAXIS2", 2)};
  for (int k = 0; k < cards; ++k) {
    char card[81];
    std::snprintf(card, sizeof card, "HISTORY %071d", k); // the whole card wide
    header.push_back(card);
  }
  header.push_back("BAYERPAT= 'RGGB'");
  const std::string name = TempPath("many_cards.fits");
  std::ofstream(name, std::ios::binary) << FitsHeader(header) << std::string(2880, '\x10');
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(1u << 30), [&] {
    rlimit cpu;
    cpu.rlim_cur = cpu.rlim_max = 5;
    setrlimit(RLIMIT_CPU, &cpu);
    FitsReader reader;
    Reading r;
    if (reader.Open(name.c_str()) != 1 || !reader.ReadFrame(0, true, r.it))
      return false;
    std::string expected;
    for (const std::string &c : header)
      expected += c + "\r\n"; // as the library gives them: without trailing blanks
    // The decoding adds its own lines behind the cards.
    return r.Text().compare(0, expected.size(), expected) == 0 && r.it.mosaicCode == 2;
  });
}

TEST(FitsReader, OverflowMessages) {
  const std::string ints = TempPath("neg.fits");
  WriteFitsFile(ints, {16, {4, 4}, {}, {}}, [](long long k) { return k - 8.0; });
  FitsReader reader;
  ASSERT_EQ(reader.Open(ints.c_str()), 1);
  Reading r;
  reader.ReadFrame(0, true, r.it);
  EXPECT_EQ(r.it.severity, 1);
  EXPECT_NE(std::string(r.it.error.text).find("Negative Werte wurden abgeschnitten"),
            std::string::npos);
  ASSERT_TRUE(r.it.array);
  EXPECT_EQ(PixelAt(*r.it.array, 0, 0).w[0], 0); // clipped values are used
  EXPECT_EQ(r.it.loadStatus, 1u);
  Reading quiet;
  quiet.it.decoding.rawOptions = DsRawNoOverflowReport;
  reader.ReadFrame(0, true, quiet.it);
  EXPECT_FALSE(quiet.it.HasMessage());
  EXPECT_EQ(quiet.it.loadStatus, 0u);
  // Signed samples: kept as they are, the offset tells the smallest value.
  Reading withSign;
  withSign.it.decoding.rawOptions = DsRawSigned16;
  reader.ReadFrame(0, true, withSign.it);
  EXPECT_FALSE(withSign.it.HasMessage());
  EXPECT_EQ(withSign.it.signedOffset, 8);

  const std::string floats = TempPath("float.fits");
  // One value of 600 above what 0..1 data hold: clipped, and said.
  WriteFitsFile(floats, {-32, {20, 10, 3}, {}, {}},
                [](long long k) { return k == 21 ? 2.0 : 0.5; });
  ASSERT_EQ(reader.Open(floats.c_str()), 1);
  Reading f;
  reader.ReadFrame(0, true, f.it);
  EXPECT_EQ(f.it.severity, 2);
  // The figures are those applied.
  EXPECT_NE(
      std::string(f.it.error.text).find("Werte über 1 wurden bei der Skalierung mit Faktor 65534"),
      std::string::npos)
      << f.it.error.text;
  ASSERT_TRUE(f.it.array);
  EXPECT_EQ(PixelAt(*f.it.array, 0, 0).w[0], 32767);
  EXPECT_EQ(PixelAt(*f.it.array, 1, 1).w[0], 65535);
}

TEST(FitsReader, EightBitColourIntoBitmap) {
  const std::string name = TempPath("rgb8.fits");
  WriteFitsFile(name, {8, {3, 2, 3}, {}, {}}, [](long long k) { return (k / 6) * 100 + k % 6; });
  FitsReader reader;
  ASSERT_EQ(reader.Open(name.c_str()), 1);
  Reading r;
  EXPECT_FALSE(reader.ReadFrame(0, false, r.it));
  ASSERT_EQ(r.it.source, SrcDib);
  const uint8_t *px = r.it.dib->Row(1) + 3 * 2; // x 2, y 1: element 5
  EXPECT_EQ(px[2], 5);                          // red
  EXPECT_EQ(px[1], 105);
  EXPECT_EQ(px[0], 205);
}

TEST(FitsReader, DamagedFilesAreRefused) {
  // A header that claims 100000 x 100000 pixels followed by no data.
  const std::string big = TempPath("big.fits");
  {
    std::string header;
    for (const char *c : {"SIMPLE  =                    T", "BITPIX  =                   16",
                          "NAXIS   =                    2", "NAXIS1  =               100000",
                          "NAXIS2  =               100000", "END"})
      header += std::string(c) + std::string(80 - std::string(c).size(), ' ');
    header.resize(2880, ' ');
    std::ofstream(big, std::ios::binary) << header;
  }
  FitsReader reader;
  ASSERT_EQ(reader.Open(big.c_str()), 1);
  Reading r;
  EXPECT_FALSE(reader.ReadFrame(0, true, r.it));
  EXPECT_STREQ(r.it.error.text, kFitsReadError);
  EXPECT_EQ(r.it.array, nullptr);

  // Truncated data, a 16-byte file and a file that is no FITS at all.
  const std::string cut = TempPath("cut.fits");
  WriteFitsFile(cut, {16, {64, 64}, {}, {}}, [](long long k) { return double(k % 100); });
  std::filesystem::resize_file(cut, 2880 + 4000);
  ASSERT_EQ(reader.Open(cut.c_str()), 1);
  Reading t;
  EXPECT_FALSE(reader.ReadFrame(0, true, t.it));
  EXPECT_STREQ(t.it.error.text, kFitsReadError);

  const std::string tiny = TempPath("tiny.fits");
  std::ofstream(tiny, std::ios::binary) << "SIMPLE  =      T";
  EXPECT_EQ(reader.Open(tiny.c_str()), -1);
  EXPECT_EQ(CountFitsFrames(tiny.c_str()), 0);
  EXPECT_EQ(reader.Open(TempPath("missing.fits").c_str()), -1);
}

namespace {

// A w x h x layers 16-bit file of the given stored samples, with BZERO and BLANK when not 0.
void WriteStoredSamples(const std::string &name, long w, long h, long layers, double bzero,
                        long blank, std::vector<short> &stored) {
  fitsfile *f = nullptr;
  int st = 0;
  ASSERT_EQ(fits_create_diskfile(&f, name.c_str(), &st), 0);
  long axes[3] = {w, h, layers};
  fits_create_img(f, SHORT_IMG, layers > 1 ? 3 : 2, axes, &st);
  if (bzero != 0)
    fits_update_key(f, TDOUBLE, "BZERO", &bzero, nullptr, &st);
  if (blank != 0)
    fits_update_key(f, TLONG, "BLANK", &blank, nullptr, &st);
  fits_set_bscale(f, 1.0, 0.0, &st);
  fits_write_img(f, TSHORT, 1, w * h * layers, stored.data(), &st);
  fits_close_file(f, &st);
  ASSERT_EQ(st, 0);
}

// Stored samples that show a wrong byte order or sign: the extremes and single bytes among
// scattered values; without negatives when `negatives` is false.
std::vector<short> StoredSamples(long n, bool negatives) {
  const short edges[] = {0, 1, 0x7F, 0xFF, 0x100, 0x7FFF, -0x8000, -1, -0x100, 0x1234, -0x1235};
  std::vector<short> out(static_cast<size_t>(n));
  uint32_t state = 12345;
  for (long k = 0; k < n; ++k) {
    state = state * 1664525u + 1013904223u;
    short v = k % 7 == 3 ? edges[(state >> 8) % std::size(edges)] : static_cast<short>(state >> 16);
    if (!negatives && v < 0)
      v = static_cast<short>(-(v + 1));
    out[static_cast<size_t>(k)] = v;
  }
  return out;
}

} // namespace

TEST(FitsReader, StoredSamplesConvertAsTheLibraryDoes) {
  // Uncompressed 16-bit samples with BZERO 32768 or 0 are read as stored and converted by the
  // reader itself. The library's conversion is the reference: rows across band edges at odd
  // widths (narrow bands are read through the library's record buffers, wide ones directly),
  // both vector kernels with every tail length, and whole frames with their messages.
  struct Case {
    const char *what;
    long w, h, layers;
    double bzero;
    long blank;
    bool negatives;
  };
  for (const Case &c : {Case{"unsigned, one column", 1, 259, 1, 32768, 0, true},
                        Case{"unsigned, odd width, BLANK", 17, 259, 1, 32768, -32768, true},
                        Case{"unsigned, wide", 1001, 131, 1, 32768, 0, true},
                        Case{"signed, clipped, BLANK", 33, 259, 1, 0, -1, true},
                        Case{"signed, nothing clipped", 1001, 131, 1, 0, 0, false},
                        Case{"unsigned colour", 37, 130, 3, 32768, 0, true},
                        Case{"signed colour, clipped", 37, 130, 3, 0, 0, true}}) {
    const std::string name = TempPath("stored.fits");
    const long n = c.w * c.h * c.layers;
    std::vector<short> stored = StoredSamples(n, c.negatives);
    WriteStoredSamples(name, c.w, c.h, c.layers, c.bzero, c.blank, stored);

    FitsReader reader;
    ASSERT_EQ(reader.Open(name.c_str()), 1) << c.what;
    Reading own;
    ASSERT_EQ(reader.ReadFrame(0, true, own.it), c.layers == 1) << c.what;
    ASSERT_EQ(reader.wordsZero, static_cast<int32_t>(c.bzero)) << c.what; // the own path is used
    // The whole cube through the library, with the scale the reader set.
    std::vector<uint16_t> library(static_cast<size_t>(n));
    int libraryStatus = 0, anyNull = 0;
    unsigned short noNull = 0;
    Fits().readImg(reader.file, TUSHORT, 1, n, &noNull, library.data(), &anyNull, &libraryStatus);
    ASSERT_TRUE(libraryStatus == 0 || libraryStatus == NUM_OVERFLOW) << c.what;
    ASSERT_EQ(libraryStatus == NUM_OVERFLOW, c.bzero == 0 && c.negatives) << c.what;

    const long plane = c.w * c.h;
    const int32_t layer = static_cast<int32_t>(c.layers - 1);
    const int32_t h = static_cast<int32_t>(c.h);
    for (const auto &[first, end] : std::vector<std::pair<int32_t, int32_t>>{
             {0, 1}, {0, 128}, {127, 129}, {128, std::min(256, h)}, {h - 3, h}, {0, h}}) {
      const size_t count = static_cast<size_t>((end - first) * c.w);
      std::vector<uint16_t> rows(count);
      bool overflow = false;
      ASSERT_TRUE(reader.ReadRows16(layer, first, end, false, rows.data(), overflow)) << c.what;
      const long at = layer * plane + first * c.w;
      EXPECT_TRUE(std::equal(rows.begin(), rows.end(), library.begin() + at))
          << c.what << " rows " << first;
      const bool clipped =
          c.bzero == 0 && std::any_of(stored.begin() + at, stored.begin() + at + long(count),
                                      [](short v) { return v < 0; });
      EXPECT_EQ(overflow, clipped) << c.what << " rows " << first;
    }

    // The kernels on the stored bytes as the file holds them, every tail length.
    std::vector<uint16_t> bytes(static_cast<size_t>(n));
    LONGLONG headStart = 0, dataStart = 0, dataEnd = 0;
    {
      int st = 0;
      Fits().getHduAddrLL(reader.file, &headStart, &dataStart, &dataEnd, &st);
      std::ifstream in(name, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(dataStart));
      in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(n * 2));
      ASSERT_TRUE(in.good()) << c.what;
    }
    for (bool widest : {false, true})
      for (long count : {0L, 1L, 7L, 8L, 9L, 15L, 16L, 17L, 31L, 32L, 33L, 63L, 65L, n}) {
        std::vector<uint16_t> words(bytes.begin(), bytes.begin() + count);
        const bool clipped =
            StoredWordsToUnsigned(words.data(), words.size(), c.bzero != 0, widest);
        EXPECT_TRUE(std::equal(words.begin(), words.end(), library.begin()))
            << c.what << (widest ? " widest" : " SSE2") << " count " << count;
        EXPECT_EQ(clipped, c.bzero == 0 && std::any_of(stored.begin(), stored.begin() + count,
                                                       [](short v) { return v < 0; }))
            << c.what << " count " << count;
      }

    // Whole frames, also read a band at a time, give what the library's path gives; also when
    // the file ends just after the samples, in a record the library cannot load whole.
    reader.Close();
    for (bool cut : {false, true})
      for (bool whole : {false, true}) {
        if (cut)
          std::filesystem::resize_file(name, static_cast<uintmax_t>(dataStart + n * 2 + 1));
        const Arry noEntries;
        const auto read = [&](bool storedWords, Reading &r) {
          FitsReader::storedWords = storedWords;
          if (whole)
            r.it.badPixelData = &noEntries;
          FitsReader fresh;
          EXPECT_EQ(fresh.Open(name.c_str()), 1);
          const bool result = fresh.ReadFrame(0, true, r.it);
          FitsReader::storedWords = true;
          return result;
        };
        const std::string what =
            std::string(c.what) + (whole ? ", whole" : "") + (cut ? ", cut short" : "");
        Reading mine, theirs;
        EXPECT_EQ(read(true, mine), read(false, theirs)) << what;
        EXPECT_EQ(mine.Text(), theirs.Text()) << what;
        EXPECT_STREQ(mine.it.error.text, theirs.it.error.text) << what;
        EXPECT_EQ(mine.it.severity, theirs.it.severity) << what;
        EXPECT_EQ(mine.it.loadStatus, theirs.it.loadStatus) << what;
        if (!cut) {
          ASSERT_TRUE(mine.it.array && theirs.it.array) << what;
          EXPECT_TRUE(SameImage(*mine.it.array, *theirs.it.array)) << what;
        }
      }
  }
}

namespace {

// A frame as the loader reads it: a band of rows at a time, or whole (as with a bad-pixel list).
struct FrameRead {
  uint16_t options = 0;
  double gain = 1.0;
  bool array16 = true;
  bool flat = false; // read as a flat is read
};

bool ReadFrameOf(const std::string &name, const FrameRead &how, bool whole, Reading &r) {
  static const Arry noEntries;
  r.it.decoding.rawOptions = how.options;
  r.it.decoding.levelGain = how.gain;
  r.it.flatFrame = how.flat ? 1 : 0;
  if (whole)
    r.it.badPixelData = &noEntries;
  FitsReader reader;
  EXPECT_EQ(reader.Open(name.c_str()), 1) << name;
  return reader.ReadFrame(0, how.array16, r.it);
}

// The largest quantisation step of a compressed file's tiles; 0 when the values are kept whole.
double QuantisationStep(const std::string &name) {
  fitsfile *f = nullptr;
  int st = 0, type = 0, column = 0;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  double step = 0;
  LONGLONG rows = 0;
  if (!fits_get_colnum(f, CASEINSEN, const_cast<char *>("ZSCALE"), &column, &st) &&
      !fits_get_num_rowsll(f, &rows, &st)) {
    std::vector<double> scales(static_cast<size_t>(rows));
    int anyNull = 0;
    fits_read_col(f, TDOUBLE, column, 1, 1, rows, nullptr, scales.data(), &anyNull, &st);
    for (double s : scales)
      step = std::max(step, s);
  }
  int ignored = 0;
  fits_close_file(f, &ignored);
  return step;
}

// Whether two readings of a frame hold the same picture, words apart by at most `tolerance`
// (for signed samples as such).
::testing::AssertionResult SameReading(const Reading &a, const Reading &b, int tolerance,
                                       bool signedSamples) {
  if (std::string(a.it.error.text ? a.it.error.text : "") !=
          (b.it.error.text ? b.it.error.text : "") ||
      a.it.severity != b.it.severity || a.it.signedOffset != b.it.signedOffset ||
      a.it.source != b.it.source)
    return ::testing::AssertionFailure()
           << "message, offset or source differ: '" << (a.it.error.text ? a.it.error.text : "")
           << "' (" << a.it.severity << ", " << a.it.signedOffset << ") against '"
           << (b.it.error.text ? b.it.error.text : "") << "' (" << b.it.severity << ", "
           << b.it.signedOffset << ")";
  if (a.it.source == SrcDib) {
    for (int y = 0; y < a.it.dib->height; ++y)
      for (int x = 0; x < a.it.dib->width * 3; ++x)
        if (std::abs(a.it.dib->Row(y)[x] - b.it.dib->Row(y)[x]) > tolerance)
          return ::testing::AssertionFailure()
                 << "byte " << x << " of row " << y << ": " << int(a.it.dib->Row(y)[x])
                 << " against " << int(b.it.dib->Row(y)[x]);
    return ::testing::AssertionSuccess();
  }
  if (!a.it.array || !b.it.array || a.it.array->DimSize(0) != b.it.array->DimSize(0) ||
      a.it.array->DimSize(1) != b.it.array->DimSize(1))
    return ::testing::AssertionFailure() << "no image or another size";
  for (int y = 0; y < int(a.it.array->DimSize(1)); ++y)
    for (int x = 0; x < int(a.it.array->DimSize(0)); ++x) {
      const dRGB16 p = PixelAt(*a.it.array, x, y), q = PixelAt(*b.it.array, x, y);
      for (int k = 0; k < 4; ++k)
        if (std::abs(signedSamples ? int16_t(p.w[k]) - int16_t(q.w[k]) : p.w[k] - q.w[k]) >
            (k < 3 ? tolerance : 0))
          return ::testing::AssertionFailure() << "word " << k << " at " << x << "," << y << ": "
                                               << p.w[k] << " against " << q.w[k];
    }
  return ::testing::AssertionSuccess();
}

// A frame written plain and tile-compressed in each of the ways given reads the same from every
// file, a band at a time and whole; quantised float data within their quantisation step.
struct Compression {
  const char *what;
  int type;
  long tileWidth, tileRows; // 0: the image's width
  bool lossless;
};

struct StoredFrame {
  const char *what;
  FitsSpec spec;
  std::function<double(long long)> value;
  FrameRead how;
  double scale = 1; // of a stored value to the words read
  int slack = 0;    // words a compressed read may lie off besides its quantisation
};

void ExpectCompressedReadsAsPlain(const StoredFrame &frame,
                                  const std::vector<Compression> &compressions) {
  const std::string plain = TempPath("plain.fits");
  WriteFitsFile(plain, frame.spec, frame.value);
  Reading expected;
  ASSERT_EQ(ReadFrameOf(plain, frame.how, false, expected), frame.spec.axes.size() == 2)
      << frame.what;
  for (const Compression &c : compressions) {
    const std::string what = std::string(frame.what) + ", " + c.what;
    const std::string name = TempPath("compressed.fits");
    FitsSpec spec = frame.spec;
    spec.compression = c.type;
    spec.lossless = c.lossless;
    spec.tile = {c.tileWidth ? c.tileWidth : spec.axes[0], c.tileRows};
    if (spec.axes.size() == 3)
      spec.tile.push_back(1);
    WriteFitsFile(name, spec, frame.value);
    const double step = QuantisationStep(name);
    ASSERT_EQ(step == 0, c.lossless || frame.spec.bitpix > 0) << what;
    const int tolerance =
        static_cast<int>(std::ceil(step * frame.scale)) + (step > 0) + frame.slack;
    for (bool whole : {false, true}) {
      Reading r;
      ReadFrameOf(name, frame.how, whole, r);
      // A lossy copy of 0..1 data at white holds values above it, which are clipped and said.
      if (step > 0 && frame.scale > 1 && r.it.HasMessage() && !expected.it.HasMessage()) {
        EXPECT_NE(std::string(r.it.error.text).find("Überlauf"), std::string::npos) << what;
        r.it.error.Assign("");
        r.it.severity = 0;
      }
      EXPECT_TRUE(SameReading(r, expected, tolerance, frame.how.options & DsRawSigned16))
          << what << (whole ? ", whole" : "");
    }
  }
}

constexpr long kCw = 400, kCh = 300; // tiles of rows cross the bands and the runs of a read

// A smooth sky with some noise; clipped values in several tiles: below 0 in stored rows 2, 90,
// 200 and 299, above 65535 in rows 50, 150 and 260, NaN in row 120, and -0.3, which is 0
// without clipping. Rows 60 to 89 are flat: quantised data keep such tiles unquantised.
double Sky(long long k) {
  const long long x = k % kCw, y = k / kCw % kCh;
  if (y >= 60 && y < 90)
    return 100 + 1000 * (k / (kCw * kCh));
  switch (k % (kCw * kCh)) {
  case 2 * kCw + 10:
    return -1234.5;
  case 90 * kCw + 5:
    return -0.3;
  case 200 * kCw + 399:
    return -7;
  case 299 * kCw + 399:
    return -50000;
  case 50 * kCw + 1:
    return 70000.25;
  case 150 * kCw + 200:
    return 1e7;
  case 260 * kCw + 30:
    return 65535.6;
  case 120 * kCw + 7:
    return std::nan("");
  default:
    return 3000 + 2500 * std::sin(x * 0.05) * std::cos(y * 0.03) + (k * 7919 % 41) - 20 +
           1000 * (k / (kCw * kCh));
  }
}

} // namespace

namespace {

// A plain file of one row of values, of BITPIX `bitpix`, written as the library's `type`.
template <class V>
bool WriteRowFile(const std::string &name, int bitpix, int type, std::vector<V> &values) {
  fitsfile *f = nullptr;
  int st = 0;
  long axes[2] = {static_cast<long>(values.size()), 1};
  long first[2] = {1, 1};
  fits_create_diskfile(&f, name.c_str(), &st);
  fits_create_img(f, bitpix, 2, axes, &st);
  fits_write_pix(f, type, first, static_cast<LONGLONG>(values.size()), values.data(), &st);
  fits_close_file(f, &st);
  return st == 0;
}

// The library's read of the n values of such a file as unsigned 16-bit samples with the scale
// given; `clips`: whether it reported an overflow.
std::vector<uint16_t> LibrarySamples(const std::string &name, size_t n, double scale, double zero,
                                     bool &clips) {
  std::vector<uint16_t> library(n);
  fitsfile *f = nullptr;
  int st = 0, anyNull = 0;
  uint16_t none = 0;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_set_bscale(f, scale, zero, &st);
  fits_read_img(f, TUSHORT, 1, static_cast<LONGLONG>(n), &none, library.data(), &anyNull, &st);
  clips = st == NUM_OVERFLOW;
  st = 0;
  fits_close_file(f, &st);
  return library;
}

} // namespace

TEST(FitsReader, FloatValuesBecomeSamplesAsTheLibraryReadsThem) {
  // The library's read of a plain float file as unsigned 16-bit samples with a scale set is the
  // reference for the conversion in vectors and its tail: every count up to a few vectors, values
  // around both bounds, infinities, not a number and values of every sign.
  std::vector<float> values;
  for (int k = 0; k < 211; ++k)
    values.push_back(k % 23 == 3   ? std::numeric_limits<float>::quiet_NaN()
                     : k % 29 == 4 ? std::numeric_limits<float>::infinity()
                     : k % 31 == 5 ? -std::numeric_limits<float>::infinity()
                                   : static_cast<float>((k * 7919 % 211) / 200.0 - 0.02));
  for (float edge : {-0.49f, -0.5f, 65535.49f, 65535.5f, 65536.f, -1e-7f, 0.9999f})
    values.push_back(edge);
  const std::string name = TempPath("float_samples.fits");
  ASSERT_TRUE(WriteRowFile(name, FLOAT_IMG, TFLOAT, values));
  for (const auto &[scale, zero] :
       std::vector<std::pair<double, double>>{{1, 0}, {65535, 0}, {65535, 0.3}, {-300, 30000}}) {
    bool libraryClips = false;
    const std::vector<uint16_t> library =
        LibrarySamples(name, values.size(), scale, zero, libraryClips);
    for (const size_t offset : {size_t{0}, size_t{5}, size_t{200}})
      for (size_t count = 0; offset + count <= values.size(); count += count < 40 ? 1 : 37) {
        std::vector<uint16_t> got(count);
        const bool clipped =
            ValuesToSamples(values.data() + offset, count, scale, zero, got.data());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), library.begin() + long(offset)))
            << "scale " << scale << " zero " << zero << " from " << offset << " count " << count;
        if (offset == 0 && count == values.size()) {
          EXPECT_EQ(clipped, libraryClips) << "scale " << scale << " zero " << zero;
        }
        bool any = false;
        for (size_t k = 0; k < count; ++k) {
          uint16_t one = 0;
          any = ValuesToSamples(values.data() + offset + k, 1, scale, zero, &one) || any;
        }
        EXPECT_EQ(clipped, any) << "scale " << scale << " from " << offset << " count " << count;
      }
  }
  std::remove(name.c_str());
}

TEST(FitsReader, IntegerValuesBecomeSamplesAsTheLibraryReadsThem) {
  // 32-bit integers (decoded HCOMPRESS and Rice tiles) as unsigned 16-bit samples with the zero
  // of an unsigned image and with none, in vectors and their tail: the library's read of a plain
  // file of them is the reference, values at and beyond both ends of the range included.
  std::vector<int32_t> values;
  for (int k = 0; k < 97; ++k)
    values.push_back(static_cast<int32_t>(k * 7919 % 210001) - 70000);
  for (int32_t edge : {INT32_MIN, INT32_MAX, -32769, -32768, -1, 0, 1, 32767, 32768, 65535, 65536})
    values.push_back(edge);
  const std::string name = TempPath("int_samples.fits");
  ASSERT_TRUE(WriteRowFile(name, LONG_IMG, TINT, values));
  for (const double zero : {32768.0, 0.0}) {
    bool libraryClips = false;
    const std::vector<uint16_t> library =
        LibrarySamples(name, values.size(), 1.0, zero, libraryClips);
    for (const size_t offset : {size_t{0}, size_t{3}, size_t{90}})
      for (size_t count = 0; offset + count <= values.size(); count += count < 20 ? 1 : 9) {
        std::vector<uint16_t> got(count);
        const bool clipped = ValuesToSamples(values.data() + offset, count, 1.0, zero, got.data());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), library.begin() + long(offset)))
            << "zero " << zero << " from " << offset << " count " << count;
        const bool outside =
            std::any_of(values.begin() + long(offset), values.begin() + long(offset + count),
                        [&](int32_t v) { return v + zero < 0 || v + zero > 65535; });
        EXPECT_EQ(clipped, outside) << "zero " << zero << " from " << offset << " count " << count;
      }
    EXPECT_TRUE(libraryClips);
  }
  std::remove(name.c_str());
}

TEST(FitsReader, SamplesAboveATopBecomeTheTop) {
  // In vectors and their tail: the largest samples (where a signed comparison would go wrong),
  // the top itself and those just around it.
  std::vector<uint16_t> samples;
  for (int k = 0; k < 77; ++k)
    samples.push_back(static_cast<uint16_t>(k % 5 == 0   ? 65535 - k
                                            : k % 5 == 1 ? 65533 + k % 3
                                                         : k * 853 % 65536));
  for (const uint16_t top : {uint16_t{65534}, uint16_t{254}, uint16_t{0}})
    for (size_t count = 0; count <= samples.size(); ++count) {
      std::vector<uint16_t> got(samples.begin(), samples.begin() + long(count)), expected = got;
      for (uint16_t &v : expected)
        v = std::min(v, top);
      ClipSamplesAbove(got.data(), got.size(), top);
      EXPECT_EQ(got, expected) << "top " << top << " count " << count;
    }
}

TEST(FitsReader, CompressedFloatFramesReadAsThePlainFile) {
  // The library stops a compressed read at the first tile holding a value outside the samples'
  // range; no pixel after it may be lost, and quantised tiles must open.
  const std::vector<Compression> compressions = {
      {"GZIP_1 lossless", GZIP_1, 0, 5, true},
      {"GZIP_2 lossless", GZIP_2, 0, 1, true},
      {"RICE_1 quantised", RICE_1, 0, 5, false},
      {"GZIP_2 quantised", GZIP_2, 0, 16, false},
      {"HCOMPRESS_1 quantised", HCOMPRESS_1, 100, 100, false},
  };
  const auto colour = [](long long k) { return Sky(k) / 60000; };
  // The library reads the unquantised tiles of quantised data as floating point only.
  const auto inRange = [](long long k) {
    const double v = Sky(k);
    return v >= 0 && v <= 65535 ? v : 1000.0;
  };
  for (const StoredFrame &frame : {
           StoredFrame{"grey", {-32, {kCw, kCh}}, Sky, {}},
           StoredFrame{"grey, nothing clipped", {-32, {kCw, kCh}}, inRange, {}},
           StoredFrame{"grey, signed samples", {-32, {kCw, kCh}}, Sky, {DsRawSigned16}},
           StoredFrame{"grey, 64 bits", {-64, {kCw, kCh}}, Sky, {}},
           StoredFrame{"colour, scaled", {-32, {kCw, kCh, 3}}, colour, {}, 65534},
       })
    ExpectCompressedReadsAsPlain(frame, compressions);
}

TEST(FitsReader, CompressedIntegerFramesReadAsThePlainFile) {
  const std::vector<Compression> compressions = {
      {"RICE_1", RICE_1, 0, 5, true},
      {"GZIP_2", GZIP_2, 0, 1, true},
      {"HCOMPRESS_1", HCOMPRESS_1, 100, 100, true},
  };
  // Stored values beyond what the sixteen or eight bits read take, in several tiles.
  const auto sky = [](long long k, double times, double minus, double low, double high) {
    const double v = Sky(k);
    return std::clamp((v == v ? std::round(v) : 0) * times - minus, low, high);
  };
  const double top = 2147483648.0;
  const auto i16 = [&](long long k) { return sky(k, 1, 0, -32768, 32767); };
  const auto quarter = [&](long long k) { return std::round(sky(k, 0.25, 0, -32768, 32767)); };
  const auto u16 = [&](long long k) { return sky(k, 4, 32768, -32768, 32767); };
  const auto i32 = [&](long long k) { return sky(k, 3, 0, -top, top - 1); };
  const auto u32 = [&](long long k) { return sky(k, 70000, top, -top, top - 1); };
  for (const StoredFrame &frame : {
           StoredFrame{"16 bits, signed", {16, {kCw, kCh}}, i16, {}},
           StoredFrame{"16 bits, BSCALE and BZERO",
                       {16, {kCw, kCh}, {}, {{"BSCALE", 25}, {"BZERO", 1000}}},
                       quarter,
                       {}},
           StoredFrame{
               "16 bits, colour, gain", {16, {kCw, kCh, 3}, {}, {{"BZERO", 32768}}}, u16, {0, 2}},
           StoredFrame{"32 bits", {32, {kCw, kCh}}, i32, {}},
           StoredFrame{"32 bits, signed samples", {32, {kCw, kCh}}, i32, {DsRawSigned16}},
           StoredFrame{
               "32 bits, colour, gain", {32, {kCw, kCh, 3}, {}, {{"BZERO", top}}}, u32, {0, 3}},
           StoredFrame{"8 bits, colour, gain, bitmap",
                       {8, {kCw, kCh, 3}},
                       [](long long k) { return double(k * 7 % 200); },
                       {0, 2, false}},
       })
    ExpectCompressedReadsAsPlain(frame, compressions);
}

namespace {

constexpr long kUw = 64, kUh = 48;

// Grey values in 0..1 by column (the same whichever way the rows stand): column 3 holds 1
// exactly, column 5 NaN, and with negatives columns 7 and 9 small negative values.
double UnitValue(long long k, bool negatives) {
  const long x = static_cast<long>(k % kUw), y = static_cast<long>(k / kUw);
  if (x == 3)
    return 1.0;
  if (x == 5)
    return std::nan("");
  if (negatives && (x == 7 || x == 9))
    return -0.0004 * (x - 6);
  return 0.05 + 0.9 * ((x * 7919 + y * 0) % 1000) / 1000.0 + 0.00001 * x;
}

} // namespace

TEST(FitsReader, OneLayerFloatFramesInZeroToOneAreScaled) {
  // Frames whose values lie in 0..1 (as some programs write their 32-bit frames) came in black;
  // they are scaled onto 0..65534 as colour frames are, plain or compressed, and negatives clip
  // to 0 without a word.
  const std::vector<Compression> files = {
      {"plain", 0, 0, 0, true},
      {"GZIP_2 lossless", GZIP_2, 0, 5, true},
      {"RICE_1 quantised", RICE_1, 0, 5, false},
  };
  for (bool negatives : {false, true})
    for (const Compression &c : files) {
      const std::string what = std::string(c.what) + (negatives ? ", negatives" : "");
      const std::string name = TempPath("unit.fits");
      FitsSpec spec{-32, {kUw, kUh}};
      spec.compression = c.type;
      spec.lossless = c.lossless;
      if (c.type)
        spec.tile = {kUw, c.tileRows};
      WriteFitsFile(name, spec, [&](long long k) { return UnitValue(k, negatives); });
      const double step = c.type ? QuantisationStep(name) : 0;
      for (bool whole : {false, true}) {
        Reading r;
        ASSERT_TRUE(ReadFrameOf(name, {}, whole, r)) << what;
        EXPECT_EQ(r.it.error.text, nullptr) << what << ": " << r.it.error.text;
        ASSERT_TRUE(r.it.array) << what;
        for (long x = 0; x < kUw; ++x)
          for (long y = 0; y < kUh; ++y) {
            const double v = UnitValue(y * kUw + x, negatives);
            const double expected =
                v == v && v > 0 ? std::floor(static_cast<float>(v) * 65534.0) : 0.0;
            const int got = PixelAt(*r.it.array, static_cast<int>(x), static_cast<int>(y)).w[0];
            ASSERT_NEAR(got, expected, std::ceil(step * 65534) + (step > 0))
                << what << (whole ? ", whole" : "") << " at " << x << "," << y;
          }
      }
    }
}

namespace {

// The largest word of a reading's picture (word 0 of every pixel).
int LargestWord(const Reading &r) {
  int largest = -1;
  for (int y = 0; y < int(r.it.array->DimSize(1)); ++y)
    for (int x = 0; x < int(r.it.array->DimSize(0)); ++x)
      largest = std::max<int>(largest, PixelAt(*r.it.array, x, y).w[0]);
  return largest;
}

// How a float frame reads by the rule: where nearly all its values lie (as the library reads
// them, NaN as 0) decides whether they are data of 0..1, read at one fixed scale (1 = 65534, a
// flat's 1 = 32767), or values. Every word within `tolerance`; a frame of 0..1 data with values
// above what its scale holds says so, any other reads without a word unless it has negatives.
// Whether the frame was taken for 0..1 data.
bool ExpectReadByTheRule(const std::string &name, const std::string &what, int tolerance,
                         bool whole = false, bool flat = false) {
  std::vector<long> axes;
  double undefined = std::nan("");
  std::vector<double> values = ReadAllElements(name, axes, &undefined);
  // The library takes infinities for undefined values where it looks for them: they are values
  // above all others.
  const std::vector<double> unchecked = ReadAllElements(name, axes);
  for (size_t k = 0; k < values.size() && k < unchecked.size(); ++k)
    values[k] = std::isnan(values[k]) && std::isinf(unchecked[k]) ? unchecked[k] : values[k];
  int64_t high = 0;
  for (double v : values)
    high += v >= 2 ? 1 : 0;
  const bool unit = high * 100 <= static_cast<int64_t>(values.size());
  const double factor = unit ? (flat ? 32767 : 65534) : 1;
  Reading r;
  FrameRead how;
  how.flat = flat;
  EXPECT_TRUE(ReadFrameOf(name, how, whole, r)) << what;
  if (!r.it.array || axes.size() < 2)
    return unit;
  const long w = axes[0], h = axes[1];
  int64_t off = 0;
  bool above = false, below = false;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const double v = values[static_cast<size_t>(y * w + x)];
      const double scaled = v * factor;
      above = above || scaled >= 65535.5;
      below = below || scaled <= -0.5;
      const double expected = std::isnan(v) ? 0 : std::clamp(std::trunc(scaled), 0.0, 65535.0);
      const int got = PixelAt(*r.it.array, static_cast<int>(x), static_cast<int>(y)).w[0];
      if (std::fabs(got - expected) > tolerance && off++ < 3)
        ADD_FAILURE() << what << " at " << x << "," << y << ": " << got << " against " << expected
                      << (unit ? " (0..1 data)" : " (values)");
    }
  // Only values above white are told, negatives become 0 unsaid.
  if (above) {
    EXPECT_TRUE(r.it.HasMessage()) << what << ": no overflow said";
  } else if (tolerance == 0) {
    EXPECT_EQ(r.it.error.text, nullptr) << what << ": " << r.it.error.text;
  }
  return unit;
}

// The most CFITSIO's own read of a lossy copy differs from its plain frame, over the pixels both
// define: what the writer lost.
double WritersLoss(const std::string &plain, const std::string &copy) {
  std::vector<long> plainAxes, copyAxes;
  double undefined = std::nan("");
  const std::vector<double> a = ReadAllElements(plain, plainAxes, &undefined);
  const std::vector<double> b = ReadAllElements(copy, copyAxes, &undefined);
  if (a.size() != b.size() || a.empty())
    return std::nan("");
  double loss = 0;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::isfinite(a[k]) && std::isfinite(b[k]))
      loss = std::max(loss, std::fabs(a[k] - b[k]));
  return loss;
}

// Each plain frame (files of tests/data/fits) and each of its lossy copies reads, a band at a time
// and whole, by the rule (a copy's values lie off the plain frame's by what its writer lost) and
// as 0..1 data: none falls into a few levels, none comes in black.
using CopiesOfFrames = std::vector<std::pair<const char *, std::vector<const char *>>>;

void ExpectCopiesReadAsZeroToOne(const CopiesOfFrames &sets, bool flat) {
  const std::string folder = std::string(ORV_TEST_DATA_DIR) + "/fits/";
  for (const auto &[plainName, copies] : sets) {
    EXPECT_TRUE(ExpectReadByTheRule(folder + plainName, plainName, 0, false, flat));
    for (const char *copy : copies) {
      ASSERT_GT(WritersLoss(folder + plainName, folder + copy), 0) << copy;
      for (bool whole : {false, true})
        EXPECT_TRUE(ExpectReadByTheRule(folder + copy, std::string(copy) + (whole ? ", whole" : ""),
                                        1, whole, flat));
    }
  }
}

} // namespace

TEST(FitsReader, ColourFloatFramesAreJudgedAsGreyOnes) {
  // Three layers of 0..1 data read at 1 = 65534 (a flat's at 32767, so that a flat normalised to
  // its mean keeps what lies above 1: it was clipped at 1); three layers in ADU read as their
  // values (they were all clipped to white).
  const long w = 20, h = 10;
  const auto flat = [&](long long k) {
    return 0.7 + 0.6 * static_cast<double>(k % (w * h)) / (w * h);
  };
  const auto adu = [&](long long k) { return 100.0 + static_cast<double>(k % 5000); };
  struct Case {
    const char *what;
    std::function<double(long long)> value;
    bool flat;
    double factor;
  };
  for (const Case &c :
       {Case{"a flat of 0.7..1.3", flat, true, 32767},
        Case{"a picture of 0..1", [&](long long k) { return flat(k) / 1.3; }, false, 65534},
        Case{"a light in ADU", adu, false, 1}}) {
    const std::string name = TempPath("colour_float.fits");
    WriteFitsFile(name, {-32, {w, h, 3}, {}, {}}, c.value);
    Reading r;
    FrameRead how;
    how.flat = c.flat;
    ReadFrameOf(name, how, false, r);
    ASSERT_TRUE(r.it.array) << c.what;
    EXPECT_FALSE(r.it.HasMessage()) << c.what << ": " << r.it.error.text;
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x)
        for (int layer = 0; layer < 3; ++layer) {
          const long long k = layer * w * h + y * w + x;
          const double expected =
              std::floor(static_cast<double>(static_cast<float>(c.value(k))) * c.factor);
          ASSERT_NEAR(PixelAt(*r.it.array, int(x), int(y)).w[layer], expected, 1)
              << c.what << " at " << x << "," << y << " layer " << layer;
        }
  }
}

TEST(FitsReader, ZeroToOneFramesOfOtherProgramsReadAsTheirValues) {
  // Storing lossily puts values of a frame of 0..1 above 1: a quantisation step, and HCOMPRESS's
  // transform (with or without its smoothing) many steps. Such frames came in black, and
  // astropy's HCOMPRESS files (their smoothing written as a logical) not at all. Files written by
  // the programs named.
  ExpectCopiesReadAsZeroToOne(
      {
          {"grey01.fits", {"siril_grey01_gzip2_q16.fit", "fpack_grey01_hcomp_q16.fits"}},
          {"noisy01.fits",
           {"fpack_noisy01_rice_q4.fits", "imcopy_noisy01_columns_q4.fits",
            "astropy_noisy01_rice.fits", "fitsio_noisy01_gzip_q4.fits", "siril_noisy01_rice_q4.fit",
            "siril_noisy01_gzip1_q4.fit", "fpack_noisy01_h_s16.fits"}},
          {"uniform01.fits", {"fpack_uniform01_rice_q4.fits", "siril_uniform01_rice_q4.fit"}},
          {"stars01.fits",
           {"fpack_stars01_hcomp_s16.fits", "imcopy_stars01_hcomp_smooth_s16.fits",
            "astropy_stars01_hcomp_smooth.fits", "fpack_stars01_rice_q1.fits"}},
      },
      false);
}

TEST(FitsReader, FlatsNormalisedToOneOfOtherProgramsKeepTheirStructure) {
  // A flat normalised to 1 read as values fell into the words 0 and 1, and its lossy copies read
  // half white or black. Read as a flat, nothing of it is clipped.
  ExpectCopiesReadAsZeroToOne(
      {
          {"flat1.fits",
           {"fpack_flat1_h_s16_q16.fits", "astropy_flat1_hcomp_smooth_s16.fits",
            "fitsio_flat1_hcomp_smooth_s16.fits", "imcopy_flat1_hcomp_smooth_s4.fits"}},
          {"flat13.fits",
           {"astropy_flat13_hcomp_smooth_s16.fits", "imcopy_flat13_hcomp_smooth_s16.fits"}},
      },
      true);
}

TEST(FitsReader, ZeroToOneFramesKeepTheFilesScale) {
  // The frame is judged by its values as BSCALE and BZERO make them, and read with that scale
  // and the one onto 0..65534 together: with the file's scale replaced, BSCALE = -1 came in
  // black, BSCALE = 0.5 half white. Integers that a fractional scale makes 0..1 are judged as
  // floats are: they came in as the words 0 and 1.
  struct Case {
    int bitpix;
    double scale, zero;
  };
  for (const Case c : {Case{-32, -1, 0}, Case{-32, 1e-30, 0}, Case{-32, 1, -0.5}, Case{-32, 0.5, 0},
                       Case{-32, 1000, 0}, Case{16, 1 / 32000.0, 0}, Case{16, 1 / 60000.0, 0.5},
                       Case{32, 1e-9, 0}}) {
    const std::string what = "BITPIX " + std::to_string(c.bitpix) + ", BSCALE " +
                             std::to_string(c.scale) + ", BZERO " + std::to_string(c.zero);
    const std::string name = TempPath("scaled_unit.fits");
    WriteFitsFile(name, {c.bitpix, {kUw, kUh}, {}, {{"BSCALE", c.scale}, {"BZERO", c.zero}}},
                  [&](long long k) {
                    const double v = (UnitValue(k, true) - c.zero) / c.scale;
                    return c.bitpix > 0 ? (v == v ? std::round(v) : 0) : v;
                  });
    Reading r;
    ASSERT_TRUE(ReadFrameOf(name, {}, false, r)) << what;
    EXPECT_EQ(r.it.error.text, nullptr) << what << ": " << r.it.error.text;
    for (long x = 0; x < kUw; ++x)
      for (long y = 0; y < kUh; ++y) {
        double v = UnitValue(y * kUw + x, true);
        if (c.bitpix > 0) // as stored: NaN as 0
          v = (v == v ? std::round((v - c.zero) / c.scale) : 0) * c.scale + c.zero;
        const double expected = v == v && v > 0 ? std::floor(v * 65534.0) : 0.0;
        ASSERT_NEAR(PixelAt(*r.it.array, int(x), int(y)).w[0], expected, c.bitpix > 0 ? 2 : 1)
            << what << " at " << x << "," << y;
      }
  }
}

namespace {

// A table of float frames and the ways they are stored, each read by the rule.
struct JudgedFrame {
  const char *what;
  std::function<double(long long)> value;
  bool unit; // taken for 0..1 data
};

void ExpectFramesJudged(const std::vector<JudgedFrame> &frames, bool flat) {
  struct Storage {
    const char *what;
    int compression;
    float step;  // quantisation: a step of the stored values, 0 lossless
    float scale; // HCOMPRESS's in steps
  };
  const Storage storages[] = {{"plain", 0, 0, 0},
                              {"GZIP_2 lossless", GZIP_2, 0, 0},
                              {"RICE_1, steps of 0.002", RICE_1, -0.002f, 0},
                              {"HCOMPRESS, steps of 0.004, scale 16", HCOMPRESS_1, -0.004f, 16}};
  for (const JudgedFrame &c : frames)
    for (const Storage &st : storages) {
      const std::string what = std::string(c.what) + ", " + st.what + (flat ? ", as a flat" : "");
      const std::string name = TempPath("judged.fits");
      FitsSpec spec{-32, {kUw, kUh}};
      if (st.compression) {
        spec.compression = st.compression;
        spec.tile = {kUw, 5};
        spec.lossless = st.step == 0;
        spec.quantizeLevel = st.step;
        spec.ditherSeed = 7;
        if (st.scale)
          spec.hcompressScale = -st.scale;
      }
      WriteFitsFile(name, spec, c.value);
      EXPECT_EQ(ExpectReadByTheRule(name, what, st.compression ? 1 : 0, false, flat), c.unit)
          << what;
    }
}

} // namespace

TEST(FitsReader, FloatFramesAreJudgedByWhereNearlyAllTheirValuesLie) {
  // A grey float frame holds data of 0..1 when fewer than 1 in 100 of its values are 2 or more,
  // and is read at one fixed scale, 1 = 65534, whatever its largest value: frames of one stack
  // whose largest values differ (a hot pixel, a cosmic ray) read alike. Any other frame reads as
  // its values: a dark in ADU whose values stay below 8 is no picture of 0..1.
  const auto noise = [](long long k) { return (k * 7919 % 1000) / 1000.0 - 0.5; };
  const auto saturated = [&](long long k) {
    return std::min(1.0, 0.7 + 0.9 * static_cast<double>(k % kUw) / kUw + 0.1 * noise(k));
  };
  const auto withPixel = [&](double top) {
    return [=](long long k) { return k == 7 * kUw + 30 ? top : 0.5 + 0.4 * noise(k); };
  };
  const long long n = kUw * kUh; // 3 072 values: 30 may lie at 2 or above, 31 not
  const auto withHigh = [&](long long count, double v) {
    return [=](long long k) {
      return k % (n / count) == 0 && k / (n / count) < count ? v : 0.5 + 0.4 * noise(k);
    };
  };
  const auto dark = [&](double low, double high) {
    return [=](long long k) { return low + (high - low) * (noise(k) + 0.5); };
  };
  ExpectFramesJudged(
      {
          {"a frame of 0..1 mostly at 1", saturated, true},
          {"1 throughout", [](long long) { return 1.0; }, true},
          {"one pixel at 1.0001", withPixel(1.0001), true},
          {"one pixel at 1.4", withPixel(1.4), true},
          {"one pixel at 7.5", withPixel(7.5), true},
          {"one pixel at 8.1", withPixel(8.1), true},
          {"one pixel at 50", withPixel(50), true},
          {"30 of 3 072 at 2.5", withHigh(30, 2.5), true},
          {"31 of 3 072 at 2.5", withHigh(31, 2.5), false},
          {"31 of 3 072 at 1.9", withHigh(31, 1.9), true},
          {"a dark of 1.5 to 6.5 ADU", dark(1.5, 6.5), false},
          {"a dark of -3 to 5 ADU", dark(-3, 5), false},
          {"a light of 300 ADU", dark(250, 350), false},
      },
      false);
  // An infinite value of a plain frame of 0..1 data is clipped white and said.
  const std::string name = TempPath("infinite.fits");
  WriteFitsFile(name, {-32, {kUw, kUh}}, withPixel(HUGE_VAL));
  EXPECT_TRUE(ExpectReadByTheRule(name, "one pixel infinite", 0));
}

TEST(FitsReader, FlatsOfZeroToOneKeepRoomAboveOne) {
  // A flat reads its data of 0..1 at 1 = 32767: normalised to its mean it reaches well above 1,
  // and nothing of it is clipped; hot pixels neither decide its scale nor its kind.
  const auto noise = [](long long k) { return (k * 7919 % 1000) / 1000.0 - 0.5; };
  const auto vignetted = [&](long long k) {
    const double x = static_cast<double>(k % kUw) / kUw - 0.5,
                 y = static_cast<double>(k / kUw) / kUh - 0.5;
    return (1.14 - 1.6 * (x * x + y * y)) * (1 + 0.01 * noise(k));
  };
  const auto hot = [&](long long k) { return k % 600 == 17 ? 8.1 : vignetted(k); };
  ExpectFramesJudged({{"a flat of 0.73 to 1.14", vignetted, true},
                      {"a flat within 1/128 of 1",
                       [&](long long k) { return 0.997 + 0.009 * (noise(k) + 0.5); }, true},
                      {"a flat with five hot pixels at 8.1", hot, true},
                      {"a flat of 15 000 to 30 000 ADU",
                       [&](long long k) { return 15000 + 15000 * (noise(k) + 0.5); }, false}},
                     true);
  // As a picture the same flat of 0..1 is read at 1 = 65534, what lies above 1 clipped and said.
  ExpectFramesJudged({{"a flat of 0.73 to 1.14", vignetted, true}}, false);
}

TEST(FitsReader, FramesJudgedByTheirValuesReadAsThePlainFile) {
  // A lossless copy reads as its plain file word for word, wherever the values that decide lie:
  // in its last stored row, past the first rows, or in the first.
  const auto unit = [](long long k) {
    const long long x = k % kCw, y = k / kCw;
    return 0.05 + 0.9 * ((x * 7919 + y * 104729) % 1000) / 1000.0;
  };
  const auto withAt = [&](long long at, double v) {
    return [=](long long k) { return k == at ? v : unit(k); };
  };
  const long long lastRow = (kCh - 1) * kCw, n = kCw * kCh;
  // More than 1 in 100 high, all in the last rows: read as values.
  const auto highAtTheEnd = [&](long long k) { return k >= n - n / 99 ? 300.0 : unit(k); };
  // Fewer than 1 in 100 high, all in the first rows: 0..1 data, though the rows read first say
  // otherwise.
  const auto highAtTheStart = [&](long long k) { return k < n / 101 ? 300.0 : unit(k); };
  const auto flat = [](long long k) { return 1 + 0.009 * ((k * 7919 % 1000) / 1000.0 - 0.5); };
  const std::vector<Compression> compressions = {
      {"GZIP_1 lossless", GZIP_1, 0, 1, true},
      {"GZIP_2 lossless", GZIP_2, 0, 5, true},
      {"GZIP_1 lossless, tiles of a column", GZIP_1, 1, kCh, true},
      {"RICE_1 quantised", RICE_1, 0, 5, false},
  };
  for (const bool asFlat : {false, true}) {
    FrameRead how;
    how.flat = asFlat;
    const double top = asFlat ? 32767 : 65534;
    for (const StoredFrame &frame : {
             StoredFrame{"0..1", {-32, {kCw, kCh}}, unit, how, top},
             StoredFrame{
                 "1.3 in the last row", {-32, {kCw, kCh}}, withAt(lastRow + 7, 1.3), how, top},
             StoredFrame{
                 "7 in the last row", {-32, {kCw, kCh}}, withAt(lastRow + 300, 7), how, top},
             StoredFrame{"7 in the first row", {-32, {kCw, kCh}}, withAt(9, 7), how, top},
             StoredFrame{"values high in the last rows", {-32, {kCw, kCh}}, highAtTheEnd, how},
             StoredFrame{
                 "a few high in the first rows", {-32, {kCw, kCh}}, highAtTheStart, how, top},
             StoredFrame{"a flat centred on 1", {-32, {kCw, kCh}}, flat, how, top},
         })
      ExpectCompressedReadsAsPlain(frame, compressions);
  }
  // Its header and decoding are told once.
  const std::string name = TempPath("read_once.fits");
  FitsSpec spec{-32, {kCw, kCh}};
  spec.compression = GZIP_1;
  spec.lossless = true;
  spec.tile = {kCw, 1};
  WriteFitsFile(name, spec, withAt(lastRow + 7, 1.3));
  Reading r;
  ReadFrameOf(name, {}, false, r);
  const std::string text = r.Text();
  const auto count = [&](const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("\nBITPIX"), 1u) << text;
  EXPECT_EQ(count("Raw colors"), 1u) << text;
}

TEST(FitsReader, TallNarrowTilesReadAsThePlainFile) {
  // Rows of tiles too large for one run are read in strips of whole tile columns; every layer
  // and every kind of float frame comes out as from the plain file.
  struct SmallRuns {
    LONGLONG kept = FitsReader::valueRunBytes;
    SmallRuns() { FitsReader::valueRunBytes = 8192; }
    ~SmallRuns() { FitsReader::valueRunBytes = kept; }
  } smallRuns;
  const std::vector<Compression> compressions = {
      {"GZIP_1 lossless, tiles of a column", GZIP_1, 1, kCh, true},
      {"RICE_1 quantised, tiles of 7 columns", RICE_1, 7, kCh, false},
      {"GZIP_2 quantised, tiles of 64 x 100", GZIP_2, 64, 100, false},
  };
  const auto unit = [](long long k) {
    const double v = Sky(k) / 6000;
    return v == v ? std::clamp(v, -0.01, 1.0) : v;
  };
  for (const StoredFrame &frame : {
           StoredFrame{"grey", {-32, {kCw, kCh}}, Sky, {}},
           StoredFrame{"grey in 0..1", {-32, {kCw, kCh}}, unit, {}, 65534},
           StoredFrame{"colour, scaled", {-32, {kCw, kCh, 3}}, unit, {}, 65534},
       })
    ExpectCompressedReadsAsPlain(frame, compressions);
}

namespace {

// `from` (one-column tiles of a 16-bit image `h` rows high) with a column UNCOMPRESSED_DATA added,
// as writers before 2011 kept a tile they could not compress: tile 2 (image column 1) kept there,
// its compressed cell emptied. The library reads such a tile; the tiles decoded here do not.
std::string WithColumnKeptUncompressed(const std::string &from, long w, long h,
                                       const std::function<double(long long)> &value) {
  const std::string to = TempPath("column_kept_uncompressed.fits");
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  fitsfile *f = nullptr;
  int st = 0, type = 0;
  fits_open_diskfile(&f, to.c_str(), READWRITE, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  char column[] = "UNCOMPRESSED_DATA", form[] = "1PI";
  fits_insert_col(f, 2, column, form, &st);
  std::vector<double> values(static_cast<size_t>(h));
  for (long y = 0; y < h; ++y)
    values[static_cast<size_t>(y)] = value(y * w + 1);
  fits_write_col(f, TDOUBLE, 2, 2, 1, h, values.data(), &st);
  fits_write_descript(f, 1, 2, 0, 0, &st);
  fits_close_file(f, &st);
  EXPECT_EQ(st, 0);
  return to;
}

} // namespace

TEST(FitsReader, TilesOfColumnsReadAStripAtATimeAsThePlainFile) {
  // Tiles of whole columns go into a grey picture a strip of columns at a time (strips of five
  // columns here, starting inside tiles where the picture is cropped): into an image of columns,
  // one of rows and a grey plane, flipped, with a clipped sample, as frames of 0..1 that a later
  // strip shows to be none or of a larger range, and with a tile that only the library reads.
  // Read with an image window's settings as well: the photosites levelled by their colour (with a
  // gain too), or the mosaic interpolated. Colour frames go into their layers the same way.
  const long w = 47, h = 33;
  struct Strips {
    int64_t kept = FitsReader::columnStripBytes;
    Strips() { FitsReader::columnStripBytes = 8 * h * 5; }
    ~Strips() {
      FitsReader::columnStripBytes = kept;
      ImageFileIter::UseGreyPlanes(true);
    }
  } strips;
  const auto sixteen = [](long long k) {
    return k == 10 * w + 20 ? -5.0 : double((k * 37 + 11) % 30000);
  };
  const auto unit = [](long long k) { return ((k * 7919) % 1000) / 1000.0; };
  const auto unitThenSeven = [&](long long k) { return k == 30 * w + 40 ? 7.0 : unit(k); };
  const auto unitThenMore = [&](long long k) { return k == 30 * w + 40 ? 1.5 : unit(k); };
  struct Case {
    const char *what;
    FitsSpec spec;
    std::function<double(long long)> value;
    bool keptUncompressed = false;
    int tolerance = 0; // a word may be one off where the samples were rescaled
  };
  const Case cases[] = {
      {"16-bit, tiles of a column",
       {.bitpix = 16, .axes = {w, h}, .compression = GZIP_1, .tile = {1, h}},
       sixteen},
      {"16-bit, tiles of three columns",
       {.bitpix = 16, .axes = {w, h}, .compression = GZIP_2, .tile = {3, h}},
       sixteen},
      {"16-bit, a tile kept uncompressed",
       {.bitpix = 16, .axes = {w, h}, .compression = GZIP_1, .tile = {1, h}},
       sixteen,
       true},
      {"float of 0..1",
       {.bitpix = -32, .axes = {w, h}, .compression = GZIP_1, .tile = {1, h}, .lossless = true},
       unit},
      {"float of 0..1 but for a later column",
       {.bitpix = -32, .axes = {w, h}, .compression = GZIP_1, .tile = {1, h}, .lossless = true},
       unitThenSeven},
      {"float of 0..1 but 1.5 in a later column",
       {.bitpix = -32, .axes = {w, h}, .compression = GZIP_1, .tile = {1, h}, .lossless = true},
       unitThenMore,
       false,
       1},
      {"double, tiles of two columns",
       {.bitpix = -64, .axes = {w, h}, .compression = GZIP_2, .tile = {2, h}, .lossless = true},
       sixteen},
      {"16-bit Bayer, tiles of a column",
       {.bitpix = 16,
        .axes = {w, h},
        .strings = {{"BAYERPAT", "GRBG"}},
        .compression = GZIP_1,
        .tile = {1, h}},
       sixteen},
      {"16-bit, three layers, tiles of a column",
       {.bitpix = 16, .axes = {w, h, 3}, .compression = GZIP_1, .tile = {1, h, 1}},
       sixteen},
      {"float of 0..1, two layers, tiles of three columns",
       {.bitpix = -32,
        .axes = {w, h, 2},
        .compression = GZIP_2,
        .tile = {3, h, 1},
        .lossless = true},
       unit},
  };
  for (const Case &c : cases) {
    FitsSpec plainSpec = c.spec;
    plainSpec.compression = 0;
    plainSpec.tile.clear();
    plainSpec.lossless = false;
    const std::string plain = TempPath("plain_columns.fits");
    WriteFitsFile(plain, plainSpec, c.value);
    std::string name = TempPath("tiles_of_columns.fits");
    WriteFitsFile(name, c.spec, c.value);
    if (c.keptUncompressed)
      name = WithColumnKeptUncompressed(name, w, h, c.value);
    // Without settings (decoding -1); with a window's, the mosaic levelled, with a gain, or
    // interpolated.
    for (const auto &[decoding, gain] :
         std::vector<std::pair<int, double>>{{-1, 1.0}, {0, 1.0}, {0, 1.5}, {2, 1.0}})
      for (const int layout : {0, 1, 2}) // columns, rows, grey plane
        for (const bool flip : {false, true})
          for (const bool cropped : {false, true}) {
            const std::string what = std::string(c.what) + ", layout " + std::to_string(layout) +
                                     (flip ? ", flipped" : "") + (cropped ? ", cropped" : "") +
                                     ", decoding " + std::to_string(decoding) + ", gain " +
                                     std::to_string(gain);
            DecodeSettings settings;
            settings.decodingChoice = static_cast<uint16_t>(std::max(decoding, 0));
            settings.levelGain = gain;
            const auto read = [&](const std::string &file, Reading &r) {
              ImageFileIter::UseGreyPlanes(layout == 2);
              r.it.rowMajorPixels = layout > 0 ? 1 : 0;
              r.it.fitsFlip = flip;
              if (cropped) {
                r.it.crop.SetFull(w, h, false);
                r.it.crop.firstColumn = 3;
                r.it.crop.endColumn = w - 4;
                r.it.crop.firstRow = 5;
                r.it.crop.endRow = h - 2;
              }
              FitsReader reader;
              EXPECT_EQ(reader.Open(file.c_str()), 1);
              const bool grey = reader.ReadFrame(0, true, r.it);
              return grey || (c.spec.axes.size() > 2 && r.it.array && r.it.severity >= 0);
            };
            const DecodeSettings *with = decoding >= 0 ? &settings : nullptr;
            Reading got(true, with), expected(true, with);
            ASSERT_TRUE(read(plain, expected)) << what;
            ASSERT_TRUE(read(name, got)) << what;
            EXPECT_EQ(got.it.mosaicCode, expected.it.mosaicCode) << what;
            int32_t pw = 0, ph = 0, qw = 0, qh = 0;
            const uint16_t *p = got.it.GreyPlane(pw, ph), *q = expected.it.GreyPlane(qw, qh);
            ASSERT_EQ(p != nullptr, q != nullptr) << what;
            if (decoding < 0 && c.spec.axes.size() == 2) {
              ASSERT_EQ(p != nullptr, layout == 2) << what;
            }
            if (p) {
              ASSERT_TRUE(q && pw == qw && ph == qh) << what;
              EXPECT_TRUE(std::equal(p, p + int64_t{pw} * ph, q, [&](uint16_t a, uint16_t b) {
                return std::abs(a - b) <= c.tolerance;
              })) << what;
              EXPECT_STREQ(got.it.error.text, expected.it.error.text) << what;
              continue;
            }
            EXPECT_TRUE(SameReading(got, expected, c.tolerance, false)) << what;
          }
  }
}

TEST(FitsReader, TallNarrowTilesReadInChunksOfBandsEitherWayUp) {
  // Tiles a few columns wide and taller than a band are read several bands at a time: chunks
  // that start and end inside the picture's bands, walked down the file and up it.
  const long w = 24, h = 2600;
  const auto value = [](long long k) {
    return static_cast<double>((k / w * 7 + k % w * 13) % 60000);
  };
  for (const int type : {GZIP_1, GZIP_2})
    for (const long tileWidth : {1L, 3L})
      for (const bool flip : {false, true}) {
        const std::string what = std::string(type == GZIP_1 ? "GZIP_1" : "GZIP_2") + ", tiles " +
                                 std::to_string(tileWidth) + " wide" + (flip ? ", flipped" : "");
        const std::string name = TempPath("tall_narrow.fits");
        WriteFitsFile(name,
                      {.bitpix = 16,
                       .axes = {w, h},
                       .numbers = {{"BZERO", 32768}},
                       .compression = type,
                       .tile = {tileWidth, h}},
                      [&](long long k) { return value(k) - 32768; });
        ImageFileIter it(nullptr, nullptr);
        it.fitsFlip = flip;
        ASSERT_TRUE(LoadImageFile(it, name.c_str(), 0, true, 1)) << what;
        const Arry &picture = *it.GetArray();
        for (long y = 0; y < h; ++y)
          for (long x = 0; x < w; ++x) {
            const long stored = flip ? h - 1 - y : y;
            ASSERT_EQ(PixelAt(picture, int(x), int(y)).w[0], value(stored * w + x))
                << what << " at " << x << "," << y;
          }
      }
}

TEST(FitsReader, QuantisedFloatTilesReadAsTheFloatsTheyHold) {
  // A dequantised value is a float of the file's type: cut towards zero as a double, a whole
  // number held as 48199.0 could come in as 48198.
  const std::string name = TempPath("whole_numbers.fits");
  const auto value = [](long long k) { return 40000.0 + static_cast<double>(k * 7919 % 9973); };
  WriteFitsFile(name, {.bitpix = -32, .axes = {kCw, kCh}, .compression = RICE_1, .tile = {kCw, 5}},
                value);
  std::vector<long> axes;
  std::vector<float> floats(static_cast<size_t>(kCw * kCh));
  {
    fitsfile *f = nullptr;
    int st = 0, type = 0, anyNull = 0;
    fits_open_diskfile(&f, name.c_str(), READONLY, &st);
    fits_movabs_hdu(f, 2, &type, &st);
    fits_read_img(f, TFLOAT, 1, kCw * kCh, nullptr, floats.data(), &anyNull, &st);
    fits_close_file(f, &st);
    ASSERT_EQ(st, 0);
  }
  for (bool whole : {false, true}) {
    Reading r;
    ASSERT_TRUE(ReadFrameOf(name, {}, whole, r));
    FitsReader reader;
    ASSERT_EQ(reader.Open(name.c_str()), 1);
    ImageFileIter probe(nullptr, nullptr);
    ASSERT_TRUE(reader.ReadHeader(0, probe));
    const bool flip = reader.FirstRowIsTop(false);
    long differing = 0;
    for (long y = 0; y < kCh; ++y)
      for (long x = 0; x < kCw; ++x) {
        const long row = flip ? kCh - 1 - y : y;
        const float v = floats[static_cast<size_t>(row * kCw + x)];
        differing += PixelAt(*r.it.array, static_cast<int>(x), static_cast<int>(y)).w[0] !=
                     static_cast<int>(v);
      }
    EXPECT_EQ(differing, 0) << (whole ? "whole" : "in bands");
  }
}

TEST(FitsReader, TilesOfOneColumnAreReadWithinABoundOfMemory) {
  // Tiles a column wide and the frame high made the run of values read the whole frame, as
  // doubles, beside the library's decompressed tiles.
  const long w = 1000, h = 5000;
  const FilesWrittenOnce files;
  const std::string name = files.Path("column_tiles.fits");
  ASSERT_TRUE(
      files.Write(name, {.bitpix = -32, .axes = {w, h}, .compression = RICE_1, .tile = {1, h}},
                  [](long long k) { return 100.0 + static_cast<double>(k % 4999) * 0.25; }));
  // The picture and its samples take 50 MB; the values read at once and the library's tiles a
  // strip of whole tiles each, 4 MB (as doubles the values took the frame's 40 MB, and the
  // library kept every tile, 20 MB as floats).
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(80u << 20), [&] {
    Reading r(false);
    return ReadFrameOf(name, {}, false, r) && r.it.array;
  });
}

TEST(FitsReader, TilesOfOneColumnTheLibraryDecodesAreReadWithinABoundOfMemory) {
  // Tiles a column wide read through the library: runs of rows would keep every tile of the
  // frame decompressed in the library beside the run, strips of whole tile columns whose tiles
  // were not dropped after each would leave them all there by the end.
  const long w = 2000, h = 4000;
  const FilesWrittenOnce files;
  const std::string name = files.Path("column_tiles_library.fits");
  ASSERT_TRUE(files.Write(
      name,
      {.bitpix = -32, .axes = {w, h}, .compression = GZIP_1, .tile = {1, h}, .lossless = true},
      [](long long k) { return 100.0 + static_cast<double>(k % 4999); }));
  // The picture and its samples take 80 MB, a strip and the library's copy of its tiles 8 MB;
  // every tile of the frame kept by the library 32 MB more.
  const bool decodeTiles = FitsReader::decodeTiles;
  FitsReader::decodeTiles = false;
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(100u << 20), [&] {
    Reading r(false);
    return ReadFrameOf(name, {}, false, r) && r.it.array;
  });
  FitsReader::decodeTiles = decodeTiles;
}

TEST(FitsReader, PlainFramesBeyondTheMemoryThereIsAreRefusedBeforeTheirPicture) {
  // A frame of 3000 x 3000 16-bit values, whose picture takes 69 MB, where the process can
  // obtain 40 MB: described and loaded, it is refused with the message saying so, the picture
  // never tried.
  const FilesWrittenOnce files;
  const std::string name = files.Path("plain.fits");
  ASSERT_TRUE(files.Write(name, {.bitpix = 16, .axes = {3000, 3000}},
                          [](long long k) { return static_cast<double>(k % 4001); }));
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(40u << 20), [&] {
    ImageFileIter info(nullptr, nullptr);
    ImageFileIter loaded(nullptr, nullptr);
    return !ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY) && SaysNoRoom(info, 69, 40) &&
           !LoadImageFile(loaded, name.c_str(), 0, true, FK_BINARY) && SaysNoRoom(loaded, 69, 40);
  });
}

namespace {

// Frames of 4000 x 2500 pixels (80 MB as the picture) in every kind of tiles and values, each read
// in a limited child: a case each, so that they run side by side.
constexpr long kMemW = 4000, kMemH = 2500;
struct MemoryCase {
  const char *what;
  FitsSpec spec;
  bool zeros = false;
  size_t decodedBytes = 0; // a pixel, for a tile decoded whole
  bool unit = false;       // values of 0..1
  bool window = false;     // read with an image window's settings
};
const MemoryCase kMemoryCases[] = {
    {"plain 16-bit", {.bitpix = 16, .axes = {kMemW, kMemH}}},
    {"Rice 16-bit",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = RICE_1, .tile = {kMemW, 1}}},
    {"gzip 16-bit, tiles of 16 rows",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = GZIP_2, .tile = {kMemW, 16}}},
    {"plain float", {.bitpix = -32, .axes = {kMemW, kMemH}}},
    {"Rice quantised float", {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = RICE_1}},
    {"gzip lossless float",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = GZIP_1, .lossless = true}},
    {"gzip 16-bit, tiles of a column",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = GZIP_1, .tile = {1, kMemH}}},
    {"gzip 16-bit zeros, tiles of a column",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = GZIP_1, .tile = {1, kMemH}},
     true},
    {"gzip quantised float, tiles of a column",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = GZIP_2, .tile = {1, kMemH}}},
    {"gzip lossless float, tiles of a column",
     {.bitpix = -32,
      .axes = {kMemW, kMemH},
      .compression = GZIP_1,
      .tile = {1, kMemH},
      .lossless = true}},
    {"HCOMPRESS 16-bit, tiles of 16 rows",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = HCOMPRESS_1, .tile = {kMemW, 16}}},
    {"HCOMPRESS quantised float, rectangles",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = HCOMPRESS_1, .tile = {500, 100}}},
    {"HCOMPRESS 16-bit, one tile",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = HCOMPRESS_1, .tile = {kMemW, kMemH}},
     false,
     4},
    {"HCOMPRESS quantised float, one tile",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = HCOMPRESS_1, .tile = {kMemW, kMemH}},
     false,
     8},
    {"gzip 16-bit, tiles of a column, a window's settings",
     {.bitpix = 16, .axes = {kMemW, kMemH}, .compression = GZIP_1, .tile = {1, kMemH}},
     false,
     0,
     false,
     true},
    {"gzip 16-bit Bayer, tiles of a column, a window's settings",
     {.bitpix = 16,
      .axes = {kMemW, kMemH},
      .strings = {{"BAYERPAT", "RGGB"}},
      .compression = GZIP_1,
      .tile = {1, kMemH}},
     false,
     0,
     false,
     true},
    {"gzip 16-bit three layers, tiles of a column",
     {.bitpix = 16, .axes = {kMemW, kMemH, 3}, .compression = GZIP_1, .tile = {1, kMemH, 1}}},
    {"gzip quantised float of 0..1, tiles of a column",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = GZIP_1, .tile = {1, kMemH}},
     false,
     0,
     true},
    {"gzip quantised float of 0..1, tiles of a column, a window's settings",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = GZIP_1, .tile = {1, kMemH}},
     false,
     0,
     true,
     true},
    {"Rice quantised float of 0..1, tiles of a column, a window's settings",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = RICE_1, .tile = {1, kMemH}},
     false,
     0,
     true,
     true},
    // Frames of 0..1 in tiles of rows had their samples kept whole for a scale found at the end.
    {"Rice quantised float of 0..1, tiles of a row",
     {.bitpix = -32, .axes = {kMemW, kMemH}, .compression = RICE_1, .tile = {kMemW, 1}},
     false,
     0,
     true},
    {"gzip lossless float of 0..1, tiles of 16 rows, a window's settings",
     {.bitpix = -32,
      .axes = {kMemW, kMemH},
      .compression = GZIP_2,
      .tile = {kMemW, 16},
      .lossless = true},
     false,
     0,
     true,
     true},
};

class CompressedFramesMemory : public testing::TestWithParam<size_t> {};

} // namespace

TEST_P(CompressedFramesMemory, ReadWithinTheMemoryOfTheirPlainFile) {
  // The tiles decoded here were kept as a copy of the whole layer beside the picture: 20 MB more
  // for these 16-bit frames, 40 MB for the float ones. The picture takes 80 MB. Tiles of a
  // column are each as tall as the frame, so a band of rows needs all of them; a frame of zeros
  // has its tiles decoded before it is read, as it might be a bomb. A frame of one HCOMPRESS
  // tile is decoded whole, in place: 4 bytes a pixel more in 32-bit arithmetic, 8 in 64-bit
  // (it took 16 and 20: the coefficients, two levels of the transform and the decoded copy).
  // Tiles of a column read with an image window's settings (the photosites levelled by their
  // colour) kept their whole layer, and so did those of colour layers (which a plain file's read
  // takes a layer of samples for, 20 MB: the strips take none); a frame of 0..1 had its samples
  // read whole before the picture was made, 20 MB, Rice tiles of a column too (the library's), and
  // tiles of rows as well.
  const MemoryCase &c = kMemoryCases[GetParam()];
  SCOPED_TRACE(c.what);
  // Written before it is read: a writer forked after a failed check would fail too.
  const FilesWrittenOnce files;
  const std::string name = files.Path("frame.fits");
  ASSERT_TRUE(files.Write(name, c.spec, [&](long long k) {
    const double v =
        c.zeros ? 0.0 : static_cast<double>(k % 30011) + static_cast<double>(k % 7) * 0.25;
    return c.unit ? v / 30012 : v;
  }));
  static const DecodeSettings windowSettings;
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory((92u << 20) + c.decodedBytes * kMemW * kMemH), [&] {
    Reading r(false, c.window ? &windowSettings : nullptr);
    const bool grey = ReadFrameOf(name, {}, false, r);
    return (grey || c.spec.axes.size() > 2) && r.it.array && r.it.severity >= 0;
  });
}
INSTANTIATE_TEST_SUITE_P(FitsReader, CompressedFramesMemory,
                         testing::Range<size_t>(0, std::size(kMemoryCases)));

namespace {

// The cell of the last tile of the compressed image in HDU 2 filled with 0xFF bytes: a Rice
// stream of raw blocks longer than its cell, a gzip and an HCOMPRESS stream of a wrong magic.
// The same again leaves the file as it is.
bool SpoilLastTile(const std::string &name) {
  fitsfile *f = nullptr;
  int st = 0, type = 0, column = 0;
  LONGLONG rows = 0, length = 0, offset = 0, head = 0, data = 0, end = 0, heap = 0;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  fits_get_colnum(f, CASEINSEN, const_cast<char *>("COMPRESSED_DATA"), &column, &st);
  fits_get_num_rowsll(f, &rows, &st);
  fits_read_descriptll(f, column, rows, &length, &offset, &st);
  fits_get_hduaddrll(f, &head, &data, &end, &st);
  if (!st)
    heap = f->Fptr->heapstart;
  fits_close_file(f, &st);
  if (st || length <= 0)
    return false;
  std::fstream out(name, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(data + heap + offset));
  const std::string spoilt(static_cast<size_t>(length), '\xFF');
  out.write(spoilt.data(), static_cast<std::streamsize>(spoilt.size()));
  return static_cast<bool>(out);
}

} // namespace

TEST(FitsReader, FramesOfFewBytesWithADamagedTileAreRefusedBeforeTheirPicture) {
  // Frames of a few hundred kB whose pictures take 80 MB, more than their bytes may claim up
  // front: every tile must decode before the picture is made. Their last tile does not, and
  // under a limit of memory the picture would not fit in, the frame is refused as a read error,
  // not as memory that ran out.
  const long w = 4000, h = 2500;
  const FitsSpec specs[] = {
      {.bitpix = 16, .axes = {w, h}, .compression = RICE_1, .tile = {kMemW, 1}},
      {.bitpix = 16, .axes = {w, h}, .compression = GZIP_2, .tile = {kMemW, 16}},
      {.bitpix = 16, .axes = {w, h}, .compression = GZIP_1, .tile = {1, h}},
      {.bitpix = 16,
       .axes = {w, h},
       .compression = HCOMPRESS_1,
       .tile = {w, 16},
       .hcompressScale = 2.5f,
       .hcompressSmooth = true},
  };
  const FilesWrittenOnce files;
  std::vector<std::string> names;
  for (const FitsSpec &spec : specs) {
    names.push_back(files.Path("spoilt_" + std::to_string(names.size()) + ".fits"));
    ASSERT_TRUE(files.Write(names.back(), spec, [&](long long k) {
      return 1000.0 + static_cast<double>(k / w / 100);
    }));
    ASSERT_TRUE(SpoilLastTile(names.back()));
    ASSERT_LT(std::filesystem::file_size(names.back()), 1u << 20);
  }
  for (size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(names[k]);
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(40u << 20), [&] {
      Reading r(false);
      return !ReadFrameOf(names[k], {}, false, r) && !r.it.array &&
             std::strcmp(r.it.error.text, kFitsReadError) == 0;
    });
  }
}

TEST(FitsReader, TilesOfOneColumnAreEachReadOnce) {
  // Runs of a few rows made the library walk every tile column for each run, once to find
  // whether the frame lies in 0..1 and again to read it: a frame of many short columns took
  // seconds a column thousand. Read tile by tile, it takes a fraction of a second.
  const long w = 60000, h = 200;
  const FilesWrittenOnce files;
  const std::string name = files.Path("many_columns.fits");
  ASSERT_TRUE(files.Write(name,
                          {.bitpix = -32, .axes = {w, h}, .compression = RICE_1, .tile = {1, h}},
                          [](long long k) { return static_cast<double>(k % 1000) / 1000; }));
  // The picture and its samples take 115 MB, the values read and the library's tiles a few
  // (the library kept every tile, 48 MB more).
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(145u << 20, 6, 120), [&] {
    Reading r(false);
    return ReadFrameOf(name, {}, false, r) && r.it.array && LargestWord(r) > 65000;
  });
}

namespace {

// The compressed frame `name` reads as its plain file, words apart by at most `tolerance`: without
// settings (by columns where its tiles hold whole columns), whole (a window's list of bad pixels)
// and with a window's settings.
void ExpectReadsAsThePlainFile(const std::string &name, const std::string &plain, int tolerance) {
  const DecodeSettings settings;
  for (const int how : {0, 1, 2}) {
    Reading got(true, how == 2 ? &settings : nullptr),
        expected(true, how == 2 ? &settings : nullptr);
    ReadFrameOf(plain, {}, how == 1, expected);
    ReadFrameOf(name, {}, how == 1, got);
    EXPECT_TRUE(SameReading(got, expected, tolerance, false)) << name << ", read " << how;
  }
}

} // namespace

TEST(FitsReader, UnquantisedDoubleTilesOfWholeColumnsReadAsThePlainFile) {
  // astropy keeps the tiles of a 64-bit float frame it cannot quantise (constant or smooth ones)
  // whole, as doubles, in the gzip column: tiles the reader's decoding leaves to the library. In
  // tiles of whole columns (as high as the frame or higher, narrower than it) such frames were
  // refused; described and read by columns, in bands and whole, they read as the plain file.
  if (RunQuiet("/usr/bin/python3 -c 'import astropy.io.fits'") != 0)
    GTEST_SKIP() << "no astropy";
  const std::string folder = TempPath("astropy_double_columns"), script = folder + ".py";
  std::filesystem::create_directories(folder);
  // Tile sizes in the order of the header's axes.
  std::ofstream(script) << R"(import sys
import numpy as np
from astropy.io import fits
y, x = np.mgrid[0:103, 0:157]
frames = {'constant': np.full((103, 157), 1234.5), 'smooth': 100.0 + x * 0.5 + y * 0.25,
          'unit': (x + y) / 260.0}
for name, data in frames.items():
    fits.PrimaryHDU(data).writeto('%s/%s.fits' % (sys.argv[1], name))
    for kind in ['GZIP_1', 'GZIP_2', 'HCOMPRESS_1']:
        for tiles in [[40, 103], [103, 157], [100, 1000]]:
            hdu = fits.CompImageHDU(data, compression_type=kind, tile_size=tiles)
            fits.HDUList([fits.PrimaryHDU(), hdu]).writeto('%s/%s_%s_%dx%d.fits.fz' % (
                sys.argv[1], name, kind, tiles[0], tiles[1]))
)";
  ASSERT_EQ(RunQuiet("/usr/bin/python3 " + script + " " + folder), 0);
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().string();
    if (entry.path().extension() != ".fz")
      continue;
    ++files;
    const std::string frame = entry.path().filename().string();
    const std::string plain = folder + "/" + frame.substr(0, frame.find('_')) + ".fits";
    ASSERT_EQ(QuantisationStep(name), 0) << name;
    ImageFileIter info(nullptr, nullptr);
    EXPECT_TRUE(ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY)) << name;
    ExpectReadsAsThePlainFile(name, plain, 0);
  }
  EXPECT_EQ(files, 27);
}

TEST(FitsReader, ATileOnlyTheLibraryDecodesIsReadByItFromAnyRoad) {
  // A 64-bit float light with a dead and a saturated column: fpack keeps the tiles of those columns
  // unquantised, doubles the reader's decoding leaves to the library, beside quantised ones it
  // decodes itself. In tiles of a column (read by columns, and whole), of a column's half (read in
  // bands) and of three columns, the frame reads as the plain file within the quantisation step.
  if (!HaveTool("fpack"))
    GTEST_SKIP() << "no fpack";
  const auto light = [](long long k) {
    const long long x = k % kCw;
    return x == 123 ? 0.0 : x == 7 ? 65535.0 : 2000 + Sky(k) * 0.1 + (k * 7919 % 61);
  };
  const std::string plain = TempPath("light_f64.fits");
  WriteFitsFile(plain, {.bitpix = -64, .axes = {kCw, kCh}}, [&](long long k) {
    const double v = light(k);
    return v == v ? v : 0.0;
  });
  for (const char *tiles : {"-g -t 1,300", "-g -t 1,150", "-g2 -t 3,300"}) {
    SCOPED_TRACE(tiles);
    const std::string name = TempPath("light_f64.fits.fz");
    ASSERT_EQ(RunQuiet(std::string("fpack ") + tiles + " -O " + name + " " + plain), 0);
    const double step = QuantisationStep(name);
    ASSERT_GT(step, 0) << tiles;
    ImageFileIter info(nullptr, nullptr);
    EXPECT_TRUE(ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY)) << tiles;
    ExpectReadsAsThePlainFile(name, plain, static_cast<int>(std::ceil(step)) + 1);
  }
}
