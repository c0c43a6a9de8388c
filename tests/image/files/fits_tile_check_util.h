#pragma once
// Compressed FITS files taken apart and rewritten byte for byte: helpers of the tile check's
// tests.

#include "fits_test_util.h"
#include "image/files/fits_reader.h"
#include "image/files/fits_tile_check.h"
#include "image/files/image_file_read.h"
#include "support/child_limits.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace imagefiles_test {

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
inline double NoisyValue(int bitpix, long long k) {
  const long long r = (k * 2654435761LL) % 1000;
  const double high = bitpix == 8 ? 250 : bitpix == 16 ? 30000 : 65000;
  if (k % 211 < 40)
    return k % 2 ? high : 0;
  const double v = k % 97 < 40 ? 50 : 20 + r % 60;
  return bitpix < 0 ? v * 0.37 + r * 1e-3 : v * (bitpix == 8 ? 1 : 3);
}

inline void WriteRiceFile(const std::string &name, const RiceSpec &spec) {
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

inline Bytes ReadBytes(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string &name, const Bytes &bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Where the descriptors (length, offset; 32 bits each) and the heap of the compressed HDU lie.
struct TableLayout {
  size_t descriptors = 0, heap = 0;
};

inline TableLayout LayoutOf(const std::string &name) {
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

inline uint32_t BigEndian32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The pixels of the file's first frame as the reader delivers them; empty when it fails.
inline std::vector<uint64_t> FirstFramePixels(const std::string &name) {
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
inline std::pair<bool, bool> TileVerdicts(const std::string &name) {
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
inline void ExpectRefusedBeforeDecompression(const std::string &name, size_t pixels) {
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

// The file with the 80 columns of the first card named `key` in the compressed HDU's header
// replaced by `card`.
inline std::string WithCard(const std::string &from, const std::string &key,
                            const std::string &card) {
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

// A 100 x 100 constant frame of BITPIX 16 in one tile of the codec, its header (and an
// HCOMPRESS stream's) made to claim a frame of side x side in one tile: a constant tile decodes
// to its size whatever it is.
inline std::string ConstantClaim(int compression, double value, long side, const std::string &to) {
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

inline double Ramp(long long k) { return 1000.0 + (k % 397) * 3.25 + (k * 7919 % 13) * 0.1; }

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

// The library's own status after reading the `pixels` values of the first extension's image.
inline int LibraryReadStatus(const std::string &name, long pixels) {
  fitsfile *f = nullptr;
  int st = 0, type = 0, anyNull = 0, ignored = 0;
  std::vector<float> values(static_cast<size_t>(pixels));
  fits_open_diskfile(&f, name.c_str(), READONLY, &st);
  fits_movabs_hdu(f, 2, &type, &st);
  fits_read_img(f, TFLOAT, 1, pixels, nullptr, values.data(), &anyNull, &st);
  fits_close_file(f, &ignored);
  return st;
}

} // namespace imagefiles_test
