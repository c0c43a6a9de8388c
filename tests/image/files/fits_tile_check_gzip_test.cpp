// The tile check on GZIP tiles: inflated within their tile, streams ending early or inflating to
// other values refused, a GZIP cell beside a tile's own cell left alone.

#include "image/files/fits_tile_check.h"

#include "fits_test_util.h"
#include "fits_tile_check_util.h"
#include "support/child_limits.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zlib.h>

using namespace imagefiles_test;

namespace {

// A gzip member of `zeros` zero bytes, made fast for sizes of gigabytes: a stretch of zeros
// compressed once after a flush (its codes copy from the zeros before) is repeated, and the
// trailer set for the whole.
Bytes GzipOfZeros(uint64_t zeros) {
  constexpr uint64_t kLead = 1 << 20, kStretch = 64 << 20;
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  const Bytes in(1 << 20, 0);
  // n zeros, the last of them with `flush`.
  const auto deflated = [&](uint64_t n, int flush) {
    Bytes part;
    uint8_t buffer[1 << 16];
    for (uint64_t done = 0; done < n;) {
      const uint64_t take = std::min<uint64_t>(n - done, in.size());
      done += take;
      z.next_in = const_cast<Bytef *>(in.data());
      z.avail_in = static_cast<uInt>(take);
      do {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        deflate(&z, done == n ? flush : Z_NO_FLUSH);
        part.insert(part.end(), buffer, buffer + (sizeof buffer - z.avail_out));
      } while (z.avail_out == 0);
    }
    return part;
  };
  EXPECT_GT(zeros, kLead + kStretch);
  const uint64_t stretches = (zeros - kLead) / kStretch;
  Bytes out = deflated(kLead, Z_SYNC_FLUSH);
  const Bytes stretch = deflated(kStretch, Z_SYNC_FLUSH);
  for (uint64_t k = 0; k < stretches; ++k)
    out.insert(out.end(), stretch.begin(), stretch.end());
  const Bytes tail = deflated(zeros - kLead - stretches * kStretch, Z_FINISH);
  out.insert(out.end(), tail.begin(), tail.end());
  deflateEnd(&z);
  // The trailer: CRC-32 and length (modulo 2^32) of all the zeros.
  const uLong mib = crc32(crc32(0, Z_NULL, 0), in.data(), static_cast<uInt>(in.size()));
  uLong crc = crc32(0, Z_NULL, 0);
  for (uint64_t left = zeros; left > 0;) {
    const uint64_t n = std::min<uint64_t>(left, in.size());
    crc = n == in.size() ? crc32_combine(crc, mib, static_cast<z_off_t>(n))
                         : crc32(crc, in.data(), static_cast<uInt>(n));
    left -= n;
  }
  const uint32_t size = static_cast<uint32_t>(zeros);
  for (int b = 0; b < 4; ++b) {
    out[out.size() - 8 + static_cast<size_t>(b)] = static_cast<uint8_t>(crc >> (8 * b));
    out[out.size() - 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(size >> (8 * b));
  }
  return out;
}

} // namespace

TEST(FitsTileCheck, GzipTilesAreInflatedWithinTheirTile) {
  // One tile of 1000 x 1000 16-bit pixels whose stream inflates to 4 GiB and the tile's 2 MB:
  // its trailer, which holds the size modulo 2^32, says 2 MB. The library sized its buffer by the
  // trailer and inflated on, for a minute and gigabytes. Inflated here within the tile's bound.
  const std::string good = TempPath("bomb_good.fits");
  WriteFitsFile(good,
                {.bitpix = 16, .axes = {1000, 1000}, .compression = GZIP_1, .tile = {1000, 1000}},
                [](long long k) { return double(k % 1000); });
  EXPECT_EQ(TileVerdicts(good), std::make_pair(true, true));
  EXPECT_EQ(FirstFramePixels(good).size(), 1000u * 1000u);
  // A tile of one value, its stream a thousandth of it, is taken as well.
  const std::string flat = TempPath("bomb_flat.fits");
  WriteFitsFile(flat,
                {.bitpix = 16, .axes = {1000, 1000}, .compression = GZIP_1, .tile = {1000, 1000}},
                [](long long) { return 5.0; });
  EXPECT_EQ(TileVerdicts(flat), std::make_pair(true, true));

  const Bytes bomb = GzipOfZeros((uint64_t{4} << 30) + 2000000);
  ASSERT_LT(bomb.size(), 6u << 20);
  const GrownHeap grown = GrowHeap(good, TempPath("bomb.fits"), bomb.size(),
                                   [&](long long, uint32_t, uint32_t, uint32_t extraAt) {
                                     return std::pair{static_cast<uint32_t>(bomb.size()), extraAt};
                                   });
  {
    std::fstream out(grown.name, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(grown.heap + grown.extraAt));
    out.write(reinterpret_cast<const char *>(bomb.data()),
              static_cast<std::streamsize>(bomb.size()));
  }
  // The cell is within what a tile of 8 MB may take; its stream is not. Inflated on to its end
  // (seconds), it would still be refused: the inflating stops where the tile is full, on the
  // reader's own decoding and on the check before the library's.
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(512u << 20, 3, 60),
                          [&] { return TileVerdicts(grown.name) == std::make_pair(true, false); });
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(512u << 20, 3, 60),
                          [&] { return FirstFramePixels(grown.name).empty(); });
}

