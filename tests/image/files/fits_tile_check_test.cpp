#include "base/datafile/file_kind.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_tile_check.h"
#include "image/files/image_file_read.h"

#include "fits_test_util.h"
#include "image/files/support/hcompress_tiles.h"
#include "support/child_limits.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace imagefiles_test;

namespace {

using Bytes = std::vector<uint8_t>;

struct RiceSpec {
  int bitpix;
  std::vector<long> axes;
  std::vector<long> tile;
  int blockSize = 0; // 0: the library's default
};

// Values in the unsigned 16-bit range the reader delivers without clipping: noise for Rice
// codes of several widths, flat stretches for zero blocks, alternating extremes for directly
// coded blocks.
double NoisyValue(int bitpix, long long k) {
  const long long r = (k * 2654435761LL) % 1000;
  const double high = bitpix == 8 ? 250 : bitpix == 16 ? 30000 : 65000;
  if (k % 211 < 40)
    return k % 2 ? high : 0;
  const double v = k % 97 < 40 ? 50 : 20 + r % 60;
  return bitpix < 0 ? v * 0.37 + r * 1e-3 : v * (bitpix == 8 ? 1 : 3);
}

void WriteRiceFile(const std::string &name, const RiceSpec &spec) {
  fitsfile *f = nullptr;
  int st = 0;
  ASSERT_EQ(fits_create_diskfile(&f, name.c_str(), &st), 0);
  fits_set_compression_type(f, RICE_1, &st);
  std::vector<long> tile = spec.tile;
  fits_set_tile_dim(f, static_cast<int>(tile.size()), tile.data(), &st);
  std::vector<long> axes = spec.axes;
  fits_create_img(f, spec.bitpix, static_cast<int>(axes.size()), axes.data(), &st);
  if (spec.blockSize) // the writer takes the block size from the header
    fits_update_key(f, TINT, "ZVAL1", const_cast<int *>(&spec.blockSize), nullptr, &st);
  long long n = 1;
  for (long a : axes)
    n *= a;
  // The writer compresses integer images only from values of their own type.
  auto write = [&]<class T>(int type, T) {
    std::vector<T> data(static_cast<size_t>(n));
    for (long long k = 0; k < n; ++k)
      data[static_cast<size_t>(k)] = static_cast<T>(NoisyValue(spec.bitpix, k));
    fits_write_img(f, type, 1, n, data.data(), &st);
  };
  switch (spec.bitpix) {
  case 8:
    write(TBYTE, uint8_t{});
    break;
  case 16:
    write(TSHORT, int16_t{});
    break;
  case 32:
    write(TINT, int32_t{});
    break;
  default:
    write(TFLOAT, float{});
  }
  fits_close_file(f, &st);
  ASSERT_EQ(st, 0);
}

Bytes ReadBytes(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string &name, const Bytes &bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Where the descriptors (length, offset; 32 bits each) and the heap of the compressed HDU lie.
struct TableLayout {
  size_t descriptors = 0, heap = 0;
};

TableLayout LayoutOf(const std::string &name) {
  fitsfile *f = nullptr;
  int st = 0, type = 0;
  LONGLONG head = 0, data = 0, end = 0, rows = 0;
  long rowBytes = 0;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  fits_get_hduaddrll(f, &head, &data, &end, &st);
  fits_get_num_rowsll(f, &rows, &st);
  fits_read_key(f, TLONG, "NAXIS1", &rowBytes, nullptr, &st);
  fits_close_file(f, &st);
  EXPECT_EQ(st, 0);
  return {static_cast<size_t>(data), static_cast<size_t>(data + rows * rowBytes)};
}

uint32_t BigEndian32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The pixels of the file's first frame as the reader delivers them; empty when it fails.
std::vector<uint64_t> FirstFramePixels(const std::string &name) {
  std::vector<uint64_t> pixels;
  FitsReader reader;
  if (reader.Open(name.c_str()) != 1)
    return pixels;
  ImageFileIter it(nullptr, nullptr);
  reader.ReadFrame(0, true, it);
  if (it.severity == -1 || !it.array)
    return pixels;
  for (int y = 0; y < reader.height; ++y)
    for (int x = 0; x < reader.width; ++x)
      pixels.push_back(PixelAt(*it.array, x, y).Bits());
  return pixels;
}

// The current HDU's check verdicts for the compressed image of a file: cells bounded, tiles sound.
std::pair<bool, bool> TileVerdicts(const std::string &name) {
  fitsfile *f = nullptr;
  int st = 0, type = 0;
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  FitsFileBytes held;
  EXPECT_TRUE(held.Open(name.c_str()));
  const bool bounded = TileCellsAreBounded(f, held);
  const bool sound = CompressedTilesAreSound(f, held);
  fits_close_file(f, &st);
  return {bounded, sound};
}

// The damaged tile-compressed file is refused by the tile check and by every read of the reader,
// in a child, as a decoder running past its tile's bytes may take the process down.
void ExpectRefusedBeforeDecompression(const std::string &name, size_t pixels) {
  EXPECT_FALSE(TileVerdicts(name).second);

  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
    FitsReader reader;
    if (reader.Open(name.c_str()) != 1)
      return false;
    for (const bool want16 : {true, false}) {
      ImageFileIter it(nullptr, nullptr);
      if (reader.ReadFrame(0, want16, it) || !it.error.text ||
          std::strcmp(it.error.text, kFitsReadError) != 0)
        return false;
    }
    // Reading the layer directly is refused too.
    std::vector<uint16_t> samples(pixels);
    bool overflow = false;
    return reader.SelectFrame(0) && !reader.ReadLayer16(0, false, samples.data(), overflow);
  });
}

} // namespace

