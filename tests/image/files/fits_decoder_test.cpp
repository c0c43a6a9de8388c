// The reader's own decoders of compressed tiles on frames of a camera's size, as other programs
// write them: every value as the library's own read gives it.

#include "image/files/fits_reader.h"
#include "image/files/fits_tiles.h"

#include "fits_test_util.h"
#include "support/child_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace imagefiles_test;

namespace {

constexpr long kFieldW = 3000, kFieldH = 2000;

// A night sky as a 16-bit camera takes it: a background of about 1000 counts with a slight
// gradient and noise of a dozen counts, and 800 stars as Gaussians of 1 to 3 pixels, the
// brightest beyond the camera's full well. Lossless HCOMPRESS codes the noise's bit planes
// directly and the stars' upper planes as quadtrees of thousands of blocks.
std::vector<double> StarField() {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> field(static_cast<size_t>(kFieldW * kFieldH));
  for (long y = 0; y < kFieldH; ++y)
    for (long x = 0; x < kFieldW; ++x) {
      const double u = std::max(unit(random), 1e-12), v = unit(random);
      const double noise = std::sqrt(-2 * std::log(u)) * std::cos(2 * M_PI * v);
      field[static_cast<size_t>(y * kFieldW + x)] = 1000 + 0.02 * x + 0.03 * y + 12 * noise;
    }
  for (int star = 0; star < 800; ++star) {
    const double cx = unit(random) * kFieldW, cy = unit(random) * kFieldH;
    const double sigma = 1 + 2 * unit(random), peak = 100 * std::pow(800.0, unit(random));
    const long reach = static_cast<long>(std::ceil(5 * sigma));
    for (long y = std::max(0L, long(cy) - reach); y <= std::min(kFieldH - 1, long(cy) + reach); ++y)
      for (long x = std::max(0L, long(cx) - reach); x <= std::min(kFieldW - 1, long(cx) + reach);
           ++x)
        field[static_cast<size_t>(y * kFieldW + x)] +=
            peak * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sigma * sigma));
  }
  for (double &v : field)
    v = std::clamp(std::round(v), 0.0, 65535.0);
  return field;
}

// A compressed copy of a frame: what made it, and where it lies.
struct Copy {
  std::string what, name;
};

// The star field stored as unsigned 16-bit, 32-bit integers or floats, and its HCOMPRESS copies
// written by fpack or by astropy: one kind of values and one writer a test, so that they run side
// by side, each making its own copies. The star field is made once per process.
struct Writing {
  size_t plain; // of kPlains
  bool fpack;   // else astropy
};

struct Plain {
  const char *what, *name;
  FitsSpec spec;
  double times, plus;
};
const Plain kPlains[] = {
    {"16-bit",
     "SixteenBit",
     {.bitpix = 16, .axes = {kFieldW, kFieldH}, .numbers = {{"BZERO", 32768}}},
     1,
     -32768},
    {"32-bit", "ThirtyTwoBit", {.bitpix = 32, .axes = {kFieldW, kFieldH}}, 30000, -9e8},
    {"float", "Float", {.bitpix = -32, .axes = {kFieldW, kFieldH}}, 0.01, -3},
};