TEST(FitsTileCheck, GzipStreamsEndingBeforeTheirCellAreRefused) {
  // The library takes a cell's last bytes as the stream's trailer: a stream followed by other
  // bytes in its cell is not what it inflates.
  const std::string good = TempPath("short_stream_good.fits");
  WriteFitsFile(good, {.bitpix = 16, .axes = {60, 20}, .compression = GZIP_2, .tile = {60, 4}},
                [](long long k) { return double(k % 700); });
  ASSERT_EQ(TileVerdicts(good), std::make_pair(true, true));
  ASSERT_EQ(FirstFramePixels(good).size(), 60u * 20u);
  bool last = false;
  const GrownHeap grown =
      GrowHeap(good, TempPath("short_stream.fits"), 8,
               [&](long long row, uint32_t length, uint32_t offset, uint32_t extraAt) {
                 // The last stream runs on into the zeros after it.
                 const bool lastRow = row == 5 && offset + length == extraAt;
                 last = last || lastRow;
                 return std::pair{lastRow ? length + 8 : length, offset};
               });
  ASSERT_TRUE(last);
  ExpectRefusedBeforeDecompression(grown.name, 60 * 20);
}

TEST(FitsTileCheck, GzipTilesInflatingToOtherValuesThanTheImagesAreRefused) {
  // The library takes a gzip tile's values by the size it inflates to: a tile of bytes in a
  // 16-bit image it read from a buffer of another size (heap bytes that changed from read to
  // read). A tile must inflate to its pixels in the image's values, as every writer makes it.
  const struct {
    int bitpix;
    const char *as;
  } cases[] = {{8, "16"}, {32, "16"}, {16, " 8"}, {16, "32"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.bitpix) + " as " + c.as);
    const std::string good = TempPath("other_size_good.fits");
    WriteFitsFile(good,
                  {.bitpix = c.bitpix, .axes = {40, 30}, .compression = GZIP_1, .tile = {40, 5}},
                  [](long long k) { return double(k % 100); });
    ASSERT_EQ(TileVerdicts(good), std::make_pair(true, true));
    Bytes bytes = ReadBytes(good);
    const std::string key = "ZBITPIX =";
    const auto card = std::search(bytes.begin() + 2880, bytes.end(), key.begin(), key.end());
    ASSERT_NE(card, bytes.end());
    std::copy_n(c.as, 2, card + 28);
    const std::string other = TempPath("other_size.fits");
    WriteBytes(other, bytes);
    ExpectRefusedBeforeDecompression(other, 40 * 30);
  }
}

