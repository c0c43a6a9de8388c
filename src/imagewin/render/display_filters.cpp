// Colour-fringe suppression and the wavelet noise filter of the display.

#include "imagewin/render/display_filters.h"

#include "stack/accum/parallel_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr float kNoiseWeights[5] = {0.8002f, 0.2735f, 0.1202f, 0.0585f, 0.0291f};

// Doubles become integers only after clamping to 0..max (NaN counts as 0).
int64_t ClampToInt(double v, int64_t max) {
  if (!(v > 0.0))
    return 0;
  return v >= static_cast<double>(max) ? max : static_cast<int64_t>(v);
}

// Index j reflected at both ends until it lies in 0..n-1.
int32_t Reflect(int64_t j, int32_t n) {
  if (n <= 1)
    return 0;
  const int64_t period = 2 * int64_t{n} - 2;
  j = (j < 0 ? -j : j) % period;
  return static_cast<int32_t>(j >= n ? period - j : j);
}

int32_t Value(const char *p, bool bytes, int c) {
  if (bytes)
    return static_cast<uint8_t>(p[2 - c]);
  uint16_t w;
  std::memcpy(&w, p + 2 * c, 2);
  return w;
}

void SetValue(char *p, bool bytes, int c, int32_t v) {
  if (bytes) {
    p[2 - c] = static_cast<char>(v);
    return;
  }
  const uint16_t w = static_cast<uint16_t>(v);
  std::memcpy(p + 2 * c, &w, 2);
}

// Calls f(pixel address) for every pixel, inner loop along the smaller stride.
template <class F> void ForPixels(const Arr2DIter &it, F &&f) {
  const bool xInner = std::abs(it.cursor[0].step) <= std::abs(it.cursor[1].step);
  const ArrCursor &in = it.cursor[xInner ? 0 : 1], &out = it.cursor[xInner ? 1 : 0];
  for (uint32_t o = 0; o < out.count; ++o) {
    char *p = it.address + o * out.step;
    for (uint32_t i = 0; i < in.count; ++i, p += in.step)
      f(p);
  }
}

} // namespace

void FringeFilter(FilterSurface &out, double a, double b) {
  if (!(a > 0.0) || out.iter.end)
    return;
  if (!(b >= 0.0))
    b = 0.0;
  const int64_t max = out.bytes ? 255 : 65535;
  const double c = b + 0.33;
  const bool bytes = out.bytes;
  ForPixels(out.iter, [&](char *p) {
    const int64_t r = Value(p, bytes, 0), g = Value(p, bytes, 1), bl = Value(p, bytes, 2);
    const int64_t er = r > g ? r - g : 0, eb = bl > g ? bl - g : 0;
    if (er == 0 && eb == 0)
      return;
    const int64_t h = ClampToInt(static_cast<double>(bl) * a, max);
    int64_t m = std::min(eb, h);
    const int64_t gr = std::min(er, ClampToInt(static_cast<double>(m) * c, max));
    if (b > 0.0)
      m = std::min(m, ClampToInt(static_cast<double>(gr) / b, max));
    SetValue(p, bytes, 0, static_cast<int32_t>(r - gr));
    SetValue(p, bytes, 2, static_cast<int32_t>(bl - m));
  });
}

namespace {

// Element loops over unaliased rows in blocks of a fixed length: the compiler vectorises those
// at -O2 (as ForRunPair does).
constexpr int32_t kBlock = 16;

// The hat filter's middle, where both neighbours lie inside the line.
void HatMiddle(float *__restrict out, const float *__restrict in, int32_t from, int32_t to,
               int32_t s) {
  int32_t i = from;
  for (; to - i >= kBlock; i += kBlock)
    for (int32_t j = i; j < i + kBlock; ++j)
      out[j] = 2.0f * in[j] + in[j - s] + in[j + s];
  for (; i < to; ++i)
    out[i] = 2.0f * in[i] + in[i - s] + in[i + s];
}

} // namespace

void HatTransform(float *out, const float *in, int64_t step, int32_t n, int32_t s) {
  // Only the ends reflect.
  const int32_t lo = std::min(s, n), hi = std::max(lo, n - s);
  auto reflected = [&](int32_t i) {
    const float left = in[Reflect(int64_t{i} - s, n) * step];
    const float right = in[Reflect(int64_t{i} + s, n) * step];
    out[i * step] = 2.0f * in[i * step] + left + right;
  };
  for (int32_t i = 0; i < lo; ++i)
    reflected(i);
  if (step == 1)
    HatMiddle(out, in, lo, hi, s);
  else
    for (int32_t i = lo; i < hi; ++i)
      out[i * step] = 2.0f * in[i * step] + in[(i - s) * step] + in[(i + s) * step];
  for (int32_t i = hi; i < n; ++i)
    reflected(i);
}