TEST(FitsTileCheck, RiceStreamsEndingEarlyAreRefused) {
  struct Case {
    const char *what;
    Bytes bytes;
    int64_t pixels;
    int blockSize, bytePix;
    bool sound;
  };
  const Case cases[] = {
      // 16-bit: first value, then the FS field 0000 (a zero block) and no further bits.
      {"zero block", {0x12, 0x34, 0x00}, 32, 32, 2, true},
      {"no byte after the first value", {0x12, 0x34}, 1, 32, 2, false},
      {"first value cut", {0x12}, 1, 32, 2, false},
      // Two zero blocks take 8 bits, a third needs a further byte.
      {"zero blocks", {0x00, 0x00, 0x00}, 64, 32, 2, true},
      {"zero blocks past the end", {0x00, 0x00, 0x00}, 65, 32, 2, false},
      // FS field 0010 (fs 1), then only zero bits: the one bit of the Rice code never comes.
      {"rice code of zeros", {0x00, 0x00, 0x20, 0x00, 0x00, 0x00}, 4, 32, 2, false},
      // fs 1, codes "10" "10" "10" "10": four pixels in the byte's last four bits and the next.
      {"rice codes", {0x00, 0x00, 0x2a, 0xa0}, 4, 32, 2, true},
      {"rice codes, fs bits missing", {0x00, 0x00, 0x2a}, 4, 32, 2, false},
      // 8-bit, FS field 111 (fsmax 6 + 1): two directly coded pixels need 3 + 16 bits.
      {"direct", {0x05, 0xe0, 0x00, 0x00}, 2, 32, 1, true},
      {"direct cut", {0x05, 0xe0, 0x00}, 2, 32, 1, false},
      // 32-bit, FS field 11010 (fsmax 25 + 1), one pixel of 32 bits.
      {"direct 32", {0, 0, 0, 0, 0xd0, 0, 0, 0, 0}, 1, 32, 4, true},
      {"direct 32 cut", {0, 0, 0, 0, 0xd0, 0, 0, 0}, 1, 32, 4, false},
      {"no block size", {0x12, 0x34, 0x00}, 32, 0, 2, false},
      {"unknown byte count decodes as 4", {0x12, 0x34, 0x00}, 1, 32, 3, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RiceTileIsSound(c.bytes.data(), c.bytes.size(), c.pixels, c.blockSize, c.bytePix),
              c.sound)
        << c.what;
}

TEST(FitsTileCheck, ValidRiceImagesLoadAsTheirPlainCopies) {
  const RiceSpec specs[] = {
      {8, {45, 21}, {16, 8}},        {16, {45, 21}, {16, 8}},     {32, {45, 21}, {16, 8}},
      {-32, {45, 21}, {16, 8}},      {16, {45, 21}, {45, 1}, 16}, {8, {37, 5}, {10, 4}, 7},
      {16, {45, 21, 3}, {16, 8, 1}}, {32, {30, 9}, {30, 9}, 100},
  };
  for (const RiceSpec &spec : specs) {
    SCOPED_TRACE(std::to_string(spec.bitpix) + " bits, " + std::to_string(spec.axes.size()) +
                 " axes, block " + std::to_string(spec.blockSize));
    const std::string rice = TempPath("rice.fits"), plain = TempPath("plain.fits");
    WriteRiceFile(rice, spec);
    // The plain copy holds the values CFITSIO decodes (floats are quantised).
    std::vector<long> axes;
    const std::vector<double> values = ReadAllElements(rice, axes);
    ASSERT_EQ(axes, spec.axes);
    WriteFitsFile(plain, {spec.bitpix, spec.axes, {}, {}},
                  [&](long long k) { return values[static_cast<size_t>(k)]; });

    EXPECT_EQ(TileVerdicts(rice), std::make_pair(true, true));

    const std::vector<uint64_t> fromRice = FirstFramePixels(rice);
    EXPECT_EQ(fromRice.size(), static_cast<size_t>(spec.axes[0] * spec.axes[1]));
    const std::vector<uint64_t> fromPlain = FirstFramePixels(plain);
    if (spec.bitpix > 0) {
      EXPECT_TRUE(fromRice == fromPlain);
    } else { // CFITSIO rounds quantised values into 16 bits apart from stored floats
      ASSERT_EQ(fromRice.size(), fromPlain.size());
      for (size_t i = 0; i < fromRice.size(); ++i)
        for (int w = 0; w < 64; w += 16)
          ASSERT_NEAR(uint16_t(fromRice[i] >> w), uint16_t(fromPlain[i] >> w), 1) << i;
    }
  }
}

TEST(FitsTileCheck, DamagedRiceTilesAreRefusedBeforeDecompression) {
  // Tiles large enough that the library keeps their bytes in a mapping of their own, whose end
  // a decoder running on through zeros soon reaches; the second tile is damaged.
  const std::string good = TempPath("rice_good.fits");
  WriteRiceFile(good, {16, {512, 512}, {512, 256}});
  const Bytes original = ReadBytes(good);
  const TableLayout at = LayoutOf(good);
  const size_t row = 1, descriptor = at.descriptors + 8 * row;
  const uint32_t length = BigEndian32(&original[descriptor]);
  const size_t tile = at.heap + BigEndian32(&original[descriptor + 4]);
  ASSERT_GT(length, 8u);

  struct Damage {
    const char *what;
    size_t from, to;             // bytes set to zero
    uint32_t newLength;          // 0: the descriptor is kept
    bool nameOutOfOrder = false; // ZNAME2 = 'BYTEPIX' renamed ZNAME3: the library still uses it
  };
  const Damage damages[] = {
      // The first value and the FS field of a Rice-coded block kept, the codes after it zeroed.
      {"codes zeroed", tile + 3, tile + length, 0},
      {"codes and all later tiles zeroed", tile + 3, original.size(), 0},
      {"descriptor length cut", 0, 0, length / 2},
      {"descriptor length of the first value only", 0, 0, 2},
      {"codes zeroed, BYTEPIX named out of order", tile + 3, tile + length, 0, true},
  };
  for (const Damage &d : damages) {
    SCOPED_TRACE(d.what);
    Bytes bytes = original;
    std::fill(bytes.begin() + d.from, bytes.begin() + d.to, 0);
    if (d.nameOutOfOrder) {
      const std::string name = "ZNAME2  ";
      const auto card = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
      ASSERT_NE(card, bytes.end());
      card[5] = '3';
    }
    if (d.newLength)
      for (int b = 0; b < 4; ++b)
        bytes[descriptor + b] = static_cast<uint8_t>(d.newLength >> (24 - 8 * b));
    const std::string name = TempPath("rice_damaged.fits");
    WriteBytes(name, bytes);

    ExpectRefusedBeforeDecompression(name, 512 * 512);
  }
}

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

TEST(FitsTileCheck, HostileCompressedHeadersAreNotParsed) {
  // Values that make CFITSIO divide by zero, overrun a buffer or allocate beyond reason while it
  // moves to the HDU. The library finds a value after the first '=' of a card, names a HIERARCH
  // card by what follows that word, and looks keywords up by name whatever their case.
  const std::string good = TempPath("rice_header.fits");
  WriteRiceFile(good, {16, {32, 8}, {32, 1}});
  const Bytes original = ReadBytes(good);
  struct Case {
    std::string replaced; // the first columns of the card replaced; empty: the card's own
    std::string card;
  };
  const Case cases[] = {
      {"", "ZTILE2  =                    0"},
      {"", "ZTILE2  =  0                 1"},
      {"", "ZTILE1  = 'BLOCKSIZE'"},
      {"", "ZNAXIS1 =                    0"},
      {"", "ZVAL1   =                    0"},
      {"", "ZVAL1   =                    F"}, // a logical the library takes as 0
      {"", "ZVAL2   =           (        2"},
      {"", "NAXIS1  =     \"              8"},
      {"", "TFIELDS =           1000000000"},
      {"", "NAXIS2  =$                   8"},
      {"", "TTYPE1  =999999999999999999999999999999999999999999999999999999999999999999999"},
      {"", "TTYPE1  = 'COMPRESSED_DATA"},
      {"ZTILE2  ", "ZTILE2 =0"},
      {"ZVAL1   ", "zval1   =                    0"},
      {"ZTILE1  ", "HIERARCH ZTILE1 = 0"},
      {"TFIELDS ", "TFIELDS   =         1000000000"},
  };
  EXPECT_TRUE(HeaderSafeInFile(good, 2880));
  const auto replaced = [&](const std::string &key, const std::string &card) {
    Bytes bytes = original;
    const auto at = std::search(bytes.begin() + 2880, bytes.end(), key.begin(), key.end());
    EXPECT_NE(at, bytes.end());
    std::fill(at, at + 80, ' ');
    std::copy(card.begin(), card.end(), at);
    const std::string name = TempPath("rice_hostile_header.fits");
    WriteBytes(name, bytes);
    return name;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.card);
    const std::string name =
        replaced(c.replaced.empty() ? c.card.substr(0, 8) : c.replaced, c.card);
    EXPECT_FALSE(HeaderSafeInFile(name, 2880));
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
      FitsReader reader;
      return reader.Open(name.c_str()) == 0 && CountFitsFrames(name.c_str()) == 0;
    });
  }
  // The library takes ZVAL1 of a Rice image for its block size whatever ZNAME1 names, and
  // divided by the 0 here: a ZNAME1 of another name, none, or one the check cannot read.
  for (const std::string &name1 :
       {std::string("ZNAME1  = 'OTHER'"), std::string("COMMENT no name of the first parameter"),
        std::string("ZNAME1  \x05\0\0\0= 'BLOCKSIZE'", 25)}) {
    SCOPED_TRACE(name1.substr(0, 20));
    Bytes bytes = original;
    const auto put = [&](const std::string &key, const std::string &card) {
      const auto at = std::search(bytes.begin() + 2880, bytes.end(), key.begin(), key.end());
      ASSERT_NE(at, bytes.end());
      std::fill(at, at + 80, ' ');
      std::copy(card.begin(), card.end(), at);
    };
    put("ZVAL1   ", "ZVAL1   =                    0");
    put("ZNAME1  ", name1);
    const std::string name = TempPath("rice_block_size_0.fits");
    WriteBytes(name, bytes);
    EXPECT_FALSE(HeaderSafeInFile(name, 2880));
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
      FitsReader reader;
      return reader.Open(name.c_str()) == 0 && CountFitsFrames(name.c_str()) == 0;
    });
  }
  // Garbage between a clean name and its '=' leaves the card what the library reads: BITPIX 8.
  const std::string name = replaced("BITPIX  ", "BITPIX  \x02\x02\x02\x02\x02PIX  =     8");
  EXPECT_TRUE(HeaderSafeInFile(name, 2880));
  const std::vector<uint64_t> pixels = FirstFramePixels(name);
  EXPECT_FALSE(pixels.empty());
  EXPECT_EQ(pixels, FirstFramePixels(good));
}