class FitsDecoderTest : public ::testing::TestWithParam<Writing> {
protected:
  void SetUp() override {
    folder_ = TempDir() / "decoder";
    std::filesystem::create_directories(folder_);
    static const std::vector<double> field = StarField();
    const Plain &p = kPlains[GetParam().plain];
    const std::string script = std::string(ORV_TEST_DATA_DIR) + "/../image/files/hcompress_fits.py";
    const std::string plain = (folder_ / (std::string(p.what) + ".fits")).string();
    WriteFitsFile(plain, p.spec,
                  [&](long long k) { return field[static_cast<size_t>(k)] * p.times + p.plus; });
    if (GetParam().fpack) {
      // fpack quantises floats with a dither seeded from the first tile, not the clock.
      const std::string floats = p.spec.bitpix < 0 ? " -qt 4" : "";
      struct Way {
        const char *what, *options;
      };
      const Way ways[] = {{"fpack -h", "-h"},
                          {"fpack -h -s 16", "-h -s 16"},
                          {"fpack -h -w", "-h -w"},
                          {"fpack -h -w -s 16", "-h -w -s 16"}};
      for (const Way &way : ways) {
        // fpack's default tiles (16 rows) for one frame; a single tile's quadrants are where
        // the quadtrees of a plane grow to thousands of blocks.
        if (p.spec.bitpix != 16 && std::string(way.options).find("-w") == std::string::npos)
          continue;
        const std::string copy =
            (folder_ / (std::string(p.what) + "_" + std::to_string(copies_.size()) + ".fits.fz"))
                .string();
        const std::string command =
            std::string("fpack ") + way.options + floats + " -O '" + copy + "' '" + plain + "'";
        if (RunQuiet(command) != 0) {
          setUpError_ = command + " failed";
          return;
        }
        copies_.push_back({std::string(way.what) + ", " + p.what, copy});
      }
      return;
    }
    std::string command = "/usr/bin/python3 '" + script + "' '" + plain + "'";
    for (const auto &[what, scale, smooth] :
         {std::tuple{"astropy lossless", 0, 0}, std::tuple{"astropy hcomp_scale 16", 16, 0},
          std::tuple{"astropy hcomp_scale 16, smoothed", 16, 1}}) {
      const std::string copy =
          (folder_ / (std::string(p.what) + "_" + std::to_string(copies_.size()) + ".fits"))
              .string();
      command += " '" + copy + ":" + std::to_string(scale) + ":" + std::to_string(smooth) + "'";
      copies_.push_back({std::string(what) + ", " + p.what, copy});
    }
    if (RunQuiet(command) != 0)
      setUpError_ = command + " failed";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::filesystem::path folder_;
  std::vector<Copy> copies_;
  std::string setUpError_;
};

} // namespace

TEST_P(FitsDecoderTest, HcompressFramesOfOtherWritersDecodeAsTheLibraryReadsThem) {
  ASSERT_EQ(setUpError_, "");
  // fpack writes four copies of 16-bit frames (two of the others), astropy three of each.
  ASSERT_EQ(copies_.size(),
            GetParam().fpack ? (kPlains[GetParam().plain].spec.bitpix == 16 ? 4u : 2u) : 3u);
  for (const Copy &copy : copies_) {
    SCOPED_TRACE(copy.what);
    FitsReader reader;
    ASSERT_EQ(reader.Open(copy.name.c_str()), 1);
    ASSERT_TRUE(reader.SelectFrame(0));
    ASSERT_EQ(reader.width, kFieldW);
    FitsTiles tiles;
    ASSERT_TRUE(tiles.Take(reader.file, reader.bytes));
    const LONGLONG n = kFieldW * kFieldH;
    std::vector<double> ours(static_cast<size_t>(n));
    ASSERT_EQ(tiles.ReadValues(1, n, ours.data()), TileRead::Done);
    EXPECT_TRUE(SameValues(ours, LibraryValues<double>(reader, 1, n, TDOUBLE)));
  }
}
INSTANTIATE_TEST_SUITE_P(FitsDecoder, FitsDecoderTest,
                         testing::Values(Writing{0, true}, Writing{0, false}, Writing{1, true},
                                         Writing{1, false}, Writing{2, true}, Writing{2, false}),
                         [](const testing::TestParamInfo<Writing> &info) {
                           return std::string(info.param.fpack ? "Fpack" : "Astropy") +
                                  kPlains[info.param.plain].name;
                         });

namespace {

// A frame as the loader reads it, by the reader's own decoding of tiles or the library's.
struct FrameReading {
  ImageFileIter it{nullptr, nullptr};
  bool read = false;

