#pragma once
// Reads a window of a 24- or 32-bit bitmap shifted by a fraction of a pixel
// (1/256 steps): the image comparison of the alignment shows one frame over
// another with it. Positions outside the bitmap read black.

#include "base/array/arry_type.h"
#include "image/pixels/dib.h"

#include <cstdint>

class ShiftedDibIter {
public:
  bool Attach(Dib *bitmap);
  // Ranges {start, count, step 1} of x, then y.
  void SetWindow(const ArryRange &xRange, const ArryRange &yRange);
  // Only the low bytes of the shifts (1/256 pixel) are taken.
  void SetFraction(int32_t xShift, int32_t yShift);
  // False after the last window position.
  bool Next();
  // The current pixel: B, G, R, 0.
  const uint8_t *Pixel() const { return pixel; }

private:
  struct Axis {
    int32_t start = 0;
    int32_t index = 0;
    int32_t count = 0;
  };
  void Sample();
  void Read(const char *at, uint8_t *out) const;

  DibIter iter;
  Axis axis[2];
  uint8_t pixel[4] = {0, 0, 0, 0};
  uint8_t fullyInside = 0; // bit 0 x, bit 1 y; 255 both, walking the restricted iterator
  uint8_t position = 255;  // 255 inside, 2 waiting to enter from the left, else outside
  uint8_t fx = 0;
  uint8_t fy = 0;
  uint8_t blend = 0; // bit 0 fx != 0, bit 1 fy != 0
};