TEST(FitsTileCheck, ANulByteCountsOnlyInTheTileKeysTheCheckReads) {
  // A NUL byte ends a card for the library as for the check; inside a quoted value it leaves the
  // quote open. Cards the check reads for the library's sake (the tile keys and the table's column
  // keys) are refused with one; any other card keeps its file readable, as it is for the library:
  // a telescope's name or a temperature in the header of a compressed image, of an image
  // extension or of the primary image, and the comment of a structure card.
  enum Kind { Primary, Extension, Compressed };
  const auto value = [](long long k) { return double(k * 7919 % 4001); };
  std::string files[3];
  std::vector<uint64_t> pixels[3];
  for (const Kind kind : {Primary, Extension, Compressed}) {
    files[kind] = TempPath("nul_good_" + std::to_string(kind) + ".fits");
    FitsSpec spec{.bitpix = 16,
                  .axes = {32, 8},
                  .strings = {{"TELESCOP", "Refraktor"}, {"TIMESYS", "UTC"}},
                  .numbers = {{"TEMPERAT", -10.5}},
                  .extension = kind == Extension};
    if (kind == Compressed) {
      spec.compression = RICE_1;
      spec.tile = {32, 1};
    }
    WriteFitsFile(files[kind], spec, value);
    pixels[kind] = FirstFramePixels(files[kind]);
    ASSERT_EQ(pixels[kind].size(), 32u * 8u);
  }
  struct Case {
    Kind kind;
    const char *key; // the first card of the image's HDU so named
    bool inValue;    // the NUL in the quoted value, else after the value
    bool refused;
  };
  const Case cases[] = {
      {Compressed, "TELESCOP", false, false}, {Compressed, "TIMESYS ", false, false},
      {Compressed, "TEMPERAT", false, false}, {Compressed, "NAXIS   ", false, false},
      {Compressed, "TFIELDS ", false, false}, {Compressed, "ZTILE1  ", false, true},
      {Compressed, "ZCMPTYPE", false, true},  {Compressed, "ZVAL1   ", false, true},
      {Compressed, "TELESCOP", true, false},  {Compressed, "TIMESYS ", true, false},
      {Compressed, "TFORM1  ", true, true},   {Compressed, "ZCMPTYPE", true, true},
      {Extension, "TELESCOP", true, false},   {Extension, "TIMESYS ", true, false},
      {Extension, "TELESCOP", false, false},  {Primary, "TELESCOP", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) +
                 (c.kind == Primary     ? " (primary)"
                  : c.kind == Extension ? " (image extension)"
                                        : " (compressed)") +
                 (c.inValue ? ", in the value" : ""));
    Bytes bytes = ReadBytes(files[c.kind]);
    const size_t header = c.kind == Primary ? 0 : 2880;
    const std::string key = c.key;
    const auto at = std::search(bytes.begin() + long(header), bytes.end(), key.begin(), key.end());
    ASSERT_NE(at, bytes.end());
    const auto quote = std::find(at + 10, at + 80, '\'');
    const auto nul = c.inValue ? quote + 2 : std::find(at + 31, at + 80, ' ');
    ASSERT_LT(nul, at + 80);
    ASSERT_TRUE(!c.inValue || (quote < at + 80 && *nul != ' ' && *nul != '\''));
    *nul = 0;
    const std::string name = TempPath("nul_in_card.fits");
    WriteBytes(name, bytes);
    EXPECT_EQ(HeaderSafeInFile(name, header), !c.refused);
    if (c.refused) {
      EXPECT_TRUE(FirstFramePixels(name).empty());
    } else { // the library reads it as well
      std::vector<long> axes;
      EXPECT_EQ(ReadAllElements(name, axes).size(), 32u * 8u);
      EXPECT_EQ(FirstFramePixels(name), pixels[c.kind]);
    }
  }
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

