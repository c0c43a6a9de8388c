#pragma once
// Reading PNG files (libpng) into a load context: the description, or the pixels. Colour
// images that are not interlaced are converted row by row into a cropped target; interlaced
// colour images stay in memory as a row-table source; grey and palette images go through the
// mosaic decoder.

#include "base/array/large_buffer.h"
#include "image/decode/load_context.h"
#include "image/files/reader_support.h"

#include <png.h>

#include <cstdio>
#include <vector>

// The decoded rows of a PNG picture held in memory (all rows in one block), addressed from the
// top. Owns the libpng structures while reading.
class PngFileRowReader : public PngRowReader {
public:
  ~PngFileRowReader() override;
  const unsigned char *Row(int32_t fromTop) const override {
    return fromTop >= 0 && fromTop < height && !rows.empty() ? rows[fromTop] : nullptr;
  }
  void DestroyLibraryState();

  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<unsigned char *> rows; // row table
  LargeVector<unsigned char> block;  // all rows, or one row in one-row mode
  int32_t height = 0;
  int32_t width = 0;
  uint8_t oneRow = 0;
  FILE *file = nullptr;
};

// Both take over fd (>= 0) or open name. ReadPngInfo leaves no pixel source.
bool ReadPngInfo(ImageFileIter &it, const char *name, int fd);
ReaderResult LoadPng(ImageFileIter &it, const char *name, int fd, bool array16);
