// The tile check on HCOMPRESS tiles: streams walked to their last read as the library's decoder
// reads them; streams of another size or reading past their cell are refused.

#include "image/files/fits_tile_check.h"

#include "fits_test_util.h"
#include "fits_tile_check_util.h"
#include "image/files/support/hcompress_tiles.h"
#include "support/child_limits.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace imagefiles_test;

TEST(FitsTileCheck, HcompressStreamsOfAnotherSizeThanTheirTileAreRefused) {
  // The library's decoder writes as many pixels as the width and height in the stream say, into
  // a buffer of the tile's pixels. Edge tiles are smaller and sound.
  const std::string good = TempPath("hcompress_good.fits");
  WriteFitsFile(good,
                {.bitpix = 16, .axes = {50, 40}, .compression = HCOMPRESS_1, .tile = {32, 32}},
                [](long long k) { return double(k % 977); });
  EXPECT_EQ(FirstFramePixels(good).size(), 50u * 40u);
  const Bytes original = ReadBytes(good);
  const TableLayout at = LayoutOf(good);
  const size_t tile = at.heap + BigEndian32(&original[at.descriptors + 4]);
  struct Case {
    const char *what;
    size_t at; // byte of the stream
    uint32_t value;
  };
  const Case cases[] = {
      {"width of 4096", 2, 4096},
      {"height of 4096", 6, 4096},
      {"negative width", 2, 0x80000020u},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = original;
    for (int b = 0; b < 4; ++b)
      bytes[tile + c.at + static_cast<size_t>(b)] = static_cast<uint8_t>(c.value >> (24 - 8 * b));
    const std::string name = TempPath("hcompress_damaged.fits");
    WriteBytes(name, bytes);
    ExpectRefusedBeforeDecompression(name, 50 * 40);
    std::remove(name.c_str());
  }
  std::remove(good.c_str());
}

namespace {

// An image whose every tile's cell holds one Hcompress stream, and whether it is read.
struct HcompressTilesCase {
  const char *what;
  long width, height, tileWidth, tileHeight;
  Bytes stream;
  bool read;
};

void ExpectHcompressTilesRead(const HcompressTilesCase &c) {
  SCOPED_TRACE(c.what);
  const std::string name = TempPath("hcompress_tiles.fits");
  ASSERT_TRUE(WriteHcompressTiles(name, c.width, c.height, c.tileWidth, c.tileHeight, c.stream));
  const size_t pixels = static_cast<size_t>(c.width * c.height);
  if (c.read) {
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20),
                            [&] { return FirstFramePixels(name).size() == pixels; });
  } else {
    ExpectRefusedBeforeDecompression(name, pixels);
  }
  std::remove(name.c_str());
}

} // namespace

TEST(FitsTileCheck, HcompressTilesOfOnePixelAcrossDecodeOnlyWithoutPlanesInTheirEmptyQuadrants) {
  // The decoder splits a tile into four quadrants; for a tile one pixel high or wide two of them
  // are empty, and its scratch buffer for them holds nothing. A bit plane coded as a quadtree
  // there (the nybble 0xF, then a code of zero: 1111 111110) writes past that buffer, about
  // 10000 bytes here; the process died. The bits end with the end nybble 0000.
  const HcompressTilesCase cases[] = {
      {"a row, a plane in its empty last quadrant", 40000, 2, 40000, 1,
       HcompressStream(1, 40000, {0, 0, 1}, {0xFF, 0x80, 0x00}), false},
      {"a column, a plane in its empty mixed quadrant", 2, 40000, 1, 40000,
       HcompressStream(40000, 1, {0, 1, 0}, {0xFF, 0xBF, 0xE0, 0x00}), false},
      {"a row, planes only where it has pixels", 40000, 2, 40000, 1,
       HcompressStream(1, 40000, {0, 0, 0}, {0x00, 0x00}), true},
      {"a tile of four rows, cut inside the header", 64, 8, 64, 4,
       [] {
         Bytes s = HcompressStream(4, 64, {0, 0, 0}, {});
         s.resize(24);
         return s;
       }(),
       false},
  };
  for (const HcompressTilesCase &c : cases)
    ExpectHcompressTilesRead(c);
}

