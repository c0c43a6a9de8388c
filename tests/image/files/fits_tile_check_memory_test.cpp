// Files claiming more than their bytes or the memory can hold are refused before they are
// decoded: one large tile, more tiles than their bytes hold, frames beyond the memory there is.

#include "image/files/fits_tile_check.h"

#include "base/datafile/file_kind.h"
#include "fits_test_util.h"
#include "fits_tile_check_util.h"
#include "image/files/fits_reader.h"
#include "image/files/image_file_read.h"
#include "support/child_limits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace imagefiles_test;

TEST(FitsTileCheck, SmallFilesClaimingOneLargeTileAreRefused) {
  // Room for a tile is made before it is decoded, and no multiple of its bytes bounds a sound
  // tile: a file of a few kilobytes whose header claims one tile of 12000 x 12000 pixels (within
  // the memory the process can obtain) or of 60000 x 60000 (beyond it), its stream far too short
  // for such a tile or, for HCOMPRESS, its stream's header claiming the size as well, is refused
  // before such room is filled (an HCOMPRESS decoding clears its tile first), by the reader's
  // decoding and by the library's.
  const struct {
    int compression, bitpix;
  } sources[] = {{HCOMPRESS_1, 16}, {HCOMPRESS_1, 32}, {HCOMPRESS_1, -32},
                 {RICE_1, 16},      {GZIP_1, 16},      {GZIP_2, 32}};
  int n = 0;
  for (const auto &source : sources) {
    const std::string small = TempPath("one_tile_" + std::to_string(n++) + ".fits");
    WriteFitsFile(small,
                  {.bitpix = source.bitpix,
                   .axes = {100, 100},
                   .extension = true,
                   .compression = source.compression,
                   .tile = {100, 100}},
                  [&](long long k) { return NoisyValue(source.bitpix, k); });
    for (const long long side : {12000LL, 60000LL}) {
      std::string claim = small;
      for (const char *key : {"ZNAXIS1", "ZNAXIS2", "ZTILE1", "ZTILE2"})
        claim = WithCard(claim, key, FitsCard(key, side));
      const TableLayout at = LayoutOf(claim);
      const Bytes claimed = ReadBytes(claim);
      for (const bool streamToo : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "compression " << source.compression << ", BITPIX " << source.bitpix << ", "
                     << side << " pixels square" << (streamToo ? ", the stream's header too" : ""));
        if (streamToo && source.compression != HCOMPRESS_1)
          continue;
        Bytes bytes = claimed;
        if (streamToo) {
          const size_t stream = at.heap + BigEndian32(&bytes[at.descriptors + 4]);
          for (const size_t word : {stream + 2, stream + 6})
            for (int b = 0; b < 4; ++b)
              bytes[word + b] = static_cast<uint8_t>(side >> (24 - 8 * b));
        }
        const std::string name = TempPath("one_large_tile.fits");
        WriteBytes(name, bytes);
        ASSERT_LT(bytes.size(), 40000u);
        for (const bool own : {true, false}) {
          SCOPED_TRACE(own ? "decoded by the reader" : "decoded by the library");
          EXPECT_IN_LIMITED_CHILD(testlimits::MemoryFilled(256u << 20, size_t{4} << 30), [&] {
            FitsReader::decodeTiles = own;
            ImageFileIter info(nullptr, nullptr);
            ImageFileIter loaded(nullptr, nullptr);
            return !ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY) &&
                   !LoadImageFile(loaded, name.c_str(), 0, true, FK_BINARY) && loaded.error.text &&
                   std::strcmp(loaded.error.text, kFitsReadError) == 0;
          });
        }
      }
    }
  }
}

