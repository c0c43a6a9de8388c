#pragma once
// A device-independent bitmap in memory: a header (width, height, bits per
// pixel), a colour table for the indexed depths and the pixel bits with rows
// padded to 4 bytes, stored bottom-up (row 0 is the bottom of the picture).

#include "base/array/arr_iter.h"
#include "base/array/large_buffer.h"

#include <cstdint>
#include <memory>
#include <vector>

class Arry;

struct Dib {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitCount = 24;
  // Colour table entries as stored: B | G << 8 | R << 16.
  std::vector<uint32_t> colours;
  // Display bitmaps of an image's size come and go with each window: pooled like image data.
  std::vector<uint8_t, PooledAllocator<uint8_t>> bits;

  // Bytes per stored row: the row's bits rounded up to 32.
  static int64_t RowBytes(int32_t width, uint16_t bitCount) {
    return ((static_cast<int64_t>(width) * bitCount + 31) & ~int64_t{31}) / 8;
  }
  int64_t RowBytes() const { return RowBytes(width, bitCount); }
  uint8_t *Row(int32_t y) { return bits.data() + y * RowBytes(); }
  const uint8_t *Row(int32_t y) const { return bits.data() + y * RowBytes(); }
};

// A new 24-bit bitmap of at least 1 x 1 pixels (cleared to black); null when
// it cannot be allocated.
std::unique_ptr<Dib> CreateDib24(int32_t width, int32_t height);

// An Arr2DIter over the pixel bits of a bitmap with the bitmap kept beside it.
// Element size is bits per pixel / 8; for 1- and 4-bit bitmaps it is 0 and
// the column index selects the bits.
class DibIter : public Arr2DIter {
public:
  Dib *dib = nullptr;

  // False (and an ended cursor) without a bitmap or without pixels.
  bool Attach(Dib *bitmap);
};
bool AttachDib(Arr2DIter &iter, Dib *&dibSlot, Dib *bitmap);

// Colour of the current pixel as 0x00BBGGRR (red in the low byte).
uint32_t DibPixelColor(const Arr2DIter &iter, const Dib &dib);

// Replaces the holder's bitmap by a new 24-bit one of the image's size (each
// side at least 1) filled from the dRGB16 image with display rounding.
// False when the bitmap cannot be made; the holder then keeps its old one.
bool RGB16ToDib24(std::unique_ptr<Dib> &holder, const Arry &image);