namespace {

// The file with the 80 columns of the first card named `key` in the compressed HDU's header
// replaced by `card`.
std::string WithCard(const std::string &from, const std::string &key, const std::string &card) {
  Bytes bytes = ReadBytes(from);
  size_t at = 2880;
  for (; at + 80 <= bytes.size(); at += 80)
    if (std::equal(key.begin(), key.end(), bytes.begin() + static_cast<long>(at)) &&
        (bytes[at + key.size()] == ' ' || bytes[at + key.size()] == '='))
      break;
  EXPECT_LT(at + 80, bytes.size()) << key;
  if (at + 80 > bytes.size())
    return from;
  std::fill_n(bytes.begin() + static_cast<long>(at), 80, ' ');
  std::copy(card.begin(), card.end(), bytes.begin() + static_cast<long>(at));
  const std::string name = TempPath("changed_card.fits");
  WriteBytes(name, bytes);
  return name;
}

double Ramp(long long k) { return 1000.0 + (k % 397) * 3.25 + (k * 7919 % 13) * 0.1; }

} // namespace

TEST(FitsTileCheck, KeysOfQuantisingAndDitheringAreCheckedBeforeTheLibraryUsesThem) {
  // A dithered image is undone from the entry ZDITHER0 - 1 of the library's table of 10000
  // random values on; outside 1..10000 it read before the table and died. A method it does not
  // know, and an unquantised image whose tiles decode to other than floats, are refused too.
  const std::string dithered = TempPath("dithered.fits");
  WriteFitsFile(dithered, {.bitpix = -32, .axes = {40, 30}, .compression = RICE_1}, Ramp);
  ASSERT_EQ(KeyString(dithered, "ZQUANTIZ"), "SUBTRACTIVE_DITHER_1");
  const std::string lossless = TempPath("lossless.fits");
  WriteFitsFile(lossless,
                {.bitpix = -32, .axes = {40, 30}, .compression = GZIP_1, .lossless = true}, Ramp);
  ASSERT_EQ(KeyString(lossless, "ZQUANTIZ"), "NONE");
  const std::string words = TempPath("gzip_words.fits");
  WriteFitsFile(words, {.bitpix = 16, .axes = {40, 30}, .compression = GZIP_1}, Ramp);

  struct Case {
    const std::string &file;
    std::string key, card;
  };
  const Case refused[] = {
      {dithered, "ZDITHER0", "ZDITHER0=                 12.5"},
      {dithered, "ZDITHER0", "ZDITHER0= 'ONE'"},
      {dithered, "ZQUANTIZ", "ZQUANTIZ= 'SUBTRACTIVE_DITHER_3'"},
      {dithered, "ZQUANTIZ", "ZQUANTIZ= 'subtractive_dither_1'"},
      {dithered, "ZQUANTIZ", "ZQUANTIZ= 'NONE'"},
      {words, "ZSIMPLE", "ZQUANTIZ= 'NONE'"},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(c.card);
    const std::string name = WithCard(c.file, c.key, c.card);
    EXPECT_FALSE(HeaderSafeInFile(name, 2880));
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
      FitsReader reader;
      ImageFileIter it(nullptr, nullptr);
      return reader.Open(name.c_str()) == 0 && !LoadImageFile(it, name.c_str(), 0, true, FK_BINARY);
    });
  }
  // A seed outside the table passes the header, whose tiles may all be kept whole (fpack writes 0
  // beside such tiles): the quantised tiles refuse it, by the reader's decoding and by the
  // library's, described or loaded.
  for (const char *card : {"ZDITHER0=                   -5", "ZDITHER0=                    0",
                           "ZDITHER0=          -2000000000", "ZDITHER0=           2147483647",
                           "ZDITHER0=                10001"}) {
    SCOPED_TRACE(card);
    const std::string name = WithCard(dithered, "ZDITHER0", card);
    EXPECT_TRUE(HeaderSafeInFile(name, 2880));
    for (const bool own : {true, false}) {
      SCOPED_TRACE(own ? "decoded by the reader" : "decoded by the library");
      EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
        FitsReader::decodeTiles = own;
        ImageFileIter info(nullptr, nullptr);
        ImageFileIter it(nullptr, nullptr);
        return !ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY) &&
               !LoadImageFile(it, name.c_str(), 0, true, FK_BINARY);
      });
    }
  }
  // A tile of a float image kept unquantised that decodes to two bytes a pixel: the library
  // would read it eight bytes a pixel out of a buffer of four, past its end.
  {
    const std::string big = TempPath("gzip_words_tile.fits");
    WriteFitsFile(big,
                  {.bitpix = 16, .axes = {1000, 1000}, .compression = GZIP_1, .tile = {1000, 1000}},
                  [](long long k) { return double(k % 1000); });
    const std::string name = WithCard(WithCard(big, "ZSIMPLE", "ZQUANTIZ= 'NONE'"), "ZBITPIX",
                                      "ZBITPIX =                  -32");
    EXPECT_TRUE(HeaderSafeInFile(name, 2880));
    EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
      ImageFileIter it(nullptr, nullptr);
      return !LoadImageFile(it, name.c_str(), 0, true, FK_BINARY);
    });
  }
  // What writers write stays readable: the table's ends, no ZDITHER0 at all (the library starts
  // at the first entry), and the other methods.
  const Case read[] = {
      {dithered, "ZDITHER0", "ZDITHER0=                    1"},
      {dithered, "ZDITHER0", "ZDITHER0=                10000 / dither offset"},
      {dithered, "ZDITHER0", "COMMENT no dither offset"},
      {dithered, "ZQUANTIZ", "ZQUANTIZ= 'SUBTRACTIVE_DITHER_2'"},
      {dithered, "ZQUANTIZ", "ZQUANTIZ= 'NO_DITHER'"},
      {lossless, "ZQUANTIZ", "ZQUANTIZ= 'NONE    '"},
  };
  for (const Case &c : read) {
    SCOPED_TRACE(c.card);
    const std::string name = WithCard(c.file, c.key, c.card);
    EXPECT_TRUE(HeaderSafeInFile(name, 2880));
    EXPECT_EQ(FirstFramePixels(name).size(), 40u * 30u);
  }
}

