// The tile check on the table's cells and its heap: cells longer than the file or than their
// tile can need, cells sharing bytes, a heap that is mostly a hole, tiles kept uncompressed.

#include "image/files/fits_tile_check.h"

#include "fits_test_util.h"
#include "fits_tile_check_util.h"
#include "support/child_limits.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zlib.h>

using namespace imagefiles_test;

TEST(FitsTileCheck, AHeapThatIsMostlyAHoleCostsWhatItsTilesHold) {
  // The heap declared 100 GiB long, all but the tiles a hole of the file: the table and the
  // tiles its descriptors name are read and vouched for, nothing else of the heap.
  const std::string name = TempPath("rice_hole.fits");
  WriteRiceFile(name, {16, {64, 48}, {64, 1}});
  const std::vector<uint64_t> pixels = FirstFramePixels(name);
  ASSERT_EQ(pixels.size(), 64u * 48);
  Bytes bytes = ReadBytes(name);
  const TableLayout at = LayoutOf(name);
  const std::string key = "PCOUNT  =";
  const auto card = std::search(bytes.begin() + 2880, bytes.end(), key.begin(), key.end());
  ASSERT_NE(card, bytes.end());
  const long long heap = 100LL << 30;
  const std::string pcount = FitsCard("PCOUNT", heap);
  std::fill(card, card + 80, ' ');
  std::copy(pcount.begin(), pcount.end(), card);
  WriteBytes(name, bytes);
  const uint64_t end = (at.heap + heap + 2879) / 2880 * 2880;
  ASSERT_EQ(truncate(name.c_str(), static_cast<off_t>(end)), 0);
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(256u << 20, 20, 120),
                          [&] { return FirstFramePixels(name) == pixels; });
  std::remove(name.c_str());
}

namespace {

// The one-row tiles of the 64 x 4 image `from` (values `value`) with a column UNCOMPRESSED_DATA
// of type `form` added, as writers before 2011 kept a tile they could not compress: tile 2's
// compressed cell emptied and `values` of its values (repeated) in that column, or none at an
// offset of the heap.
template <class V>
std::string KeptUncompressed(const std::string &from, const char *form, long values, V value) {
  const std::string to = TempPath("kept_uncompressed.fits");
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  fitsfile *f = nullptr;
  int st = 0, type = 0;
  fits_open_diskfile(&f, to.c_str(), READWRITE, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  char column[] = "UNCOMPRESSED_DATA";
  fits_insert_col(f, 2, column, const_cast<char *>(form), &st);
  std::vector<double> row(static_cast<size_t>(values));
  for (long k = 0; k < values; ++k)
    row[static_cast<size_t>(k)] = value(64 + k % 64);
  if (values > 0)
    fits_write_col(f, TDOUBLE, 2, 2, 1, values, row.data(), &st);
  else
    fits_write_descript(f, 2, 2, 0, 8, &st);
  fits_write_descript(f, 1, 2, 0, 0, &st);
  fits_close_file(f, &st);
  EXPECT_EQ(st, 0);
  return to;
}

} // namespace

TEST(FitsTileCheck, TilesKeptUncompressedHoldTheirTileExactly) {
  // For a tile whose compressed cell is empty the library reads the values of the column
  // UNCOMPRESSED_DATA, as many as that column's cell says, into a buffer of one tile: 100000 of
  // them overran it (the process died). A cell of the tile's values exactly, of a plain number
  // type, is read as writers meant it; any other is refused before the library reads it.
  const auto value = [](long long k) { return double(k * 7919 % 4001); };
  struct Case {
    const char *what;
    int compression;
    const char *form;
    long values;
    bool read;
  };
  const Case cases[] = {
      {"rice, the tile's values", RICE_1, "1PI", 64, true},
      {"gzip, the tile's values", GZIP_1, "1PI", 64, true},
      {"rice, the tile's values as doubles", RICE_1, "1PD", 64, true},
      {"rice, 100000 values", RICE_1, "1PI", 100000, false},
      {"gzip, 100000 values", GZIP_1, "1PI", 100000, false},
      {"rice, a value short", RICE_1, "1PI", 63, false},
      {"rice, no values", RICE_1, "1PI", 0, false},
      {"rice, complex values", RICE_1, "1PC", 64, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string good = TempPath("uncompressed_good.fits");
    WriteFitsFile(good,
                  {.bitpix = 16, .axes = {64, 4}, .compression = c.compression, .tile = {64, 1}},
                  value);
    const std::vector<uint64_t> pixels = FirstFramePixels(good);
    ASSERT_EQ(pixels.size(), 64u * 4u);
    const std::string name = KeptUncompressed(good, c.form, c.values, value);
    EXPECT_EQ(TileVerdicts(name).first, c.read);
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [&] {
      const std::vector<uint64_t> read = FirstFramePixels(name);
      return c.read ? read == pixels : read.empty();
    });
  }
}

TEST(FitsTileCheck, TileCellsLongerThanTheFileAreRefused) {
  // The library allocates and reads a tile's cell as long as its descriptor says, for every
  // compression type: a cell of 60 MB in a file of a few kilobytes took that much memory and
  // long seconds before the tile failed.
  const std::string good = TempPath("hcompress_cell.fits");
  WriteFitsFile(good,
                {.bitpix = 16, .axes = {64, 64}, .compression = HCOMPRESS_1, .tile = {64, 64}},
                [](long long k) { return double(k % 977); });
  Bytes bytes = ReadBytes(good);
  const size_t at = LayoutOf(good).descriptors;
  const uint32_t length = 60u << 20;
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
  const std::string name = TempPath("hcompress_long_cell.fits");
  WriteBytes(name, bytes);
  EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(512u << 20, 60, 120), [&] {
    const size_t before = testlimits::PeakResidentBytes();
    const bool refused = FirstFramePixels(name).empty();
    return refused && testlimits::PeakResidentBytes() - before < (16u << 20);
  });
  EXPECT_EQ(FirstFramePixels(good).size(), 64u * 64u);
}

