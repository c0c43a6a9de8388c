#pragma once
// The filters that run over a rendered picture: colour-fringe suppression and a wavelet noise
// filter. Both work on a 24-bit display bitmap (bytes B, G, R) or a 16-bit image (words R, G, B).

#include "base/array/arr_iter.h"

#include <cstdint>

// The pixels a filter changes: an Arr2DIter over them (cursor 0 x, cursor 1 y, any strides) and
// whether they are bitmap bytes or 16-bit words.
struct FilterSurface {
  Arr2DIter iter;
  bool bytes = true;
};

// Pulls red and blue down where both exceed green; strength <= 0 does nothing.
void FringeFilter(FilterSurface &out, double strength, double redBlueMinimum);

// Wavelet shrinkage with threshold T (16-bit units); null on success, else the German message
// (the picture is then unchanged).
const char *WaveletFilter(FilterSurface &out, double threshold);

// out[i] = 2 in[i] + in[i - s] + in[i + s] along n elements with mirrored borders; step is the
// element distance of both lines.
void HatTransform(float *out, const float *in, int64_t step, int32_t n, int32_t spacing);