TEST(FitsTileCheck, ASeedIsCheckedOnlyWhereATileIsQuantised) {
  // fpack -d keeps every tile of a float frame uncompressed and writes ZDITHER0 = 0 beside its
  // ZQUANTIZ = 'SUBTRACTIVE_DITHER_1': no tile takes the seed, and the frame reads as its plain
  // file, described and loaded, whatever the seed (the quantised ones above refuse it).
  if (!HaveTool("fpack"))
    GTEST_SKIP() << "no fpack";
  const std::string plain = TempPath("seedless_plain.fits"), packed = TempPath("seedless.fits.fz");
  WriteFitsFile(plain, {.bitpix = -32, .axes = {40, 30}}, Ramp);
  ASSERT_EQ(RunQuiet("fpack -d -O " + packed + " " + plain), 0);
  ASSERT_EQ(KeyString(packed, "ZDITHER0"), "0");
  const std::vector<uint64_t> expected = FirstFramePixels(plain);
  ASSERT_EQ(expected.size(), 40u * 30u);
  for (const char *card :
       {"", "ZDITHER0=                   -5", "ZDITHER0=                10001"}) {
    SCOPED_TRACE(card);
    const std::string name = *card ? WithCard(packed, "ZDITHER0", card) : packed;
    EXPECT_TRUE(HeaderSafeInFile(name, 2880));
    ImageFileIter info(nullptr, nullptr);
    EXPECT_TRUE(ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY));
    EXPECT_TRUE(FirstFramePixels(name) == expected);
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

TEST(FitsTileCheck, PlioListsReachingBeyondTheirCellAreRefused) {
  struct Case {
    const char *what;
    std::vector<int16_t> words;
    int64_t pixels;
    bool sound;
  };
  constexpr int16_t kLong = -100; // the third word of a long header
  const Case cases[] = {
      // Short header: the third word is the length. A run of 5 zeros, then of 3 of the value 1.
      {"short header", {0, 0, 5, 5, 0x4003}, 8, true},
      {"length beyond the cell", {0, 0, 6, 5, 0x4003}, 9, false},
      // The decoder stops once the tile is covered: what the header claims beyond is unread.
      {"stops at the tile's end", {0, 0, 9, 0x4008}, 8, true},
      // Long header: header length 5 in the second word, list length in the fourth and fifth.
      {"long header", {0, 5, kLong, 7, 0, 0x4003, 0x6001}, 4, true},
      {"long header, length beyond the cell", {0, 5, kLong, 8, 0, 0x4003, 0x6001}, 5, false},
      {"long header, length of a gigabyte", {0, 5, kLong, 0x7fff, 0x7fff, 0, 0}, 4, false},
      {"long header starting before the list", {0, -100, kLong, 7, 0, 0x4003, 0x6001}, 4, false},
      {"long header cut", {0, 5, kLong, 7}, 4, false},
      {"no length", {0, 5, kLong, 0, 0, 0x4003}, 4, false},
      // A high value takes the next word as well.
      {"high value as the last word", {0, 0, 4, 0x1001}, 1, false},
      {"high value then a run", {0, 0, 6, 0x1001, 7, 0x4001}, 1, true},
      {"header cut", {0, 0}, 1, false},
  };
  for (const Case &c : cases) {
    Bytes bytes;
    for (const int16_t w : c.words) {
      bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
      bytes.push_back(static_cast<uint8_t>(w));
    }
    EXPECT_EQ(PlioTileIsSound(bytes.data(), bytes.size(), c.pixels), c.sound) << c.what;
  }
}

TEST(FitsTileCheck, DamagedPlioTilesAreRefusedBeforeDecompression) {
  // Tiles of values changing every pixel, a word each; the second tile is damaged so that the
  // decoder reads on past its cell into whatever memory follows (a crash where that ends).
  const std::string good = TempPath("plio_good.fits"), plain = TempPath("plio_plain.fits");
  const auto value = [](long long k) { return double(k * 7919 % 4001); };
  WriteFitsFile(good, {.bitpix = 16, .axes = {512, 512}, .compression = PLIO_1, .tile = {512, 256}},
                value);
  WriteFitsFile(plain, {.bitpix = 16, .axes = {512, 512}}, value);
  const std::vector<uint64_t> pixels = FirstFramePixels(good);
  EXPECT_EQ(pixels.size(), 512u * 512u);
  EXPECT_TRUE(pixels == FirstFramePixels(plain));

  const Bytes original = ReadBytes(good);
  const TableLayout at = LayoutOf(good);
  const size_t descriptor = at.descriptors + 8;
  const uint32_t words = BigEndian32(&original[descriptor]);
  const size_t tile = at.heap + BigEndian32(&original[descriptor + 4]);
  ASSERT_GT(words, 8u);
  const auto set = [](Bytes &bytes, size_t at, int16_t w) {
    bytes[at] = static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8);
    bytes[at + 1] = static_cast<uint8_t>(w);
  };
  struct Damage {
    const char *what;
    void (*apply)(Bytes &, size_t tile, uint32_t words, decltype(set) &);
    uint32_t cutTo = 0; // words the descriptor is cut to; 0: kept
  };
  const Damage damages[] = {
      // A long header claiming a list of a gigabyte, its own words all zeros (runs of no
      // pixels): the decoder reads on past the cell.
      {"long list of empty runs",
       [](Bytes &b, size_t t, uint32_t n, decltype(set) &s) {
         std::fill(b.begin() + static_cast<long>(t) + 14, b.begin() + static_cast<long>(t + 2 * n),
                   0);
         s(b, t + 2, 5), s(b, t + 4, -100), s(b, t + 6, 0x7fff), s(b, t + 8, 0x7fff);
       }},
      // A short header whose length reaches one word beyond the cell, cut to 1000 words.
      {"short header beyond the cell",
       [](Bytes &b, size_t t, uint32_t n, decltype(set) &s) {
         std::fill(b.begin() + static_cast<long>(t), b.begin() + static_cast<long>(t + 2 * n), 0);
         s(b, t + 4, 1001);
       },
       1000},
  };
  for (const Damage &d : damages) {
    SCOPED_TRACE(d.what);
    Bytes bytes = original;
    d.apply(bytes, tile, words, set);
    for (int b = 0; d.cutTo && b < 4; ++b)
      bytes[descriptor + static_cast<size_t>(b)] = static_cast<uint8_t>(d.cutTo >> (24 - 8 * b));
    const std::string name = TempPath("plio_damaged.fits");
    WriteBytes(name, bytes);

    ExpectRefusedBeforeDecompression(name, 512 * 512);
    std::remove(name.c_str());
  }
  std::remove(good.c_str());
  std::remove(plain.c_str());
}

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

