#pragma once
// Shared addressing of the demosaicing kernels: the image's first pixel and
// its two byte steps, and the colour of a photosite from the phase bits.

#include "base/array/arr_iter.h"
#include "image/pixels/bayer_code.h"

#include <algorithm>
#include <cstdint>

struct BayerView {
  char *base = nullptr;
  int64_t sx = 0; // bytes between columns
  int64_t sy = 0; // bytes between rows
  int32_t w = 0;
  int32_t h = 0;
  int32_t px = 0; // phase bits
  int32_t py = 0;

  BayerView(BayerPhase phase, const Arr2DIter &it)
      : sx(it.cursor[0].step), sy(it.cursor[1].step), w(static_cast<int32_t>(it.cursor[0].count)),
        h(static_cast<int32_t>(it.cursor[1].count)), px(phase.x & 1), py(phase.y & 1) {
    base = it.address - int64_t{it.cursor[0].index} * sx - int64_t{it.cursor[1].index} * sy;
  }
  // 0 red, 1 green, 2 blue.
  int Colour(int32_t x, int32_t y) const {
    const int a = (px + x) & 1, b = (py + y) & 1;
    return a == b ? 1 : (b ? 0 : 2);
  }
  uint16_t *Pix(int32_t x, int32_t y) const {
    return reinterpret_cast<uint16_t *>(base + x * sx + y * sy);
  }
  // True when neighbouring rows lie closer in memory than neighbouring columns:
  // loops then run down the columns.
  bool ColumnsInner() const { return (sy < 0 ? -sy : sy) < (sx < 0 ? -sx : sx); }
  // Calls f(x, y) for every pixel of [x0, x1) x [y0, y1), the inner loop along
  // the direction that is contiguous in memory. For steps whose pixels do not
  // depend on one another.
  template <class F> void ForRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1, F &&f) const {
    if (ColumnsInner()) {
      for (int32_t x = x0; x < x1; ++x)
        for (int32_t y = y0; y < y1; ++y)
          f(x, y);
    } else {
      for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
          f(x, y);
    }
  }
  // Byte offset of a neighbour.
  int64_t Off(int32_t dx, int32_t dy) const { return dx * sx + dy * sy; }
};

inline int32_t Clip16(int32_t v) { return std::clamp(v, 0, 65535); }
inline uint16_t *At(uint16_t *p, int64_t byteOffset) {
  return reinterpret_cast<uint16_t *>(reinterpret_cast<char *>(p) + byteOffset);
}
