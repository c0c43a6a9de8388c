// The 3 x 3 median of a 16-bit plane, out of place. Each column of three rows is sorted once
// and serves the three outputs that share it; the median of the nine values is then the median
// of the largest low, the median middle and the smallest high of the three sorted columns. All
// steps are minimum and maximum operations, done on vectors of lanes without branches on the
// data; the values are the definition's, as the moving median gives them.

#include "base/compute/moving_filter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Keys with the top bit flipped, so that signed 16-bit minimum and maximum (which SSE2 has)
// order the unsigned values.
typedef int16_t Lanes __attribute__((vector_size(16)));
constexpr int64_t kLanes = sizeof(Lanes) / sizeof(int16_t);
constexpr int16_t kFlip = INT16_MIN;
// Columns whose sorted values are kept at once (on the stack).
constexpr int64_t kChunk = 1024;

template <class V> V Min(V a, V b) { return a < b ? a : b; }
template <class V> V Max(V a, V b) { return a < b ? b : a; }
template <class V> V Median3(V a, V b, V c) { return Max(Min(a, b), Min(Max(a, b), c)); }
template <class V> void Sort3(V &lo, V &mid, V &hi) {
  const V a = Min(lo, mid), b = Max(lo, mid);
  const V c = Min(b, hi);
  hi = Max(b, hi);
  lo = Min(a, c);
  mid = Max(a, c);
}

template <class V> V Load(const void *p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class V> void Store(void *p, V v) { std::memcpy(p, &v, sizeof v); }

struct SortedColumns {
  int16_t lo[kChunk + 2], mid[kChunk + 2], hi[kChunk + 2];

  void PutScalar(int64_t k, uint16_t a, uint16_t b, uint16_t c) {
    int16_t l = static_cast<int16_t>(a ^ 0x8000), m = static_cast<int16_t>(b ^ 0x8000),
            h = static_cast<int16_t>(c ^ 0x8000);
    Sort3(l, m, h);
    lo[k] = l;
    mid[k] = m;
    hi[k] = h;
  }
};

// Output row from its three input rows (the caller repeats the border rows); the border
// columns are repeated here.
void MedianRow(const uint16_t *a, const uint16_t *b, const uint16_t *c, uint16_t *out, int64_t n,
               SortedColumns &s) {
  for (int64_t x0 = 0; x0 < n; x0 += kChunk) {
    const int64_t x1 = std::min(n, x0 + kChunk);
    // Slot k holds column x0 - 1 + k, clamped to the row.
    const int64_t left = std::max<int64_t>(x0 - 1, 0), right = std::min(x1, n - 1);
    s.PutScalar(0, a[left], b[left], c[left]);
    int64_t x = x0;
    for (; x + kLanes <= x1; x += kLanes) {
      Lanes l = Load<Lanes>(a + x) ^ kFlip, m = Load<Lanes>(b + x) ^ kFlip,
            h = Load<Lanes>(c + x) ^ kFlip;
      Sort3(l, m, h);
      Store(s.lo + x - x0 + 1, l);
      Store(s.mid + x - x0 + 1, m);
      Store(s.hi + x - x0 + 1, h);
    }
    for (; x < x1; ++x)
      s.PutScalar(x - x0 + 1, a[x], b[x], c[x]);
    s.PutScalar(x1 - x0 + 1, a[right], b[right], c[right]);

    // Output x0 + i takes slots i, i + 1, i + 2.
    const int64_t count = x1 - x0;
    int64_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      const Lanes low =
          Max(Max(Load<Lanes>(s.lo + i), Load<Lanes>(s.lo + i + 1)), Load<Lanes>(s.lo + i + 2));
      const Lanes middle =
          Median3(Load<Lanes>(s.mid + i), Load<Lanes>(s.mid + i + 1), Load<Lanes>(s.mid + i + 2));
      const Lanes high =
          Min(Min(Load<Lanes>(s.hi + i), Load<Lanes>(s.hi + i + 1)), Load<Lanes>(s.hi + i + 2));
      Store(out + x0 + i, Median3(low, middle, high) ^ kFlip);
    }
    for (; i < count; ++i) {
      const int16_t low = Max(Max(s.lo[i], s.lo[i + 1]), s.lo[i + 2]);
      const int16_t middle = Median3(s.mid[i], s.mid[i + 1], s.mid[i + 2]);
      const int16_t high = Min(Min(s.hi[i], s.hi[i + 1]), s.hi[i + 2]);
      out[x0 + i] = static_cast<uint16_t>(Median3(low, middle, high) ^ 0x8000);
    }
  }
}

} // namespace

void MedianFilter3x3(const uint16_t *in, uint16_t *out, int64_t cols, int64_t rows) {
  if (cols < 1 || rows < 1)
    return;
  SortedColumns sorted;
  for (int64_t y = 0; y < rows; ++y) {
    const uint16_t *row = in + y * cols;
    const uint16_t *above = y > 0 ? row - cols : row;
    const uint16_t *below = y + 1 < rows ? row + cols : row;
    MedianRow(above, row, below, out + y * cols, cols, sorted);
  }
}