// The image list's description of a file refuses what the load's checks refuse, with the load's
// text, whether the reader decodes the tiles or the library does: cells outside the file, a tile
// stream of another size or of another magic number, data cut short. The same files whole are
// described and loaded.
TEST(FitsTileCheck, DescriptionRefusesWhatTheLoadRefuses) {
  const std::string rice = TempPath("describe_rice.fits");
  WriteRiceFile(rice, {16, {64, 16}, {64, 4}});
  const std::string hcompress = TempPath("describe_hcompress.fits");
  WriteFitsFile(hcompress,
                {.bitpix = 16, .axes = {50, 40}, .compression = HCOMPRESS_1, .tile = {32, 32}},
                [](long long k) { return double(k % 977); });
  const std::string plain = TempPath("describe_plain.fits");
  WriteFitsFile(plain, {.bitpix = 16, .axes = {64, 48}}, [](long long k) { return double(k); });
  // fpack's own HCOMPRESS file, where fpack is at hand.
  std::vector<std::string> files = {rice, hcompress, plain};
  const std::string fpacked = TempPath("describe_fpack_h.fits.fz");
  if (HaveTool("fpack")) {
    ASSERT_EQ(RunQuiet("fpack -h -O " + fpacked + " " + plain), 0);
    files.push_back(fpacked);
  }
  for (const std::string &name : files) {
    ImageFileIter info(nullptr, nullptr), loaded(nullptr, nullptr);
    EXPECT_TRUE(ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY)) << name;
    EXPECT_GT(info.width, 0) << name;
    EXPECT_TRUE(LoadImageFile(loaded, name.c_str(), 0, true, FK_BINARY)) << name;
  }

  const auto put32 = [](Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  struct Case {
    const char *what;
    const std::string &from;
    std::function<void(Bytes &)> damage;
  };
  const Case cases[] = {
      {"a Rice cell starting past the end of the file", rice,
       [&](Bytes &b) { put32(b, LayoutOf(rice).descriptors + 8 + 4, 1u << 30); }},
      {"HCOMPRESS stream of a wider tile", hcompress,
       [&](Bytes &b) {
         const TableLayout at = LayoutOf(hcompress);
         put32(b, at.heap + BigEndian32(&b[at.descriptors + 4]) + 2, 4096);
       }},
      {"a cell of 60 MB", hcompress,
       [&](Bytes &b) { put32(b, LayoutOf(hcompress).descriptors, 60u << 20); }},
      {"data cut short", plain, [](Bytes &b) { b.resize(2 * 2880); }},
      {"the first HCOMPRESS stream of another magic number", fpacked,
       [&](Bytes &b) {
         const TableLayout at = LayoutOf(fpacked);
         b[at.heap + BigEndian32(&b[at.descriptors + 4]) + 1] ^= 0x01;
       }},
  };
  for (const Case &c : cases) {
    if (std::find(files.begin(), files.end(), c.from) == files.end())
      continue;
    SCOPED_TRACE(c.what);
    Bytes bytes = ReadBytes(c.from);
    c.damage(bytes);
    const std::string name = TempPath("describe_damaged.fits");
    WriteBytes(name, bytes);
    for (const bool decodeTiles : {true, false}) {
      SCOPED_TRACE(decodeTiles ? "decoded by the reader" : "decoded by the library");
      EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512u << 20), [&] {
        FitsReader::decodeTiles = decodeTiles;
        ImageFileIter info(nullptr, nullptr);
        const bool described = ReadImageFileInfo(info, name.c_str(), 0, FK_BINARY);
        ImageFileIter loaded(nullptr, nullptr);
        const bool load = LoadImageFile(loaded, name.c_str(), 0, true, FK_BINARY);
        return !described && !load && info.error.text && loaded.error.text &&
               std::strcmp(info.error.text, loaded.error.text) == 0;
      });
    }
    std::remove(name.c_str());
  }
  for (const std::string &name : files)
    std::remove(name.c_str());
}