namespace {

// One level's low pass of line o: across the lines (o - s, o, o + s) into a line buffer, then
// along it into dst, each pass x 0.25.
void LowPassLine(float *__restrict dst, const float *src, int32_t o, int32_t len, int32_t lines,
                 int32_t s, std::vector<float> &line) {
  const float *__restrict a = src + int64_t{Reflect(int64_t{o} - s, lines)} * len;
  const float *__restrict b = src + int64_t{Reflect(int64_t{o} + s, lines)} * len;
  const float *__restrict m = src + int64_t{o} * len;
  line.resize(static_cast<size_t>(len));
  float *__restrict l = line.data();
  int32_t i = 0;
  for (; len - i >= kBlock; i += kBlock)
    for (int32_t j = i; j < i + kBlock; ++j)
      l[j] = 0.25f * (2.0f * m[j] + a[j] + b[j]);
  for (; i < len; ++i)
    l[i] = 0.25f * (2.0f * m[i] + a[i] + b[i]);
  float *__restrict d = dst + int64_t{o} * len;
  HatTransform(d, l, 1, len, s);
  for (i = 0; len - i >= kBlock; i += kBlock)
    for (int32_t j = i; j < i + kBlock; ++j)
      d[j] *= 0.25f;
  for (; i < len; ++i)
    d[i] *= 0.25f;
}

// d + t below -t, d - t above t, else 0: the same values, written so that it vectorises.
inline float SoftThreshold(float d, float t) { return d - std::min(std::max(d, -t), t); }

// One line of a level: sum += the thresholded detail h - l.
void AddDetail(float *__restrict sum, const float *__restrict h, const float *__restrict l,
               int32_t len, float t) {
  int32_t i = 0;
  for (; len - i >= kBlock; i += kBlock)
    for (int32_t j = i; j < i + kBlock; ++j)
      sum[j] += SoftThreshold(h[j] - l[j], t);
  for (; i < len; ++i)
    sum[i] += SoftThreshold(h[i] - l[i], t);
}

// Level 0's detail replaces its input: image := thresholded (image - l).
void SetDetail(float *__restrict image, const float *__restrict l, int32_t len, float t) {
  int32_t i = 0;
  for (; len - i >= kBlock; i += kBlock)
    for (int32_t j = i; j < i + kBlock; ++j)
      image[j] = SoftThreshold(image[j] - l[j], t);
  for (; i < len; ++i)
    image[i] = SoftThreshold(image[i] - l[i], t);
}

} // namespace

const char *WaveletFilter(FilterSurface &out, double threshold) {
  static const char *const kNoMemory = "Nicht genug Speicher für Wavelet-Filter verfügbar!";
  if (out.iter.end)
    return nullptr;
  const Arr2DIter &it = out.iter;
  // The float images follow the output's memory order: lines along its smaller stride.
  const bool xInner = std::abs(it.cursor[0].step) <= std::abs(it.cursor[1].step);
  const ArrCursor &inner = it.cursor[xInner ? 0 : 1], &outer = it.cursor[xInner ? 1 : 0];
  const int32_t len = static_cast<int32_t>(inner.count), lines = static_cast<int32_t>(outer.count);
  const uint64_t size = uint64_t{inner.count} * outer.count;
  if (size >= 357892096u)
    return kNoMemory;
  std::unique_ptr<float[]> work;
  try {
    work.reset(new float[3 * size + std::max(len, lines)]);
  } catch (const std::bad_alloc &) {
    return kNoMemory;
  }
  float *slot[3] = {work.get(), work.get() + size, work.get() + 2 * size};
  const bool bytes = out.bytes;
  const double limit = bytes ? 255.0 : 65535.0;
  const double scaleBack = bytes ? 1.0 / 16777216.0 : 1.0 / 65536.0;
  // Each line's low pass needs only lines of the level before, so a level runs line by line:
  // its low pass, the detail against the level's input, and the sum of the details. The details
  // are not kept: from level 1 on only their sum is read again. Level 0's detail replaces the
  // float image, which level 0 still reads, so it is taken with level 1; the last level writes
  // the result.
  thread_local std::vector<float> line;

  for (int c = 0; c < 3; ++c) {
    float *image = slot[0];
    ORV_PARALLEL_ROWS
    for (int32_t o = 0; o < lines; ++o) {
      const char *p = it.address + o * outer.step;
      for (int32_t i = 0; i < len; ++i, p += inner.step) {
        const int32_t v = Value(p, bytes, c) * (bytes ? 256 : 1);
        image[int64_t{o} * len + i] = 256.0f * std::sqrt(static_cast<float>(v));
      }
    }
    ORV_PARALLEL_ROWS
    for (int32_t o = 0; o < lines; ++o)
      LowPassLine(slot[1], image, o, len, lines, 1, line);
    const float t0 = static_cast<float>(threshold) * kNoiseWeights[0];
    for (int level = 1; level < 5; ++level) {
      const int32_t s = 1 << level;
      const int h = 2 - (level & 1), l = (level & 1) + 1;
      const float *hs = slot[h];
      float *ls = slot[l];
      const float t = static_cast<float>(threshold) * kNoiseWeights[level];
      const bool last = level == 4;
      ORV_PARALLEL_ROWS
      for (int32_t o = 0; o < lines; ++o) {
        LowPassLine(ls, hs, o, len, lines, s, line);
        const int64_t first = int64_t{o} * len;
        float *im = image + first;
        const float *ll = ls + first;
        if (level == 1)
          SetDetail(im, hs + first, len, t0); // level 1's input is level 0's low pass
        AddDetail(im, hs + first, ll, len, t);
        if (last) {
          char *p = it.address + o * outer.step;
          for (int32_t i = 0; i < len; ++i, p += inner.step) {
            const double q = double{im[i]} + ll[i];
            const double v = std::min(limit, q * q * scaleBack);
            SetValue(p, bytes, c, static_cast<int32_t>(v));
          }
        }
      }
    }
  }
  return nullptr;
}