namespace {

// The cells of the compressed image's tiles in a file, in the order of the table's rows.
std::vector<Bytes> TileCells(const std::string &name) {
  fitsfile *f = nullptr;
  int st = 0, type = 0, anyNull = 0;
  LONGLONG rows = 0;
  std::vector<Bytes> cells;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  fits_get_num_rowsll(f, &rows, &st);
  for (LONGLONG row = 1; row <= rows && !st; ++row) {
    LONGLONG length = 0, offset = 0;
    fits_read_descriptll(f, 1, row, &length, &offset, &st);
    Bytes cell(static_cast<size_t>(length));
    fits_read_col(f, TBYTE, 1, row, 1, length, nullptr, cell.data(), &anyNull, &st);
    cells.push_back(std::move(cell));
  }
  fits_close_file(f, &st);
  EXPECT_EQ(st, 0);
  return cells;
}

// Pixels of the tile an Hcompress stream's header gives.
int64_t HcompressStreamPixels(const Bytes &s) {
  return int64_t{BigEndian32(&s[2])} * BigEndian32(&s[6]);
}

} // namespace

TEST(FitsTileCheck, HcompressStreamsAreWalkedToTheirLastRead) {
  // The library's decoder reads its bit planes, the end nybble and a sign bit for each pixel
  // they gave a value with no bound. A tile of 4 x 4 pixels has a first quadrant of 2 x 2 and
  // one block in it: 1111 (a quadtree) 011 (the code of 8: its first pixel), 0 and 000 (the
  // end nybble), then from a fresh byte the one sign bit.
  struct Case {
    const char *what;
    Bytes stream;
    bool sound;
  };
  const Case cases[] = {
      {"ending with its last read", HcompressStream(4, 4, {1, 0, 0}, {0xF6, 0x00, 0x00}), true},
      {"a byte to spare", HcompressStream(4, 4, {1, 0, 0}, {0xF6, 0x00, 0x00, 0x00}), true},
      {"the sign bits cut off", HcompressStream(4, 4, {1, 0, 0}, {0xF6, 0x00}), false},
      {"the end nybble cut off", HcompressStream(4, 4, {1, 0, 0}, {0xF6}), false},
      // 1111, then the code 111110 of 0 cut after its fourth bit.
      {"cut inside a quadtree code", HcompressStream(4, 4, {1, 0, 0}, {0xFF}), false},
      // 0000: the plane's four nybbles directly, a byte for two of them.
      {"direct nybbles cut off", HcompressStream(8, 8, {1, 0, 0}, {0x01, 0x10}), false},
      {"planes claimed, no bits", HcompressStream(2048, 2048, {255, 255, 255}, {}), false},
      {"a plane of another code", HcompressStream(4, 4, {1, 0, 0}, {0x50, 0x00}), false},
      {"an end nybble not 0", HcompressStream(4, 4, {0, 0, 0}, {0x10}), false},
      {"no planes, the end nybble alone", HcompressStream(4, 4, {0, 0, 0}, {0x00}), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(
        HcompressTileIsSound(c.stream.data(), c.stream.size(), HcompressStreamPixels(c.stream)),
        c.sound);
  }

  // The library's writer ends each stream with the decoder's last read: every stream whole is
  // taken and every one cut short refused, lossless and lossy, edge tiles of odd sizes, values of
  // 32 bits (the decoder of 64-bit values) and an empty picture.
  const auto noise = [](long long k) { return double((k * 7919 + k / 90 * 31) % 2000); };
  const auto stars = [](long long k) { return k % 97 == 5 ? 30000.0 : double(k % 7); };
  const auto zeros = [](long long) { return 0.0; };
  // A sky's noise: long runs of directly coded planes in wide tiles, short ones in the edge tiles
  // four pixels across, at every bit alignment.
  const auto sky = [](long long k) { return 800.0 + double((k * 2654435761LL >> 7) % 97); };
  struct Writer {
    FitsSpec spec;
    std::function<double(long long)> values;
  };
  const Writer writers[] = {
      {{.axes = {90, 70}, .compression = HCOMPRESS_1, .tile = {32, 32}}, noise},
      {{.axes = {90, 70}, .compression = HCOMPRESS_1, .tile = {37, 25}, .hcompressScale = 4},
       noise},
      {{.axes = {90, 70}, .compression = HCOMPRESS_1, .tile = {90, 4}}, stars},
      {{.bitpix = 32, .axes = {45, 33}, .compression = HCOMPRESS_1, .tile = {45, 33}}, noise},
      {{.axes = {40, 30}, .compression = HCOMPRESS_1, .tile = {40, 30}}, zeros},
      {{.axes = {600, 32}, .compression = HCOMPRESS_1, .tile = {600, 16}}, sky},
      {{.axes = {36, 36}, .compression = HCOMPRESS_1, .tile = {16, 16}}, sky},
  };
  for (const Writer &w : writers) {
    const std::string name = TempPath("hcompress_writer.fits");
    WriteFitsFile(name, w.spec, w.values);
    const std::vector<Bytes> cells = TileCells(name);
    ASSERT_FALSE(cells.empty());
    for (const Bytes &cell : cells) {
      const int64_t pixels = HcompressStreamPixels(cell);
      ASSERT_TRUE(HcompressTileIsSound(cell.data(), cell.size(), pixels)) << cell.size();
      // Every cut of the last bytes, where the sign bits end, and a spread of the others.
      for (size_t cut = kHcompressHeadBytes; cut < cell.size();
           cut += cut + 64 < cell.size() ? 7 : 1)
        ASSERT_FALSE(HcompressTileIsSound(cell.data(), cut, pixels))
            << cut << " of " << cell.size();
    }
    std::remove(name.c_str());
  }
}

namespace {

// How the library's decoder takes a stream placed at the end of a page whose next page cannot be
// read, in a child process: 0 decoded, 1 failed, 2 it read past the stream's last byte (or died).
int LibraryDecodeAtPageEnd(const Bytes &stream, int64_t pixels) {
  const pid_t pid = fork();
  if (pid == 0) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t span = (stream.size() + page - 1) / page * page;
    void *m =
        mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED || mprotect(static_cast<uint8_t *>(m) + span, page, PROT_NONE))
      _exit(3);
    uint8_t *in = static_cast<uint8_t *>(m) + span - stream.size();
    std::memcpy(in, stream.data(), stream.size());
    std::vector<int> values(static_cast<size_t>(pixels));
    int nx = 0, ny = 0, scale = 0, st = 0;
    // As opening a file does: the decoder reports its failures under a lock it already holds,
    // which the library's set-up makes one that may be taken again.
    fits_init_cfitsio();
    fits_hdecompress(in, 0, values.data(), &nx, &ny, &scale, &st);
    _exit(st == 0 ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid)
    return 3;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

} // namespace

TEST(FitsTileCheck, HcompressWalkTakesWhatTheLibrarysDecoderDecodesWithinTheStream) {
  // Streams of the library's coder, cut and with bits flipped after the sizes: the walk takes a
  // stream exactly when the decoder decodes it without reading past its last byte, which a
  // guard page behind the stream turns into a crash.
  struct Picture {
    int rows, columns, scale;
  };
  const Picture pictures[] = {{16, 16, 0}, {23, 37, 0}, {40, 9, 4}, {64, 64, 0}, {4, 16, 0}};
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  int outcomes[3] = {};
  for (const Picture &p : pictures) {
    const int64_t pixels = int64_t{p.rows} * p.columns;
    std::vector<int> values(static_cast<size_t>(pixels));
    for (size_t k = 0; k < values.size(); ++k) // a sky with noise and a few bright pixels
      values[k] = k % 37 == 3 ? 20000 : 500 + static_cast<int>(next() >> 24);
    Bytes coded(static_cast<size_t>(pixels) * 8 + 1024);
    long length = static_cast<long>(coded.size());
    int st = 0;
    fits_hcompress(values.data(), p.rows, p.columns, p.scale,
                   reinterpret_cast<char *>(coded.data()), &length, &st);
    ASSERT_EQ(st, 0);
    coded.resize(static_cast<size_t>(length));
    for (int trial = 0; trial < 150; ++trial) {
      Bytes s = coded;
      const unsigned kind = trial % 3; // cut, a bit flipped, both
      if (kind != 1)
        s.resize(kHcompressHeadBytes + next() % (s.size() - kHcompressHeadBytes + 1));
      if (kind != 0 && s.size() > 22) {
        const size_t at = 22 + next() % (s.size() - 22); // the bit planes' counts and the bits
        s[at] = static_cast<uint8_t>(s[at] ^ (1u << (next() % 8)));
      }
      const int library = LibraryDecodeAtPageEnd(s, pixels);
      ASSERT_LT(library, 3);
      ++outcomes[library];
      ASSERT_EQ(HcompressTileIsSound(s.data(), s.size(), pixels), library == 0)
          << p.rows << " x " << p.columns << ", trial " << trial << ", " << s.size() << " of "
          << coded.size() << " bytes, the library " << library;
    }
  }
  // Each outcome came up often.
  for (const int n : outcomes)
    EXPECT_GT(n, 40);
}

TEST(FitsTileCheck, HcompressTilesReadingPastTheirCellAreRefused) {
  // A stream with a sound header whose bits end before the decoder's reads do: the library read
  // on into the heap behind the cell, taking what it found there for pixels, or died (a tile of
  // 2048 x 2048 claiming 255 planes in each quadrant, in a file of a few kilobytes). A stream
  // that ends with its last read is whole.
  const HcompressTilesCase cases[] = {
      {"planes claimed, no bits", 2048, 2048, 2048, 2048,
       HcompressStream(2048, 2048, {255, 255, 255}, {}), false},
      {"cut inside a quadtree code", 64, 8, 4, 4, HcompressStream(4, 4, {1, 0, 0}, {0xFF}), false},
      {"the sign bits cut off", 64, 8, 4, 4, HcompressStream(4, 4, {1, 0, 0}, {0xF6, 0x00}), false},
      {"ending with its last read", 64, 8, 4, 4,
       HcompressStream(4, 4, {1, 0, 0}, {0xF6, 0x00, 0x00}), true},
  };
  for (const HcompressTilesCase &c : cases)
    ExpectHcompressTilesRead(c);

  // The writer's stream, whole and with its cell a byte shorter: the decoder's last read falls
  // outside.
  const std::string good = TempPath("hcompress_whole.fits");
  WriteFitsFile(good,
                {.bitpix = 16, .axes = {64, 48}, .compression = HCOMPRESS_1, .tile = {64, 48}},
                [](long long k) { return double((k * 7919) % 3001); });
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20),
                          [&] { return FirstFramePixels(good).size() == 64u * 48u; });
  Bytes bytes = ReadBytes(good);
  const size_t at = LayoutOf(good).descriptors;
  const uint32_t length = BigEndian32(&bytes[at]) - 1;
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
  const std::string cut = TempPath("hcompress_cut.fits");
  WriteBytes(cut, bytes);
  ExpectRefusedBeforeDecompression(cut, 64 * 48);
  std::remove(good.c_str());
  std::remove(cut.c_str());
}
