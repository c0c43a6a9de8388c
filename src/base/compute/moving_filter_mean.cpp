// Moving-window mean. The ring holds the input rows the current output row
// needs; per output row the column sums are formed afresh from the ring, and
// the window sums along the row come from block prefix and suffix sums of the
// (edge-replicated) column sums. Nothing is ever subtracted, so a NaN, an
// infinity or a huge value only affects the windows that hold it, and the cost
// per element does not depend on the window width.

#include "base/compute/moving_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

template <class T>
BasicMeanFilter<T>::BasicMeanFilter(const Arr2DIter &cursor, int w, int h, int64_t byteOffset) {
  BindCursor(cursor, byteOffset);
  SetWindow(w, h);
}

template <class T> void BasicMeanFilter<T>::Allocate() {
  const size_t c = static_cast<size_t>(cols);
  const size_t extended = c + static_cast<size_t>(width) - 1;
  ring.assign(c * static_cast<size_t>(height), 0.0);
  colSum.assign(c, 0.0);
  seq.assign(extended, 0.0);
  prefix.assign(extended, 0.0);
  suffix.assign(extended, 0.0);
}

template <class T> void BasicMeanFilter<T>::Release() {
  ring = {};
  colSum = {};
  seq = {};
  prefix = {};
  suffix = {};
}

namespace {

template <class T> void LoadRow(double *dst, const char *p, int64_t step, int64_t n) {
  for (int64_t x = 0; x < n; ++x, p += step) {
    T v;
    std::memcpy(&v, p, sizeof v);
    dst[x] = static_cast<double>(v);
  }
}

} // namespace

template <class T> bool BasicMeanFilter<T>::Run(int rounding) {
  const int64_t n = WindowCount();
  const int64_t h = height, w = width;
  if (n < 3 || ring.size() != static_cast<size_t>(cols * h))
    return false;
  const int64_t above = (h - 1) / 2, below = h / 2; // the extra row of an even height is below
  const int64_t left = (w - 1) / 2;
  const int64_t extended = cols + w - 1;
  const double count = static_cast<double>(n);

  // Rows above the first are replicas of it; rows past the last repeat it.
  for (int64_t i = 0; i < h; ++i) {
    const int64_t y = std::clamp<int64_t>(i - above, 0, rows - 1);
    LoadRow<T>(ring.data() + i * cols, ElementAt(0, y), step0, cols);
  }
  int64_t oldest = 0;

  for (int64_t y = 0; y < rows; ++y) {
    // Column sums in spatial row order, so that the result does not depend on
    // where the ring happens to start.
    std::fill(colSum.begin(), colSum.end(), 0.0);
    for (int64_t i = 0; i < h; ++i) {
      const double *r = ring.data() + ((oldest + i) % h) * cols;
      double *s = colSum.data();
      for (int64_t x = 0; x < cols; ++x)
        s[x] += r[x];
    }
    // seq[i] is the column sum of window column i - left, replicated at the edges.
    for (int64_t i = 0; i < extended; ++i)
      seq[i] = colSum[std::clamp<int64_t>(i - left, 0, cols - 1)];
    for (int64_t start = 0; start < extended; start += w) {
      const int64_t end = std::min(start + w, extended);
      prefix[start] = seq[start];
      for (int64_t i = start + 1; i < end; ++i)
        prefix[i] = prefix[i - 1] + seq[i];
      suffix[end - 1] = seq[end - 1];
      for (int64_t i = end - 2; i >= start; --i)
        suffix[i] = seq[i] + suffix[i + 1];
    }

    char *out = ElementAt(0, y);
    int64_t phase = 0; // x modulo w: at 0 the window is exactly one block
    for (int64_t x = 0; x < cols; ++x, out += step0) {
      const int64_t last = x + w - 1;
      const double sum = phase == 0 ? prefix[last] : suffix[x] + prefix[last];
      if (++phase == w)
        phase = 0;
      double m = sum / count;
      if (rounding < 0)
        m = std::floor(m);
      else if (rounding > 0)
        m = std::ceil(m);
      // A mean of values of T lies within T's range; the conversion truncates.
      const T v = static_cast<T>(m);
      std::memcpy(out, &v, sizeof v);
    }

    if (y + 1 < rows) {
      const int64_t next = std::min(y + below + 1, rows - 1);
      LoadRow<T>(ring.data() + oldest * cols, ElementAt(0, next), step0, cols);
      oldest = (oldest + 1) % h;
    }
  }
  return true;
}

template class BasicMeanFilter<double>;
template class BasicMeanFilter<uint16_t>;
template class BasicMeanFilter<uint32_t>;
