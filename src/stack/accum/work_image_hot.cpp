// The hot-pixel search against a local background.

#include "stack/accum/work_image.h"

#include "stack/accum/frame_prep.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The background of a pixel from the values of its window.
int64_t Reference(std::vector<int64_t> &win, int options, int threshold) {
  if (win.empty())
    return 0;
  int64_t sum = 0;
  for (int64_t v : win)
    sum += v;
  const int64_t n = static_cast<int64_t>(win.size());
  const int64_t mean = sum / n;
  const bool med = options & 4, avg = options & 8;
  if (med && avg) {
    // Tolerant mean: the mean of the values near the window mean, the tolerance widening until
    // some value qualifies. It grows by at least 1 so that means below 8 cannot loop forever.
    int64_t L = threshold >> 2;
    for (;;) {
      int64_t s = 0, k = 0;
      for (int64_t v : win)
        if (std::llabs(mean - v) <= L) {
          s += v;
          ++k;
        }
      if (k)
        return s / k;
      L += std::max<int64_t>(mean / 8, 1);
    }
  }
  if (med) {
    std::sort(win.begin(), win.end());
    const int64_t K = threshold >> 2;
    int64_t hi = n - 1, lo = 0;
    while (hi >= 0 && win[hi] > mean + K)
      --hi;
    while (lo <= hi && win[lo] <= mean - K)
      ++lo;
    // The middle of what remains, the lower one for an even count. When everything was dropped
    // (lo = hi + 1) that is the largest value kept by the upper cut. hi >= 0: some value is at
    // most the mean.
    return win[(lo + hi) / 2];
  }
  return mean;
}

} // namespace

uint32_t WorkImage::FindHotPixels(Arry *target, int threshold, int options, uint32_t radius,
                                  uint32_t saturation, int pattern) {
  DivideByCount();
  if (!HasSums() || !target)
    return 0;
  const bool sameSize = SameSize(target);
  if (sameSize && (options & 0x10)) {
    PixelGrid t;
    t.Init(target);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        HiResPixel &p = At(x, y);
        for (int c = 0; c <= lastChannel; ++c) {
          const int64_t v = int64_t{static_cast<uint32_t>(p[c])} - dRGB16Word(t.At(x, y), c);
          p[c] = v < 1 ? 0 : static_cast<int32_t>(v);
        }
      }
  }
  const int32_t r =
      (options & 0xC) ? static_cast<int32_t>(std::min<uint32_t>(radius, 1u << 15)) : 0;
  if (!sameSize)
    SizeRGB16Image(*target, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  PixelGrid t;
  t.Init(target);
  if (!sameSize || !(options & 2))
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        dRGB16::Make(0, 0, 0, HiResTo16(At(x, y).w)).Store(t.At(x, y));

  struct Pass {
    int32_t x0, y0, step;
    int first, last; // channels, walked last..first
  };
  std::vector<Pass> passes;
  if (r > 0 && pattern >= 0) {
    passes = {{0, 0, 2, 0, 0}, {1, 1, 2, 0, 0}, {0, 1, 2, 0, 0}, {1, 0, 2, 0, 0}};
  } else {
    passes = {{0, 0, 1, 0, lastChannel}};
  }
  uint32_t count = 0;
  std::vector<int64_t> win;
  win.reserve(size_t(2 * r + 1) * (2 * r + 1));
  for (const Pass &ps : passes) {
    const int32_t nx = (width - ps.x0 + ps.step - 1) / ps.step;
    const int32_t ny = (height - ps.y0 + ps.step - 1) / ps.step;
    for (int c = ps.last; c >= ps.first; --c)
      for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i) {
          const int32_t x = ps.x0 + i * ps.step, y = ps.y0 + j * ps.step;
          const int64_t value = static_cast<uint32_t>(At(x, y)[c]);
          int64_t J = 0;
          if (r > 0) {
            win.clear();
            const int32_t i0 = std::max(0, i - r), i1 = std::min(nx - 1, i + r);
            const int32_t j0 = std::max(0, j - r), j1 = std::min(ny - 1, j + r);
            for (int32_t jj = j0; jj <= j1; ++jj)
              for (int32_t ii = i0; ii <= i1; ++ii)
                win.push_back(
                    static_cast<uint32_t>(At(ps.x0 + ii * ps.step, ps.y0 + jj * ps.step)[c]));
            J = Reference(win, options, threshold);
          }
          if (!(J + threshold < value))
            continue;
          const int64_t excess = value < static_cast<int64_t>(saturation) ? value - J : value;
          char *q = t.At(x, y);
          auto addTo = [&](int word) {
            const int64_t s = dRGB16Word(q, word) + excess;
            SetdRGB16Word(q, word, static_cast<uint16_t>(std::min<int64_t>(s, 65535)));
          };
          if (lastChannel == 0) {
            addTo(0);
            addTo(1);
            addTo(2);
          } else {
            addTo(c);
          }
          ++count;
        }
  }
  return count;
}