  FrameReading(const std::string &name, bool ownTiles) {
    const bool kept = FitsReader::decodeTiles;
    FitsReader::decodeTiles = ownTiles;
    FitsReader reader;
    EXPECT_EQ(reader.Open(name.c_str()), 1) << name;
    read = reader.ReadFrame(0, true, it);
    FitsReader::decodeTiles = kept;
  }
  std::string Message() const { return it.error.text ? it.error.text : ""; }
};

} // namespace

TEST(FitsDecoder, ValuesBeyondSixteenBitsAreReportedAsTheLibrarysRoadReportsThem) {
  // 32-bit values of decoded tiles (HCOMPRESS, Rice of 4 bytes) become samples eight at a time:
  // a frame whose values leave the samples' range on one side only is clipped and says so, as
  // the library's road says it (negatives clipped asked about, values above told as such); a
  // frame within the range says nothing.
  constexpr long w = 64, h = 48;
  const auto sky = [](long long k) { return 1000.0 + static_cast<double>(k * 37 % 500); };
  struct Case {
    const char *what;
    FitsSpec spec;
    std::function<double(long long)> value;
    bool clipped; // negatives
    bool above = false;
  };
  const Case cases[] = {
      {"32-bit, some above the range",
       {.bitpix = 32, .axes = {w, h}},
       [&](long long k) { return k % 97 == 5 ? 70000.0 + static_cast<double>(k) : sky(k); },
       false,
       true},
      {"32-bit, some below it",
       {.bitpix = 32, .axes = {w, h}},
       [&](long long k) { return k % 97 == 5 ? -3.0 : sky(k); },
       true},
      {"32-bit, at its ends",
       {.bitpix = 32, .axes = {w, h}},
       [&](long long k) { return k % 97 == 5   ? 65535.0
                                 : k % 89 == 3 ? 0.0
                                               : sky(k); },
       false},
      {"16-bit signed, some below",
       {.bitpix = 16, .axes = {w, h}},
       [&](long long k) { return k % 97 == 5 ? -3.0 : sky(k); },
       true},
      {"16-bit unsigned, at its ends",
       {.bitpix = 16, .axes = {w, h}, .numbers = {{"BZERO", 32768}}},
       [&](long long k) { return k % 97 == 5   ? 32767.0
                                 : k % 89 == 3 ? -32768.0
                                               : sky(k); },
       false},
  };
  const std::pair<int, std::vector<long>> compressions[] = {{RICE_1, {w, 1}},
                                                            {HCOMPRESS_1, {w, 16}}};
  for (const Case &c : cases)
    for (const auto &[compression, tile] : compressions) {
      SCOPED_TRACE(std::string(c.what) + (compression == RICE_1 ? ", Rice" : ", HCOMPRESS"));
      const std::string name = TempPath("beyond_sixteen_bits.fits");
      FitsSpec spec = c.spec;
      spec.compression = compression;
      spec.tile = tile;
      WriteFitsFile(name, spec, c.value);
      const FrameReading ours(name, true), library(name, false);
      ASSERT_TRUE(ours.read && library.read);
      ASSERT_TRUE(ours.it.array && library.it.array);
      EXPECT_TRUE(SameImage(*ours.it.array, *library.it.array));
      EXPECT_EQ(ours.Message(), library.Message());
      EXPECT_EQ(ours.it.severity, library.it.severity);
      EXPECT_EQ(ours.it.loadStatus, library.it.loadStatus);
      EXPECT_EQ(ours.Message().find("Negative Werte wurden abgeschnitten") != std::string::npos,
                c.clipped);
      EXPECT_EQ(ours.Message().find("Zu große Werte wurden abgeschnitten") != std::string::npos,
                c.above);
      EXPECT_EQ((ours.it.loadStatus & 1) != 0, c.clipped);
    }
}

