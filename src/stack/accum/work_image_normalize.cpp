// Normalisation: sums divided by weights, colour vectors and output factor applied, the clipping
// accumulator folded in.

#include "stack/accum/work_image.h"

#include "stack/accum/parallel_rows.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Bayer cell (0..3) of every working column or row: the frame photosite under it.
std::vector<uint8_t> CellParity(int32_t n, double s) {
  std::vector<uint8_t> out(static_cast<size_t>(std::max(n, 0)));
  const int64_t div = static_cast<int64_t>(256.0 * s);
  for (int32_t i = 0; i < n; ++i)
    out[i] = static_cast<uint8_t>((div > 0 ? (int64_t{i} * 256) / div : i) & 1);
  return out;
}

inline double Channel(const HiResPixel &p, int c, bool isSigned) {
  return isSigned ? static_cast<double>(p[c]) : static_cast<double>(static_cast<uint32_t>(p[c]));
}

// A result as the 32-bit channel stores it: negative values 0, truncated.
inline int32_t Store(double v) {
  if (!(v > 0))
    return 0;
  return static_cast<int32_t>(v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v));
}

} // namespace

void WorkImage::DivideByCount() {
  if (normalised)
    return;
  const int64_t n = static_cast<int64_t>(PixelCount());
  ORV_PARALLEL_ROWS
  for (int64_t i = 0; i < n; ++i) {
    HiResPixel &p = pixels[i];
    const uint32_t w = static_cast<uint32_t>(p.w);
    if (w > 1)
      for (int c = 0; c <= lastChannel; ++c)
        p[c] = static_cast<int32_t>(static_cast<uint32_t>(p[c]) / w);
  }
  normalised = 1;
}

void WorkImage::Normalize(uint16_t offset, double factor) {
  if (normalised || !pixels)
    return;
  frameCopy.reset(); // no more frames until the next clear
  frameCopySize = 0;
  double vec[4][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  int kind = decoder.ColorVectors(vec, factor);
  if (kind == 0)
    vec[0][0] = vec[0][1] = vec[0][2] = 1.0;
  const std::vector<uint8_t> cx = CellParity(width, scale), cy = CellParity(height, scale);
  auto vectorOf = [&](int32_t x, int32_t y) -> const double * {
    return kind == 1 ? vec[cy[y] * 2 + cx[x]] : vec[0];
  };
  const double e = isSigned ? offset : 0;
  const bool sign = isSigned != 0;
  const bool alpha = weightShift != 0;

  if (clip) {
    double g[3] = {factor, factor, factor};
    if (!decoder.ChannelFactors(factor, g))
      g[0] = g[1] = g[2] = factor;
    if (clipFrames == frames) {
      ORV_PARALLEL_ROWS
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          const size_t i = size_t(y) * width + x;
          HiResPixel &p = pixels[i];
          const HiResChannelSum &a = clip[i];
          for (int c = 0; c < 3; ++c)
            if (a.weight[c] != 0)
              p[c] = Store(std::trunc(g[c] * a.sum[c] / (a.weight[c] / 256.0) + e));
          p.w =
              static_cast<int32_t>((uint64_t{a.weight[0]} + a.weight[1] + a.weight[2] + 384) / 768);
        }
    } else {
      if (kind != 0 && clipping) {
        kind = -1;
        vec[0][0] = vec[0][1] = vec[0][2] = factor;
      }
      ORV_PARALLEL_ROWS
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          const size_t i = size_t(y) * width + x;
          HiResPixel &p = pixels[i];
          const HiResChannelSum &a = clip[i];
          const uint64_t G = alpha ? uint64_t{static_cast<uint32_t>(p.w)}
                                   : uint64_t{static_cast<uint32_t>(p.w)} * 256;
          const double *v = vectorOf(x, y);
          for (int c = 0; c < 3; ++c) {
            const double Wc = a.weight[c];
            if (Wc != 0) {
              const double acc = g[c] * a.sum[c];
              const double r = G != 0 ? (Channel(p, c, sign) * v[c] + acc) / ((G + Wc) / 256.0)
                                      : acc / (Wc / 256.0);
              p[c] = Store(std::trunc(r + e));
            } else if (G != 0) {
              p[c] = Store(std::trunc(Channel(p, c, sign) * v[c] / (G / 256.0) + e));
            }
          }
          p.w = static_cast<int32_t>(
              (uint64_t{a.weight[0]} + a.weight[1] + a.weight[2] + 3 * G + 384) / 768);
        }
    }
    clip.reset();
    clipCursor = Arr2DIter();
    clipFrames = 0;
  } else if (!isSigned) {
    if (kind != 0) {
      ORV_PARALLEL_ROWS
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
          HiResPixel &p = At(x, y);
          if (p.w == 0)
            continue;
          double d = static_cast<uint32_t>(p.w);
          if (alpha) {
            p.w = static_cast<int32_t>((static_cast<uint64_t>(static_cast<uint32_t>(p.w)) + 128) >>
                                       8);
            d /= 256.0;
          }
          const double *v = vectorOf(x, y);
          for (int c = 0; c < 3; ++c)
            p[c] = Store(std::trunc(static_cast<uint32_t>(p[c]) * v[c] / d));
        }
      decoder.interpolation = 1;
    } else if (frames != 0) {
      if (alpha) {
        const int64_t n = static_cast<int64_t>(PixelCount());
        ORV_PARALLEL_ROWS
        for (int64_t i = 0; i < n; ++i) {
          HiResPixel &p = pixels[i];
          if (p.w == 0)
            continue;
          const uint32_t old = static_cast<uint32_t>(p.w);
          p.w = static_cast<int32_t>((uint64_t{old} + 128) >> 8);
          for (int c = 0; c <= lastChannel; ++c)
            p[c] = Store(std::trunc(static_cast<uint32_t>(p[c]) * 256.0 / old));
        }
      } else {
        DivideByCount();
      }
    }
    normalised = 1;
    return;
  } else {
    ORV_PARALLEL_ROWS
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        HiResPixel &p = At(x, y);
        if (p.w == 0)
          continue;
        double d = static_cast<uint32_t>(p.w);
        if (alpha) {
          p.w =
              static_cast<int32_t>((static_cast<uint64_t>(static_cast<uint32_t>(p.w)) + 128) >> 8);
          d /= 256.0;
        }
        const double *v = vectorOf(x, y);
        for (int c = 0; c < 3; ++c) {
          if (offset != 0)
            p[c] = Store(std::trunc(p[c] * v[c] / d + offset));
          else
            p[c] = p[c] > 0 ? Store(std::trunc(p[c] * v[c] / d)) : 0;
        }
      }
    isSigned = 0;
  }
  if (kind != 0)
    decoder.interpolation = 1;
  normalised = 1;
}

bool WorkImage::ApplyColorFactors() {
  double vec[4][3];
  const int kind = decoder.ColorVectors(vec, 1.0);
  if (kind == 0 || !pixels)
    return false;
  const std::vector<uint8_t> cx = CellParity(width, scale), cy = CellParity(height, scale);
  ORV_PARALLEL_ROWS
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      HiResPixel &p = At(x, y);
      const double *v = kind == 1 ? vec[cy[y] * 2 + cx[x]] : vec[0];
      for (int c = 0; c < 3; ++c) {
        const double r = std::trunc(Channel(p, c, isSigned) * v[c]);
        p[c] =
            isSigned ? static_cast<int32_t>(std::clamp(r, -2147483648.0, 2147483647.0)) : Store(r);
      }
    }
  decoder.interpolation = 1;
  clipping = 0;
  return true;
}
