#pragma once
// HCOMPRESS images made tile by tile, for tile shapes and streams the library's writer will not
// make: tiles a pixel high or wide, streams cut short; the library's decoding of a stream.

#include <fitsio.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace imagefiles_test {

// An Hcompress stream of a tile of `rows` x `columns` (the slower axis first) with the given bit
// planes of its quadrants (the first, the two mixed ones, the last), scale 0, sum 0, and `bits`.
inline std::vector<uint8_t> HcompressStream(uint32_t rows, uint32_t columns,
                                            std::array<uint8_t, 3> planes,
                                            std::initializer_list<uint8_t> bits) {
  std::vector<uint8_t> s = {0xDD, 0x99};
  for (const uint32_t v : {rows, columns, 0u})
    for (int b = 24; b >= 0; b -= 8)
      s.push_back(static_cast<uint8_t>(v >> b));
  s.insert(s.end(), 8, 0);
  s.insert(s.end(), planes.begin(), planes.end());
  s.insert(s.end(), bits);
  return s;
}

// The library's decoding of a stream into `values` (the tile's pixels), taken to ints as the
// library takes them; false when it fails. Only for streams the tile check takes: the decoder
// reads past the others.
inline bool LibraryHdecompress(uint8_t *stream, bool smooth, bool wide,
                               std::vector<int32_t> &values) {
  // The decoder reports its failures under a lock it already holds: the library's set-up makes
  // it one that may be taken again, as opening a file does.
  static const int initialised = fits_init_cfitsio();
  (void)initialised;
  int nx = 0, ny = 0, scale = 0, st = 0;
  if (wide) {
    std::vector<LONGLONG> a(values.size());
    fits_hdecompress64(stream, smooth, a.data(), &nx, &ny, &scale, &st);
    std::memcpy(values.data(), a.data(), values.size() * sizeof(int32_t)); // packed in place
  } else {
    fits_hdecompress(stream, smooth, values.data(), &nx, &ny, &scale, &st);
  }
  return st == 0;
}

// Writes a 16-bit HCOMPRESS image whose every tile's cell holds `stream`; false when the
// library fails to.
inline bool WriteHcompressTiles(const std::string &name, long width, long height, long tileWidth,
                                long tileHeight, const std::vector<uint8_t> &stream) {
  fitsfile *f = nullptr;
  int st = 0;
  std::remove(name.c_str());
  fits_create_diskfile(&f, name.c_str(), &st);
  fits_create_img(f, BYTE_IMG, 0, nullptr, &st);
  char column[] = "COMPRESSED_DATA", form[] = "1PB";
  char *columns[] = {column}, *forms[] = {form};
  fits_create_tbl(f, BINARY_TBL, 0, 1, columns, forms, nullptr, nullptr, &st);
  // The cells first: once the keys say so, the library takes the table for an image.
  std::vector<uint8_t> cell = stream;
  const long tiles = (width / tileWidth) * (height / tileHeight);
  for (long row = 1; row <= tiles; ++row)
    fits_write_col(f, TBYTE, 1, row, 1, static_cast<LONGLONG>(cell.size()), cell.data(), &st);
  int yes = 1, bitpix = SHORT_IMG, axes = 2, zero = 0;
  char type[] = "HCOMPRESS_1", scale[] = "SCALE", smooth[] = "SMOOTH";
  fits_write_key(f, TLOGICAL, "ZIMAGE", &yes, nullptr, &st);
  fits_write_key(f, TSTRING, "ZCMPTYPE", type, nullptr, &st);
  fits_write_key(f, TINT, "ZBITPIX", &bitpix, nullptr, &st);
  fits_write_key(f, TINT, "ZNAXIS", &axes, nullptr, &st);
  fits_write_key(f, TLONG, "ZNAXIS1", &width, nullptr, &st);
  fits_write_key(f, TLONG, "ZNAXIS2", &height, nullptr, &st);
  fits_write_key(f, TLONG, "ZTILE1", &tileWidth, nullptr, &st);
  fits_write_key(f, TLONG, "ZTILE2", &tileHeight, nullptr, &st);
  fits_write_key(f, TSTRING, "ZNAME1", scale, nullptr, &st);
  fits_write_key(f, TINT, "ZVAL1", &zero, nullptr, &st);
  fits_write_key(f, TSTRING, "ZNAME2", smooth, nullptr, &st);
  fits_write_key(f, TINT, "ZVAL2", &zero, nullptr, &st);
  fits_close_file(f, &st);
  return st == 0;
}

} // namespace imagefiles_test
