// Compressed frames read as their plain files, whatever the tiles: rows of tiles, tall narrow
// tiles, tiles of columns read a strip at a time, tiles only the library decodes.

#include "image/files/fits_reader.h"

#include "fits_read_util.h"
#include "base/datafile/file_kind.h"
#include "fits_test_util.h"
#include "image/decode/decode_settings.h"
#include "support/child_limits.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace imagefiles_test;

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
