/*
 * Tells from an image's first element whether word 3 carries alpha, and builds new plain black
 * images.
 */
#include "image/pixels/drgb16.h"

#include <algorithm>

bool ImageHasAlpha(const Arry &image) {
  if (image.Rank() == 0 || !image.Data() || image.ElementSize() != 8)
    return false;
  return dRGB16Word(image.FirstElementPtr(), 3) != dRGB16PlainTag;
}

void CreateRGB16Image(Arry &image, uint32_t width, uint32_t height) {
  DimSpec spec;
  spec.count = 2;
  spec.lengths[0] = width;
  spec.lengths[1] = height;
  Arry fresh(ArrDouble, spec);
  // A new array is one contiguous block.
  uint64_t *p = reinterpret_cast<uint64_t *>(fresh.Data());
  // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
  std::fill(p, p + static_cast<uint64_t>(width) * height, dRGB16FillBits);
  image = std::move(fresh);
}
