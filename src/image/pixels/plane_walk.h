#pragma once
// Walks over the pixels of an image cursor in the order of its memory, and the moving of a
// plane of samples stored row by row (first stored row first) into those pixels and back.
// Image arrays keep a column contiguous while planes and files keep a row, so the moving is a
// transposition: it goes in bands of rows, and within a band column by column, so that each
// image column is written (or read) in runs while the band's plane rows stay in the cache.
// Bitmaps, whose rows are contiguous, are walked row by row. Every pixel is visited once, so the
// result does not depend on the order.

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
  char *At(int32_t x, int32_t y) const { return origin + x * stepX + y * stepY; }
};

// Rows of a band: the band's plane rows (a few megabytes at most) stay in the cache while
// every image column takes its run of the band.
inline constexpr int32_t kPlaneBandRows = 128;

// Calls f(x, y) once for every pixel of the picture, in memory order.
template <class F> void ForEachPicturePixel(const PlaneGeometry &g, F &&f) {
  const int32_t w = g.width, h = g.height;
  if (std::abs(g.stepY) >= std::abs(g.stepX)) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        f(x, y);
    return;
  }
  for (int32_t y0 = 0; y0 < h; y0 += kPlaneBandRows) {
    const int32_t y1 = std::min(h, y0 + kPlaneBandRows);
    for (int32_t x = 0; x < w; ++x)
      for (int32_t y = y0; y < y1; ++y)
        f(x, y);
  }
}

// Calls f(pixel, sampleIndex) for every pixel; the sample of stored row r lands in picture row
// r, or height - 1 - r when reversed. rowOffset/colOffset select a window of the plane (whose
// rows are planeWidth samples long) starting at that stored row and column.
template <class F>
void ForEachPlanePixel(const PlaneGeometry &g, bool reversed, int64_t planeWidth, F &&f,
                       int64_t rowOffset = 0, int64_t colOffset = 0) {
  const int32_t h = g.height;
  ForEachPicturePixel(g, [&](int32_t x, int32_t y) {
    const int64_t r = reversed ? h - 1 - y : y;
    f(g.At(x, y), (rowOffset + r) * planeWidth + colOffset + x);
  });
}

// Calls f(pixel, sampleIndex) for the pixels of picture columns [x0, x0 + n), whose samples come
// column after column, each its g.height samples in stored row order (a strip of a frame stored
// in tiles of columns); reversed as ForEachPlanePixel. Down each column: memory order for an
// image's own layout.
template <class F>
void ForEachStripPixel(const PlaneGeometry &g, bool reversed, int32_t x0, int32_t n, F &&f) {
  const int32_t h = g.height;
  for (int32_t k = 0; k < n; ++k)
    for (int32_t y = 0; y < h; ++y)
      f(g.At(x0 + k, y), static_cast<int64_t>(k) * h + (reversed ? h - 1 - y : y));
}