namespace {

std::atomic<uint64_t> bytesRead{0};
ssize_t CountingRead(int fd, void *out, size_t n, off_t offset) {
  const ssize_t got = ::pread(fd, out, n, offset);
  if (got > 0)
    bytesRead += static_cast<uint64_t>(got);
  return got;
}

} // namespace

TEST(FitsTileCheck, CellsLongerThanTheirTileCanNeedAreRefused) {
  // Every cell is read whole, by the library and by the reader's own Rice decoding: a cell is
  // refused unread when it is longer than its tile's stream can be, here one byte (or word)
  // longer, or spanning a gigabyte that is a hole of the file. The files as written are taken.
  struct Case {
    const char *what;
    FitsSpec spec;
    uint64_t longer; // elements beyond the bound; 0: a cell of a gigabyte
  };
  const Case cases[] = {
      {"rice 16", {.bitpix = 16, .axes = {64, 24}, .compression = RICE_1, .tile = {64, 1}}, 1},
      {"rice 8", {.bitpix = 8, .axes = {64, 24}, .compression = RICE_1, .tile = {64, 2}}, 1},
      {"rice 32", {.bitpix = 32, .axes = {64, 24}, .compression = RICE_1, .tile = {64, 1}}, 1},
      {"rice 16 over a hole",
       {.bitpix = 16, .axes = {64, 24}, .compression = RICE_1, .tile = {64, 1}},
       0},
      {"gzip 1", {.bitpix = 16, .axes = {64, 24}, .compression = GZIP_1, .tile = {64, 1}}, 1},
      {"gzip 2", {.bitpix = 32, .axes = {64, 24}, .compression = GZIP_2, .tile = {16, 4}}, 1},
      {"plio", {.bitpix = 16, .axes = {64, 24}, .compression = PLIO_1, .tile = {64, 1}}, 1},
      {"hcompress",
       {.bitpix = 16, .axes = {64, 24}, .compression = HCOMPRESS_1, .tile = {64, 4}},
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string good = TempPath("cell_good.fits");
    WriteFitsFile(good, c.spec, [](long long k) { return double(k * 7919 % 4001); });
    EXPECT_EQ(TileVerdicts(good), std::make_pair(true, true));
    const std::vector<uint64_t> pixels = FirstFramePixels(good);
    EXPECT_EQ(pixels.size(), 64u * 24u);

    fitsfile *f = nullptr;
    int st = 0, type = 0;
    fits_open_diskfile(&f, good.c_str(), READONLY, &st);
    fits_movabs_hdu(f, 2, &type, &st);
    const uint64_t tilePixels = static_cast<uint64_t>(c.spec.tile[0] * c.spec.tile[1]);
    const uint64_t bound = MaxSoundCellLength(*f->Fptr, tilePixels, false);
    fits_close_file(f, &st);
    ASSERT_GT(bound, tilePixels / 2);
    const uint64_t length = c.longer ? bound + c.longer : uint64_t{1} << 30;
    const int element = c.spec.compression == PLIO_1 ? 2 : 1;
    // The second tile's cell starts where the bytes added to the heap start.
    const GrownHeap grown = GrowHeap(
        good, TempPath("cell_long.fits"), length * element,
        [&](long long row, uint32_t l, uint32_t o, uint32_t extraAt) {
          return row == 2 ? std::pair{static_cast<uint32_t>(length), extraAt} : std::pair{l, o};
        });
    EXPECT_EQ(TileVerdicts(grown.name), std::make_pair(false, false));
    EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(256u << 20, 20, 60), [&] {
      const PositionedReadScope counting(CountingRead);
      bytesRead = 0;
      return FirstFramePixels(grown.name).empty() && bytesRead < (uint64_t{1} << 20);
    });
  }
}

