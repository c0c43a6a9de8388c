#pragma once
// Moving a plane of samples stored row by row (first stored row first) into the pixels of an
// image cursor and back. Image arrays keep a column contiguous, so this is a transposition:
// it is done in bands of rows that stay in cache while the columns are walked.

#include "base/array/arr_iter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

struct PlaneGeometry {
  char *origin = nullptr; // pixel (0, 0)
  int64_t stepX = 0;
  int64_t stepY = 0;
  int32_t width = 0;
  int32_t height = 0;

  static PlaneGeometry Of(const Arr2DIter &iter) {
    Arr2DIter probe = iter;
    PlaneGeometry g;
    g.origin = probe.Seek(0, 0);
    g.stepX = iter.cursor[0].step;
    g.stepY = iter.cursor[1].step;
    g.width = static_cast<int32_t>(iter.cursor[0].count);
    g.height = static_cast<int32_t>(iter.cursor[1].count);
    return g;
  }
};

// Calls f(pixel, sampleIndex) for every pixel; the sample of stored row r lands in picture row
// r, or height - 1 - r when reversed. rowOffset/colOffset select a window of the plane (whose
// rows are planeWidth samples long) starting at that stored row and column.
template <class F>
void ForEachPlanePixel(const PlaneGeometry &g, bool reversed, int64_t planeWidth, F &&f,
                       int64_t rowOffset = 0, int64_t colOffset = 0) {
  const int32_t w = g.width, h = g.height;
  auto pictureRow = [&](int32_t r) { return reversed ? h - 1 - r : r; };
  const bool columnsContiguous = std::abs(g.stepY) < std::abs(g.stepX);
  if (!columnsContiguous) {
    for (int32_t r = 0; r < h; ++r) {
      char *p = g.origin + pictureRow(r) * g.stepY;
      const int64_t s = (rowOffset + r) * planeWidth + colOffset;
      for (int32_t x = 0; x < w; ++x, p += g.stepX)
        f(p, s + x);
    }
    return;
  }
  constexpr int32_t kBand = 64;
  for (int32_t r0 = 0; r0 < h; r0 += kBand) {
    const int32_t r1 = std::min(h, r0 + kBand);
    for (int32_t x = 0; x < w; ++x) {
      char *col = g.origin + x * g.stepX;
      for (int32_t r = r0; r < r1; ++r)
        f(col + pictureRow(r) * g.stepY, (rowOffset + r) * planeWidth + colOffset + x);
    }
  }
}
