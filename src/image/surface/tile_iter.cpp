/*
 * Lays out overlapping tiles along each axis and steps through them row by row. Fit sets the
 * geometry, Seek derives the current start, Next advances the two axes, and Weight gives the
 * blending factor within a tile.
 */
#include "image/surface/tile_iter.h"

#include <algorithm>
#include <cstdlib>

void TileAxis::Fit(int32_t b, int32_t stride, int32_t margin, int32_t n) {
  length = n;
  if (b < 2) {
    size = step = 1;
    overlap = 0;
    count = n;
  } else if (b >= n) {
    size = step = n;
    overlap = 0;
    count = n > 0 ? 1 : 0;
  } else {
    // A stride outside 1..size would leave gaps or never advance.
    const int32_t d = std::clamp(stride, 1, b);
    const int32_t o = b - d;
    // For b 64, stride 40, margin 8 and n 100, o is 24 and k is 1, giving step 38, size 62,
    // overlap 7 and two tiles; the second covers 38 to 99.
    const int32_t k = (n - o - 1) / d;
    step = (n - o - 1) / (k + 1) + 1;
    size = o + step;
    overlap = k == 0 ? 0 : static_cast<int32_t>(int64_t{size} * std::clamp(margin, 0, b) / b);
    overlap = std::min(overlap, size - size / 2); // the weights' half width stays >= 0
    count = k + 1;
  }
  Seek(0);
}

void TileAxis::Seek(int32_t i) {
  index = i;
  start = std::min(i * step, std::max(length - size, 0));
}

bool TileIter::Next() {
  if (x.index + 1 < x.count) {
    x.Seek(x.index + 1);
    return true;
  }
  if (y.index + 1 < y.count) {
    x.Seek(0);
    y.Seek(y.index + 1);
    return true;
  }
  return false;
}

int64_t TileIter::Weight(int32_t lx, int32_t ly) const {
  const int32_t cx = x.Centre(), cy = y.Centre();
  const int64_t wx = x.HalfWidth() - std::abs(lx - cx);
  const int64_t wy = y.HalfWidth() - std::abs(ly - cy);
  const bool outerX = (x.IsFirst() && lx < cx) || (x.IsLast() && lx > cx);
  const bool outerY = (y.IsFirst() && ly < cy) || (y.IsLast() && ly > cy);
  // An image corner has no fading neighbour, so a constant suffices.
  if (outerX && outerY)
    return 1;
  if (outerX)
    return wy > 0 ? wy : 0;
  if (outerY)
    return wx > 0 ? wx : 0;
  return wx > 0 && wy > 0 ? wx * wy : 0;
}
