#include "image/pixels/dib.h"

#include "base/array/large_buffer.h"
#include "image/pixels/drgb16.h"

#include <algorithm>
#include <cstring>
#include <new>

std::unique_ptr<Dib> CreateDib24(int32_t width, int32_t height) {
  try {
    auto dib = std::make_unique<Dib>();
    dib->width = std::max(width, 1);
    dib->height = std::max(height, 1);
    dib->bitCount = 24;
    const size_t bytes = static_cast<size_t>(dib->RowBytes() * dib->height);
    // A display bitmap is tens of megabytes: huge pages take its first touch from tens of
    // thousands of page faults to a few dozen.
    dib->bits.reserve(bytes);
    AdviseHugePages(dib->bits.data(), bytes);
    // Cleared by value-initialising resize, not assign(n, 0): with our allocator the vector
    // fills through a library loop that reloads the fill value after every byte stored (a byte
    // store may alias it), which becomes memset only where that loop is inlined, so whether
    // 70 MB were cleared by memset or byte by byte depended on the unity group compiled with
    // it. Zeros of a value-initialisation are a constant and become memset everywhere.
    dib->bits.resize(bytes);
    return dib;
  } catch (const std::bad_alloc &) {
    return nullptr;
  } catch (const std::length_error &) {
    return nullptr;
  }
}

bool DibIter::Attach(Dib *bitmap) { return AttachDib(*this, dib, bitmap); }

bool AttachDib(Arr2DIter &iter, Dib *&dibSlot, Dib *bitmap) {
  dibSlot = bitmap;
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0 || bitmap->bits.empty() ||
      static_cast<int64_t>(bitmap->bits.size()) < bitmap->RowBytes() * bitmap->height) {
    iter = Arr2DIter();
    return false;
  }
  const int64_t elementSize = bitmap->bitCount / 8;
  iter.InitRaw(reinterpret_cast<char *>(bitmap->bits.data()), static_cast<uint32_t>(bitmap->width),
               static_cast<uint32_t>(bitmap->height), elementSize, bitmap->RowBytes());
  return true;
}

namespace {
uint32_t TableColour(const Dib &dib, uint32_t index) {
  if (index >= dib.colours.size())
    return 0;
  const uint32_t q = dib.colours[index]; // B | G << 8 | R << 16
  return ((q >> 16) & 0xFF) | (q & 0xFF00) | ((q & 0xFF) << 16);
}
} // namespace

uint32_t DibPixelColor(const Arr2DIter &iter, const Dib &dib) {
  const int32_t x = iter.cursor[0].index;
  const uint8_t *p = reinterpret_cast<const uint8_t *>(iter.address);
  switch (dib.bitCount) {
  case 1: // element size 0: the address stays at the row start
    return TableColour(dib, (p[x / 8] >> (7 - x % 8)) & 1);
  case 4: {
    const uint8_t b = p[x / 2];
    return TableColour(dib, (x & 1) ? (b & 0x0F) : (b >> 4));
  }
  case 8:
    return TableColour(dib, *p);
  case 16: {
    const uint32_t v = p[0] | (p[1] << 8);
    // 5-bit values moved into place, not scaled to 8 bits.
    return ((v >> 10) & 0x1F) | (((v >> 5) & 0x1F) << 8) | ((v & 0x1F) << 16);
  }
  case 24:
  case 32:
    return p[2] | (p[1] << 8) | (static_cast<uint32_t>(p[0]) << 16);
  default: {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  }
}

bool RGB16ToDib24(std::unique_ptr<Dib> &holder, const Arry &image) {
  int32_t w = 1, h = 1;
  const bool hasImage = image.Rank() == 2 && image.Data() && image.ElementSize() == 8;
  if (hasImage) {
    w = static_cast<int32_t>(image.DimSize(0));
    h = static_cast<int32_t>(image.DimSize(1));
  }
  std::unique_ptr<Dib> dib = CreateDib24(w, h);
  if (!dib)
    return false;
  if (hasImage) {
    Arr2DIter in;
    in.Init(&image);
    const int64_t xStep = in.cursor[0].step, yStep = in.cursor[1].step;
    for (int32_t y = 0; y < h; ++y) {
      const char *src = in.address + y * yStep;
      uint8_t *dst = dib->Row(y);
      for (int32_t x = 0; x < w; ++x, src += xStep, dst += 3) {
        dst[0] = DisplayByte(dRGB16Word(src, 2));
        dst[1] = DisplayByte(dRGB16Word(src, 1));
        dst[2] = DisplayByte(dRGB16Word(src, 0));
      }
    }
  }
  holder = std::move(dib);
  return true;
}
