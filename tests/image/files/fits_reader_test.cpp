
#include "image/files/fits_reader.h"

#include "base/datafile/file_kind.h"
#include "fits_read_util.h"
#include "fits_test_util.h"
#include "image/decode/decode_settings.h"
#include "image/files/image_file_read.h"
#include "support/child_limits.h"

#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace imagefiles_test;

namespace {

// Element k of a w x h x p cube: layer in the upper digits, position below.
double CubeValue(long long k, long long n) { return 1000.0 * (k / n) + (k % n); }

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