TEST(FitsTileCheck, TilesKeptInTheGzipColumnHoldValuesOfTheImagesType) {
  // A float image keeps a tile it cannot quantise (one value throughout) whole, gzipped, in a
  // column of its own, and the library reads that tile as values of ZBITPIX: relabelled as
  // doubles, its floats were read eight bytes a pixel out of a buffer of four.
  const std::string good = TempPath("kept_good.fits");
  WriteFitsFile(good, {.bitpix = -32, .axes = {40, 30}, .compression = RICE_1, .tile = {40, 1}},
                [](long long k) { return k / 40 == 7 ? 5.25 : Ramp(k) * 0.37; });
  EXPECT_EQ(TileVerdicts(good), std::make_pair(true, true));
  ASSERT_EQ(FirstFramePixels(good).size(), 40u * 30u);
  Bytes bytes = ReadBytes(good);
  const std::string key = "ZBITPIX =";
  const auto card = std::search(bytes.begin() + 2880, bytes.end(), key.begin(), key.end());
  ASSERT_NE(card, bytes.end());
  ASSERT_TRUE(std::equal(card + 27, card + 30, "-32"));
  std::copy_n("-64", 3, card + 27);
  const std::string doubles = TempPath("kept_doubles.fits");
  WriteBytes(doubles, bytes);
  ExpectRefusedBeforeDecompression(doubles, 40 * 30);
}

TEST(FitsTileCheck, AGzipCellBesideATilesOwnCellIsLeftAlone) {
  // The library reads a tile from the gzip column only when the tile's own cell is empty: a
  // damaged gzip cell beside a tile's own is never read, and the file reads as the library reads
  // it. Rice tiles narrower than the image, so that the library decodes them.
  const std::string good = TempPath("beside_good.fits");
  WriteFitsFile(good, {.bitpix = -32, .axes = {40, 30}, .compression = RICE_1, .tile = {20, 2}},
                [](long long k) { return k / 80 == 3 ? 5.25 : Ramp(k) * 0.37; });
  const std::vector<uint64_t> pixels = FirstFramePixels(good);
  ASSERT_EQ(pixels.size(), 40u * 30u);
  const std::string beside = TempPath("beside_damaged.fits");
  std::filesystem::copy_file(good, beside, std::filesystem::copy_options::overwrite_existing);
  {
    fitsfile *f = nullptr;
    int st = 0, type = 0, column = 0, own = 0;
    fits_open_diskfile(&f, beside.c_str(), READWRITE, &st);
    fits_movabs_hdu(f, 2, &type, &st);
    fits_get_colnum(f, CASEINSEN, const_cast<char *>("GZIP_COMPRESSED_DATA"), &column, &st);
    fits_get_colnum(f, CASEINSEN, const_cast<char *>("COMPRESSED_DATA"), &own, &st);
    // Tiles 7 and 8 hold rows of one value, kept in the gzip column; tile 1 is Rice-coded.
    LONGLONG kept = 0, keptAt = 0, ownLength = 0, ownAt = 0;
    fits_read_descriptll(f, column, 7, &kept, &keptAt, &st);
    fits_read_descriptll(f, own, 1, &ownLength, &ownAt, &st);
    ASSERT_GT(kept, 3);
    ASSERT_GT(ownLength, 0);
    fits_write_descript(f, column, 1, kept - 3, keptAt, &st); // a stream cut short
    fits_close_file(f, &st);
    ASSERT_EQ(st, 0);
  }
  EXPECT_EQ(LibraryReadStatus(beside, 40 * 30), 0);
  EXPECT_EQ(TileVerdicts(beside), std::make_pair(true, true));
  EXPECT_EQ(FirstFramePixels(beside), pixels);
}