TEST(FitsTileCheck, AConstantFrameClaimingMoreTilesThanItsBytesHoldIsRefused) {
  // A constant frame of 3000 x 3000 in HCOMPRESS tiles of 16 rows, as fpack packs it by default,
  // made to claim a hundred times its rows of tiles, each of its tiles given a table row whose
  // cell is the first tile's: its tiles, 26 bytes each at least, would take more than the file
  // holds. A test of its own: its limited child runs the test again up to the check, which in the
  // test of the writers' files made and read all of them a second time.
  constexpr long kSide = 3000;
  const std::string from = TempPath("constant_rows.fits");
  WriteFitsFile(from,
                {.bitpix = 32,
                 .axes = {kSide, kSide},
                 .extension = true,
                 .compression = HCOMPRESS_1,
                 .tile = {kSide, 16}},
                [](long long) { return 1000.0; });
  const TableLayout at = LayoutOf(from);
  const Bytes original = ReadBytes(from);
  Bytes bytes(original.begin(), original.begin() + static_cast<long>(at.descriptors));
  // The card of a key of the compressed HDU's header, and its value.
  const auto cardOf = [&](const char *key, long long &value) {
    const std::string start = std::string(key) + std::string(8 - std::strlen(key), ' ') + "=";
    auto card = bytes.begin() + 2880;
    while (card < bytes.end() && !std::equal(start.begin(), start.end(), card))
      card += 80;
    value = 0;
    if (card < bytes.end())
      std::sscanf(std::string(card + 10, card + 30).c_str(), "%lld", &value);
    return card;
  };
  const auto setCard = [&](const char *key, long long value) {
    long long old = 0;
    const auto card = cardOf(key, old);
    ASSERT_LT(card, bytes.end()) << key;
    const std::string claim = FitsCard(key, value);
    std::fill(card, card + 80, ' ');
    std::copy(claim.begin(), claim.end(), card);
  };
  long long tileRows = 0, tableRows = 0;
  cardOf("ZTILE2", tileRows);
  cardOf("NAXIS2", tableRows);
  ASSERT_GT(tileRows, 0);
  setCard("ZNAXIS2", tableRows * 100 * tileRows);
  setCard("NAXIS2", tableRows * 100);
  const size_t rows = (at.heap - at.descriptors) / 8 * 100;
  for (size_t row = 0; row < rows; ++row)
    bytes.insert(bytes.end(), original.begin() + static_cast<long>(at.descriptors),
                 original.begin() + static_cast<long>(at.descriptors + 8));
  bytes.insert(bytes.end(), original.begin() + static_cast<long>(at.heap), original.end());
  bytes.resize((bytes.size() + 2879) / 2880 * 2880, 0);
  const std::string name = TempPath("constant_claim.fits");
  WriteBytes(name, bytes);
  {
    fitsfile *f = nullptr;
    int st = 0, type = 0;
    ASSERT_EQ(fits_open_diskfile(&f, name.c_str(), READONLY, &st), 0);
    ASSERT_EQ(fits_movabs_hdu(f, 2, &type, &st), 0); // the library takes the claim
    EXPECT_GT(LeastCompressedBytes(f), bytes.size());
    fits_close_file(f, &st);
  }
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
    ImageFileIter info(nullptr, nullptr);
    ImageFileIter loaded(nullptr, nullptr);
    return !ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY) &&
           !LoadImageFile(loaded, name.c_str(), 0, true, FK_BINARY) && loaded.error.text &&
           std::strcmp(loaded.error.text, kFitsReadError) == 0;
  });
}

namespace {

// A constant frame of side x side written by the library in tiles of 16 rows.
std::string ConstantRows(long side, const std::string &to) {
  fitsfile *f = nullptr;
  int st = 0;
  fits_create_diskfile(&f, to.c_str(), &st);
  fits_create_img(f, SHORT_IMG, 0, nullptr, &st);
  fits_set_compression_type(f, HCOMPRESS_1, &st);
  long tile[] = {side, 16}, axes[] = {side, side};
  fits_set_tile_dim(f, 2, tile, &st);
  fits_create_img(f, SHORT_IMG, 2, axes, &st);
  std::vector<short> rows(static_cast<size_t>(side) * 16, 1000);
  for (long y = 0; y < side && !st; y += 16) {
    const long n = std::min(16L, side - y);
    fits_write_img(f, TSHORT, y * side + 1, n * side, rows.data(), &st);
  }
  fits_close_file(f, &st);
  EXPECT_EQ(st, 0);
  return to;
}

} // namespace