namespace {

// The compressed HDU of `from` (a table of one column of descriptors) rewritten: its heap grown
// by `extra` bytes that are a hole of the file (zeros), and the descriptor of each row given by
// `cell` (row from 1, its length and offset, and the heap offset `extraAt` where the extra bytes
// start; returns the new length and offset). `heap` is where the heap starts in the file.
struct GrownHeap {
  std::string name;
  uint64_t heap = 0, extraAt = 0;
};

template <class Cell>
GrownHeap GrowHeap(const std::string &from, const std::string &to, uint64_t extra, Cell cell) {
  Bytes bytes = ReadBytes(from);
  const TableLayout at = LayoutOf(from);
  long long rows = 0, pcount = 0, rowBytes = 0;
  {
    fitsfile *f = nullptr;
    int st = 0, type = 0;
    fits_open_diskfile(&f, from.c_str(), READONLY, &st);
    fits_movabs_hdu(f, 2, &type, &st);
    fits_read_key(f, TLONGLONG, "NAXIS2", &rows, nullptr, &st);
    fits_read_key(f, TLONGLONG, "NAXIS1", &rowBytes, nullptr, &st);
    fits_read_key(f, TLONGLONG, "PCOUNT", &pcount, nullptr, &st);
    fits_close_file(f, &st);
    EXPECT_EQ(st, 0);
  }
  EXPECT_EQ(rowBytes, 8); // one column of descriptors
  const std::string key = "PCOUNT  =";
  const auto card = std::search(bytes.begin() + 2880, bytes.end(), key.begin(), key.end());
  EXPECT_NE(card, bytes.end());
  const std::string pcountCard = FitsCard("PCOUNT", pcount + static_cast<long long>(extra));
  std::fill(card, card + 80, ' ');
  std::copy(pcountCard.begin(), pcountCard.end(), card);
  for (long long row = 1; row <= rows; ++row) {
    uint8_t *d = bytes.data() + at.descriptors + 8 * (row - 1);
    const auto [length, offset] =
        cell(row, BigEndian32(d), BigEndian32(d + 4), static_cast<uint32_t>(pcount));
    for (int b = 0; b < 4; ++b) {
      d[b] = static_cast<uint8_t>(length >> (24 - 8 * b));
      d[4 + b] = static_cast<uint8_t>(offset >> (24 - 8 * b));
    }
  }
  bytes.resize(at.heap + static_cast<size_t>(pcount));
  WriteBytes(to, bytes);
  const uint64_t end = (at.heap + static_cast<uint64_t>(pcount) + extra + 2879) / 2880 * 2880;
  EXPECT_EQ(truncate(to.c_str(), static_cast<off_t>(end)), 0);
  return {to, at.heap, static_cast<uint64_t>(pcount)};
}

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

namespace {

// The library's own status after reading the `pixels` values of the first extension's image.
int LibraryReadStatus(const std::string &name, long pixels) {
  fitsfile *f = nullptr;
  int st = 0, type = 0, anyNull = 0, ignored = 0;
  std::vector<float> values(static_cast<size_t>(pixels));
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  fits_read_img(f, TFLOAT, 1, pixels, nullptr, values.data(), &anyNull, &st);
  fits_close_file(f, &ignored);
  return st;
}

} // namespace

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

TEST(FitsTileCheck, AScaleColumnOfTextFailsTheRead) {
  // A quantised image keeps each tile's scale and zero in columns of numbers; as text they
  // cannot be read, and the library's read fails. So does the reader's, with its message, where
  // it took every value for undefined without a word.
  const std::string good = TempPath("zscale_good.fits");
  WriteFitsFile(good, {.bitpix = -32, .axes = {40, 30}, .compression = RICE_1, .tile = {40, 1}},
                Ramp);
  EXPECT_EQ(FirstFramePixels(good).size(), 40u * 30u);
  for (const char *column : {"ZSCALE", "ZZERO"}) {
    SCOPED_TRACE(column);
    Bytes bytes = ReadBytes(good);
    const std::string type = std::string("'") + column;
    const auto name = std::search(bytes.begin() + 2880, bytes.end(), type.begin(), type.end());
    ASSERT_NE(name, bytes.end());
    // TTYPEn names the column, TFORMn in the next card gives its type: 8 characters for a double.
    const auto card = bytes.begin() + (name - bytes.begin()) / 80 * 80 + 80;
    ASSERT_TRUE(std::equal(card, card + 5, "TFORM"));
    const std::string form = "'8A      '";
    std::copy(form.begin(), form.end(), card + 10);
    const std::string name2 = TempPath("zscale_text.fits");
    WriteBytes(name2, bytes);

    EXPECT_NE(LibraryReadStatus(name2, 40 * 30), 0);

    FitsReader reader;
    ASSERT_EQ(reader.Open(name2.c_str()), 1);
    ImageFileIter it(nullptr, nullptr);
    EXPECT_FALSE(reader.ReadFrame(0, true, it) && it.array);
    ASSERT_TRUE(it.error.text);
    EXPECT_STREQ(it.error.text, kFitsReadError);
  }
}

TEST(FitsTileCheck, FilesOfRealWritersAreTaken) {
  // The bounds on cells and streams are those of the writers' coders at worst: files fpack and
  // astropy write of noise over the whole range of the values (the least compressible data), in
  // every compression type and tile shape, are read, the lossless ones as their plain copies.
  const bool fpack = HaveTool("fpack");
  const bool astropy = RunQuiet("/usr/bin/python3 -c 'import astropy.io.fits'") == 0;
  if (!fpack && !astropy)
    GTEST_SKIP() << "neither fpack nor astropy";
  constexpr long kW = 300, kH = 200;
  const auto noise = [](long long k) {
    const long long r = (k * 2654435761LL + (k >> 7) * 40503LL) % 65536;
    return double(k % 97 == 0 ? (k % 2 ? 65535 : 0) : r);
  };
  const std::string words = TempPath("writers_u16.fits"), small = TempPath("writers_s16.fits"),
                    floats = TempPath("writers_f32.fits");
  WriteFitsFile(words, {.bitpix = 16, .axes = {kW, kH}, .numbers = {{"BZERO", 32768}}},
                [&](long long k) { return noise(k) - 32768; });
  // PLIO takes values of 0 to 2^24 only; its writer overruns its buffer on changes beyond 4095.
  WriteFitsFile(small, {.bitpix = 16, .axes = {kW, kH}},
                [&](long long k) { return double(int(noise(k)) % 3000); });
  WriteFitsFile(floats, {.bitpix = -32, .axes = {kW, kH}},
                [&](long long k) { return noise(k) * 0.013 - 100; });
  struct Case {
    std::string from, options;
    bool lossless;
  };
  std::vector<Case> cases;
  for (const char *tiles : {"", "-t 7,5", "-t 1,200", "-w"}) {
    const std::string t = tiles;
    for (const char *type : {"-r", "-g", "-g2"})
      cases.push_back({words, std::string(type) + " " + t, true});
    cases.push_back({small, "-p " + t, true});
    for (const char *type : {"-r", "-g", "-g2"})
      cases.push_back({floats, std::string(type) + " -q 4 " + t, false});
    cases.push_back({floats, "-g -q 0 " + t, true});
    cases.push_back({floats, "-r -q0 16 " + t, false});
  }
  // Hcompress of such noise in tiles of fewer than 16 rows or columns overruns its writer.
  for (const char *tiles : {"", "-t 16,16", "-w"})
    cases.push_back({words, std::string("-h ") + tiles, true});
  cases.push_back({floats, "-h -q 4", false});
  cases.push_back({words, "-h -s 4", false});
  cases.push_back({words, "-d", true});
  int n = 0;
  for (const Case &c : fpack ? cases : std::vector<Case>{}) {
    SCOPED_TRACE("fpack " + c.options);
    const std::string out = TempPath("writers_" + std::to_string(n++) + ".fits.fz");
    ASSERT_EQ(RunQuiet("fpack " + c.options + " -O " + out + " " + c.from), 0);
    EXPECT_EQ(TileVerdicts(out), std::make_pair(true, true));
    const std::vector<uint64_t> pixels = FirstFramePixels(out);
    EXPECT_EQ(pixels.size(), size_t(kW * kH));
    if (c.lossless) {
      EXPECT_TRUE(pixels == FirstFramePixels(c.from));
    }
  }
  if (!astropy)
    return;
  // astropy's own tile compression, in its tile shapes (numpy order: rows, columns).
  const std::string script = TempPath("writers.py");
  std::ofstream(script) << R"(import sys
import numpy as np
from astropy.io import fits
w, h = 300, 200
k = np.arange(w * h, dtype=np.int64)
v = (k * 2654435761 + (k >> 7) * 40503) % 65536
v[k % 97 == 0] = np.where(k[k % 97 == 0] % 2 == 1, 65535, 0)
u16 = (v - 32768).astype(np.int16).reshape(h, w)
p16 = (v % 3000).astype(np.int16).reshape(h, w)
f32 = (v * 0.013 - 100).astype(np.float32).reshape(h, w)
n = 0
for kind in ['RICE_1', 'GZIP_1', 'GZIP_2', 'PLIO_1', 'HCOMPRESS_1']:
    # Hcompress of full-range noise overruns the writer's buffer: smaller values, larger tiles.
    shapes = [None, [16, 16], [200, 300]] if kind == 'HCOMPRESS_1' else [None, [5, 7], [200, 1]]
    for tiles in shapes:
        small = kind in ('PLIO_1', 'HCOMPRESS_1')
        for name, data in [('i', p16 if small else u16), ('f', f32)]:
            if kind == 'PLIO_1' and name == 'f':
                continue
            hdu = fits.CompImageHDU(data, compression_type=kind, tile_size=tiles)
            fits.HDUList([fits.PrimaryHDU(), hdu]).writeto(
                '%s/astropy_%d_%s.fits' % (sys.argv[1], n, name), overwrite=True)
            n += 1
)";
  const std::string folder = TempPath("astropy_files");
  std::filesystem::create_directories(folder);
  ASSERT_EQ(RunQuiet("/usr/bin/python3 " + script + " " + folder), 0);
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().string();
    SCOPED_TRACE(name);
    ++files;
    EXPECT_EQ(TileVerdicts(name), std::make_pair(true, true));
    EXPECT_EQ(FirstFramePixels(name).size(), size_t(kW * kH));
  }
  EXPECT_GE(files, 20);
}