namespace {

// A constant 16-bit frame of one Rice tile: the first value raw, then a code number of four
// bits for each block of 32 (all differences zero), 163842 bytes for its 10.5 million pixels.
constexpr long kRiceW = 4096, kRiceH = 2560;
constexpr uint64_t kRiceCell = 2 + kRiceW * kRiceH / 32 * 4 / 8;

// The cell of the file's first tile, its length and where it lies in the heap.
bool FirstCell(const std::string &name, LONGLONG &length, LONGLONG &offset, bool write = false) {
  fitsfile *f = nullptr;
  int st = 0, type = 0, column = 0;
  fits_open_diskfile(&f, name.c_str(), write ? READWRITE : READONLY, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  fits_get_colnum(f, CASEINSEN, const_cast<char *>("COMPRESSED_DATA"), &column, &st);
  if (write)
    fits_write_descript(f, column, 1, length, offset, &st);
  else
    fits_read_descriptll(f, column, 1, &length, &offset, &st);
  fits_close_file(f, &st);
  return st == 0;
}

} // namespace

TEST(FitsDecoder, ARiceStreamDecodesToABlockForEachCodeNumberAtMost) {
  // A stream of zero blocks, the shortest code there is (3, 4 or 5 bits a block), decodes to
  // the bound's pixels and not one more: the bound is the decoder's own.
  for (const int bytePix : {1, 2, 4})
    for (const int blockSize : {16, 32})
      for (const size_t count : {size_t(bytePix) + 1, size_t(bytePix) + 3, size_t{1000}}) {
        SCOPED_TRACE(std::to_string(bytePix) + " bytes, blocks of " + std::to_string(blockSize) +
                     ", " + std::to_string(count) + " bytes");
        std::vector<uint8_t> stream(count + kRicePadding, 0);
        stream[0] = 0x5A; // the first value
        const uint64_t most = MostRicePixels(count, blockSize, bytePix);
        const int fsBits = bytePix == 1 ? 3 : bytePix == 2 ? 4 : 5;
        EXPECT_EQ(most, (count - size_t(bytePix)) * 8 / size_t(fsBits) * size_t(blockSize));
        std::vector<int32_t> out(most + 1);
        EXPECT_TRUE(
            DecodeRiceTile(stream.data(), count, int64_t(most), blockSize, bytePix, out.data()));
        EXPECT_FALSE(DecodeRiceTile(stream.data(), count, int64_t(most) + 1, blockSize, bytePix,
                                    out.data()));
      }
}

TEST(FitsDecoder, RiceTilesLargerThanTheirStreamsAreRefusedBeforeTheirRoomIsMade) {
  // A file of 160 kB whose one Rice tile takes 21 MB: a byte short, its stream holds two blocks
  // less than the tile, and the frame is refused as a read error before the tile's room is made
  // and filled; with its whole stream it loads.
  const FilesWrittenOnce files;
  const std::string sound = files.Path("rice_sound.fits"),
                    shortened = files.Path("rice_short.fits");
  ASSERT_TRUE(files.Write(
      sound,
      {.bitpix = 16, .axes = {kRiceW, kRiceH}, .compression = RICE_1, .tile = {kRiceW, kRiceH}},
      [](long long) { return 1234.0; }));
  LONGLONG length = 0, offset = 0;
  ASSERT_TRUE(FirstCell(sound, length, offset));
  ASSERT_EQ(static_cast<uint64_t>(length), kRiceCell);
  ASSERT_EQ(MostRicePixels(kRiceCell, 32, 2), static_cast<uint64_t>(kRiceW * kRiceH));
  std::filesystem::copy_file(sound, shortened, std::filesystem::copy_options::overwrite_existing);
  length -= 1;
  ASSERT_TRUE(FirstCell(shortened, length, offset, true));

  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryFilled(8u << 20, 256u << 20), [&] {
    const FrameReading cut(shortened, true);
    return !cut.read && !cut.it.array && cut.Message() == kFitsReadError;
  });
  const FrameReading whole(sound, true);
  ASSERT_TRUE(whole.read && whole.it.array);
  EXPECT_EQ(whole.Message(), "");
  EXPECT_EQ(PixelAt(*whole.it.array, kRiceW - 1, kRiceH - 1).w[0], 1234);
}