TEST(FitsTileCheck, FramesBeyondTheMemoryThereIsAreRefusedBeforeTheyAreDecoded) {
  // Files of a few kilobytes of sound constant frames claiming 20000 x 20000 pixels, whose load
  // takes up to 6.4 GB: one HCOMPRESS tile, HCOMPRESS tiles of 16 rows, one PLIO tile. Where the
  // process can obtain 1 GB, each is refused with the message saying so, with the sizes, described
  // and loaded, before anything of that size is allocated; the same made of 3000 x 3000 pixels
  // loads.
  const struct {
    const char *what;
    std::function<std::string(long side, const std::string &to)> make;
  } kinds[] = {
      {"one HCOMPRESS tile",
       [](long side, const std::string &to) { return ConstantClaim(HCOMPRESS_1, 1000, side, to); }},
      {"HCOMPRESS tiles of 16 rows", ConstantRows},
      {"one PLIO tile",
       [](long side, const std::string &to) { return ConstantClaim(PLIO_1, 0, side, to); }},
  };
  struct Made {
    std::string what, name;
  };
  std::vector<Made> large, fitting;
  for (const auto &kind : kinds) {
    const std::string stem = TempPath("made_" + std::to_string(large.size()));
    large.push_back({kind.what, kind.make(20000, stem + "_large.fits")});
    fitting.push_back({kind.what, kind.make(3000, stem + "_fitting.fits")});
    ASSERT_LT(ReadBytes(large.back().name).size(), 60000u) << kind.what;
  }
  // The picture, or the one tile's values, take 3052 MB; there are 1024 MB at most.
  const bool decodeTiles = FitsReader::decodeTiles;
  EXPECT_IN_LIMITED_CHILD(
      testlimits::MemoryAndTime(size_t{1} << 30, 30, 120), ([&] {
        bool ok = true;
        const size_t before = testlimits::PeakResidentBytes();
        for (const Made &m : large)
          for (const bool own : {true, false}) {
            FitsReader::decodeTiles = own;
            ImageFileIter info(nullptr, nullptr);
            ImageFileIter loaded(nullptr, nullptr);
            const bool described = ReadImageFileInfo(info, m.name.c_str(), 0, FK_BINARY);
            const bool read = LoadImageFile(loaded, m.name.c_str(), 0, true, FK_BINARY);
            if (described || read || !SaysNoRoom(info, 3052, 1024) ||
                !SaysNoRoom(loaded, 3052, 1024)) {
              std::fprintf(stderr, "%s, 20000 pixels square, %s: described: %s; loaded: %s\n",
                           m.what.c_str(), own ? "decoded here" : "by the library",
                           info.error.text ? info.error.text : "fine",
                           loaded.error.text ? loaded.error.text : "fine");
              ok = false;
            }
          }
        FitsReader::decodeTiles = decodeTiles;
        if (testlimits::PeakResidentBytes() - before > (32u << 20)) {
          std::fprintf(stderr, "the refusals took %zu MB\n",
                       (testlimits::PeakResidentBytes() - before) >> 20);
          ok = false;
        }
        for (const Made &m : fitting) {
          ImageFileIter loaded(nullptr, nullptr);
          const Arry *a = LoadImageFile(loaded, m.name.c_str(), 0, true, FK_BINARY)
                              ? loaded.GetArray()
                              : nullptr;
          bool constant = a && a->DimSize(0) == 3000 && a->DimSize(1) == 3000;
          for (int y = 0; constant && y < 3000; y += 101)
            for (int x = 0; constant && x < 3000; x += 37)
              constant = PixelAt(*a, x, y).Bits() == PixelAt(*a, 0, 0).Bits();
          if (!constant) {
            std::fprintf(stderr, "%s, 3000 pixels square: %s\n", m.what.c_str(),
                         loaded.error.text ? loaded.error.text : "other pixels");
            ok = false;
          }
        }
        return ok;
      }));
}