TEST(FitsTileCheck, SmallFilesClaimingOneLargeTileAreRefused) {
  // Room for a tile is made before it is decoded, and no multiple of its bytes bounds a sound
  // tile: a file of a few kilobytes whose header claims one tile of 12000 x 12000 pixels (within
  // the memory the process can obtain) or of 60000 x 60000 (beyond it), its stream far too short for such a
  // tile or, for HCOMPRESS, its stream's header claiming the size as well, is refused before such
  // room is filled (an HCOMPRESS decoding clears its tile first), by the reader's decoding and by
  // the library's.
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

TEST(FitsTileCheck, ConstantFramesOfRealWritersAreTaken) {
  // Every codec packs a constant frame into far fewer bytes than its tiles decode to, HCOMPRESS a
  // tile into 26 bytes whatever its size: fpack's and astropy's files of constant or zero frames,
  // in rows of tiles and in one tile of 9 M pixels (72 MB as the library's 64-bit values), of
  // 16-bit, 32-bit and float values, are described and load as CFITSIO reads them, by the
  // reader's own decoding and by the library's.
  const bool fpack = HaveTool("fpack") && HaveTool("funpack");
  const bool astropy = RunQuiet("/usr/bin/python3 -c 'import astropy.io.fits'") == 0;
  if (!fpack && !astropy)
    GTEST_SKIP() << "neither fpack and funpack nor astropy";
  // The frames, plain: what CFITSIO reads of their lossless copies.
  constexpr long kSide = 3000;
  const std::string thousands = TempPath("constant_i32.fits"), zeros = TempPath("zeros_i16.fits"),
                    floats = TempPath("zeros_f32.fits");
  WriteFitsFile(thousands, {.bitpix = 32, .axes = {kSide, kSide}},
                [](long long) { return 1000.0; });
  WriteFitsFile(zeros, {.bitpix = 16, .axes = {kSide, kSide}}, [](long long) { return 0.0; });
  WriteFitsFile(floats, {.bitpix = -32, .axes = {kSide, kSide}}, [](long long) { return 0.0; });
  struct Packed {
    std::string name, plain; // the plain file read as CFITSIO reads the packed one
    bool library = false;
  };
  std::vector<Packed> packed;
  if (fpack) {
    const std::string whole = " -t " + std::to_string(kSide) + "," + std::to_string(kSide);
    // The library's decoding reads such a frame in seconds: it is given a file of HCOMPRESS, one
    // of Rice and one of gzip.
    const struct {
      const std::string &plain;
      std::string options;
      bool library;
    } runs[] = {{thousands, "-h", false},          {zeros, "-h", false},
                {thousands, "-h" + whole, true},   {zeros, "-h" + whole, false},
                {zeros, "-h -s 4" + whole, false}, {floats, "-h" + whole, false},
                {thousands, "-r" + whole, false},  {zeros, "-r" + whole, true},
                {floats, "-r" + whole, false},     {thousands, "-g" + whole, false},
                {zeros, "-g2" + whole, true},      {floats, "-g" + whole, false},
                {floats, "-g2" + whole, false}};
    int n = 0;
    for (const auto &run : runs) {
      const std::string to = TempPath("constant_" + std::to_string(n++) + ".fits.fz");
      ASSERT_EQ(RunQuiet("fpack " + run.options + " -O " + to + " " + run.plain), 0) << run.options;
      std::string plain = run.plain;
      if (run.options.find("-s") != std::string::npos) { // lossy: as funpack reads it
        plain = to + ".plain.fits";
        ASSERT_EQ(RunQuiet("funpack -O " + plain + " " + to), 0);
      }
      packed.push_back({to, plain, run.library});
    }
  }
  if (astropy) {
    const std::string script = TempPath("constant.py"), folder = TempPath("astropy_constant");
    std::filesystem::create_directories(folder);
    // Tile sizes in the order of the header's axes; the frames as the plain files.
    std::ofstream(script) << R"(import sys
import numpy as np
from astropy.io import fits
frames = {'zeros_i16': np.zeros((3000, 3000), dtype=np.int16),
          'constant_i32': np.full((3000, 3000), 1000, dtype=np.int32),
          'zeros_f32': np.zeros((3000, 3000), dtype=np.float32)}
for name, data in frames.items():
    for kind in ['HCOMPRESS_1', 'RICE_1', 'GZIP_1', 'GZIP_2']:
        for tiles in ([None, [3000, 3000]] if name == 'zeros_i16' else [[3000, 3000]]):
            hdu = fits.CompImageHDU(data, compression_type=kind, tile_size=tiles)
            fits.HDUList([fits.PrimaryHDU(), hdu]).writeto(
                '%s/%s_%s_%s.fits' % (sys.argv[1], name, kind, 'whole' if tiles else 'rows'))
)";
    ASSERT_EQ(RunQuiet("/usr/bin/python3 " + script + " " + folder), 0);
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().string();
      packed.push_back({name, name.find("zeros_i16") != std::string::npos      ? zeros
                              : name.find("constant_i32") != std::string::npos ? thousands
                                                                               : floats});
    }
  }
  const auto same = [](const Arry &a, const Arry &b) {
    if (a.DimSize(0) != b.DimSize(0) || a.DimSize(1) != b.DimSize(1))
      return false;
    for (uint32_t y = 0; y < a.DimSize(1); y += 7)
      for (uint32_t x = 0; x < a.DimSize(0); x += 3)
        if (PixelAt(a, int(x), int(y)).Bits() != PixelAt(b, int(x), int(y)).Bits())
          return false;
    return true;
  };
  std::map<std::string, std::unique_ptr<ImageFileIter>> plains;
  const bool decodeTiles = FitsReader::decodeTiles;
  for (const Packed &p : packed) {
    SCOPED_TRACE(p.name);
    std::unique_ptr<ImageFileIter> &plain = plains[p.plain];
    if (!plain) {
      plain = std::make_unique<ImageFileIter>(nullptr, nullptr);
      ASSERT_TRUE(LoadImageFile(*plain, p.plain.c_str(), 0, true, FK_BINARY));
    }
    for (const bool own : {true, false}) {
      if (!own && !p.library)
        continue;
      SCOPED_TRACE(own ? "decoded by the reader" : "decoded by the library");
      FitsReader::decodeTiles = own;
      ImageFileIter info(nullptr, nullptr), loaded(nullptr, nullptr);
      EXPECT_TRUE(ReadImageFileInfo(info, p.name.c_str(), 0, FK_BINARY));
      EXPECT_TRUE(LoadImageFile(loaded, p.name.c_str(), 0, true, FK_BINARY) &&
                  same(*loaded.GetArray(), *plain->GetArray()));
    }
    FitsReader::decodeTiles = decodeTiles;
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

// A 100 x 100 constant frame of BITPIX 16 in one tile of the codec, its header (and an
// HCOMPRESS stream's) made to claim a frame of side x side in one tile: a constant tile decodes
// to its size whatever it is.
std::string ConstantClaim(int compression, double value, long side, const std::string &to) {
  const std::string small = TempPath("constant_small.fits");
  WriteFitsFile(small,
                {.bitpix = 16,
                 .axes = {100, 100},
                 .extension = true,
                 .compression = compression,
                 .tile = {100, 100}},
                [&](long long) { return value; });
  std::string claim = small;
  for (const char *key : {"ZNAXIS1", "ZNAXIS2", "ZTILE1", "ZTILE2"})
    claim = WithCard(claim, key, FitsCard(key, side));
  Bytes bytes = ReadBytes(claim);
  if (compression == HCOMPRESS_1) {
    const TableLayout at = LayoutOf(claim);
    const size_t stream = at.heap + BigEndian32(&bytes[at.descriptors + 4]);
    for (const size_t word : {stream + 2, stream + 6})
      for (int b = 0; b < 4; ++b)
        bytes[word + b] = static_cast<uint8_t>(side >> (24 - 8 * b));
  }
  WriteBytes(to, bytes);
  return to;
}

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