TEST(FitsTileCheck, CellsNamingTheSameBytesCountThemOnce) {
  // Tiles whose cells all name the first tile's bytes: each is decoded whole, so the same bytes
  // would fill the picture once for every tile. A picture the bytes they cover could fill up
  // front is taken; one they could not is refused before any tile is decoded.
  for (const long rows : {64L, 8192L}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    const std::string good = TempPath("shared_good.fits");
    WriteFitsFile(good,
                  {.bitpix = 16, .axes = {1024, rows}, .compression = RICE_1, .tile = {1024, 1}},
                  [](long long k) { return double(k % 1024 * 7 % 1000); });
    EXPECT_EQ(TileVerdicts(good), std::make_pair(true, true));
    std::pair<uint32_t, uint32_t> first;
    const GrownHeap shared = GrowHeap(good, TempPath("shared.fits"), 0,
                                      [&](long long row, uint32_t l, uint32_t o, uint32_t) {
                                        if (row == 1)
                                          first = {l, o};
                                        return first;
                                      });
    const bool small = rows == 64;
    EXPECT_EQ(TileVerdicts(shared.name), std::make_pair(small, small));
    EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(256u << 20, 20, 60), [&] {
      const std::vector<uint64_t> pixels = FirstFramePixels(shared.name);
      if (!small)
        return pixels.empty();
      // Every row as the first.
      const std::vector<uint64_t> rowsOfGood = FirstFramePixels(good);
      if (pixels.size() != 1024u * 64u || rowsOfGood.size() != pixels.size())
        return false;
      for (size_t k = 0; k < pixels.size(); ++k)
        if (pixels[k] != pixels[k % 1024] || pixels[k % 1024] != rowsOfGood[k % 1024])
          return false;
      return true;
    });
  }
}

namespace {

// The file's bytes as one gzip member, as archives hand FITS files out.
void GzipFile(const std::string &from, const std::string &to) {
  const Bytes in = ReadBytes(from);
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  Bytes out(deflateBound(&z, static_cast<uLong>(in.size())));
  z.next_in = const_cast<Bytef *>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  WriteBytes(to, out);
}

} // namespace

TEST(FitsTileCheck, ManyTilesOverOneLongCellAreRefusedUnread) {
  // 20000 one-row tiles whose cells all name one range of 4 MiB: read whole for every tile, they
  // took minutes (more from a file compressed whole, read from memory). Refused before a tile is
  // read, the file's bytes read about once.
  const std::string good = TempPath("one_range_good.fits");
  WriteFitsFile(good, {.bitpix = 16, .axes = {64, 20000}, .compression = RICE_1, .tile = {64, 1}},
                [](long long k) { return double(k % 977); });
  const uint32_t length = 4u << 20;
  const GrownHeap grown = GrowHeap(good, TempPath("one_range.fits"), length,
                                   [&](long long, uint32_t, uint32_t, uint32_t extraAt) {
                                     return std::pair{length, extraAt};
                                   });
  const std::string packed = TempPath("one_range.fits.gz");
  GzipFile(grown.name, packed);
  EXPECT_EQ(TileVerdicts(grown.name), std::make_pair(false, false));
  const uint64_t fileSize = std::filesystem::file_size(grown.name);
  for (const std::string &name : {grown.name, packed}) {
    SCOPED_TRACE(name);
    EXPECT_IN_LIMITED_CHILD(testlimits::MemoryAndTime(512u << 20, 20, 60), [&] {
      const PositionedReadScope counting(CountingRead);
      bytesRead = 0;
      return FirstFramePixels(name).empty() && bytesRead < 2 * fileSize;
    });
  }
}
