#pragma once
// Synthetic frames for the accumulation tests: images built from a function, star fields
// rendered through a known alignment with seeded noise, and a moment estimate of star widths.

#include "base/array/arr_iter.h"
#include "image/geometry/image_alignment.h"
#include "image/pixels/drgb16.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace accum_test {

inline char *PixelPtr(Arry &a, int32_t x, int32_t y) {
  Arr2DIter it;
  it.Init(&a);
  return it.address + x * it.cursor[0].step + y * it.cursor[1].step;
}

inline Arry MakeImage(int32_t w, int32_t h, const std::function<dRGB16(int32_t, int32_t)> &f) {
  Arry a;
  CreateRGB16Image(a, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      f(x, y).Store(PixelPtr(a, x, y));
  return a;
}

inline Arry Flat(int32_t w, int32_t h, uint16_t v) {
  return MakeImage(w, h, [v](int32_t, int32_t) { return dRGB16::Grey(v); });
}

inline uint16_t Word(Arry &a, int32_t x, int32_t y, int c) {
  return dRGB16Word(PixelPtr(a, x, y), c);
}

struct Star {
  double x, y, peak;
};

// A noiseless sky in working (master) pixel coordinates: background plus Gaussian stars.
struct Sky {
  double background = 1000;
  double sigma = 2.0;
  std::vector<Star> stars;
  double At(double x, double y) const {
    double v = background;
    for (const Star &s : stars) {
      const double r2 = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
      v += s.peak * std::exp(-r2 / (2 * sigma * sigma));
    }
    return v;
  }
};

// The frame that shows the sky through the alignment: working pixel (x, y) maps to frame index
// X0 - 1/2 + R (x + 1/2 - c), so frame pixel (i, j) shows the sky at c - 1/2 + R^-1 ((i, j) +
// 1/2 - X0), with X0 = size / 2 + shift / 256.
inline Arry RenderFrame(const Sky &sky, int32_t w, int32_t h, double cx, double cy,
                        const ImageAlignment &a, double noise, std::mt19937 &rng) {
  std::normal_distribution<double> n(0.0, noise);
  const double X0 = w / 2 + a.dx / 256.0, Y0 = h / 2 + a.dy / 256.0;
  const double co = std::cos(a.angle), si = std::sin(a.angle);
  return MakeImage(w, h, [&](int32_t i, int32_t j) {
    const double u = i + 0.5 - X0, v = j + 0.5 - Y0;
    const double mx = cx - 0.5 + co * u + si * v, my = cy - 0.5 - si * u + co * v;
    const double val = std::round(sky.At(mx, my) + (noise > 0 ? n(rng) : 0.0));
    const uint16_t q = static_cast<uint16_t>(std::clamp(val, 0.0, 65535.0));
    return dRGB16::Grey(q);
  });
}

// FWHM of the star near (x, y) from the second moments of the background-subtracted values in a
// window of radius r.
inline double MomentFwhm(const std::function<double(int32_t, int32_t)> &value, double x, double y,
                         double background, int32_t r) {
  double s = 0, sx = 0, sy = 0;
  const int32_t x0 = static_cast<int32_t>(std::floor(x)), y0 = static_cast<int32_t>(std::floor(y));
  for (int pass = 0; pass < 2; ++pass) {
    double cxm = pass ? sx / s : 0, cym = pass ? sy / s : 0, m2 = 0;
    double tot = 0;
    for (int32_t j = y0 - r; j <= y0 + r; ++j)
      for (int32_t i = x0 - r; i <= x0 + r; ++i) {
        const double v = value(i, j) - background;
        if (!pass) {
          s += v;
          sx += v * i;
          sy += v * j;
        } else {
          m2 += v * ((i - cxm) * (i - cxm) + (j - cym) * (j - cym));
          tot += v;
        }
      }
    if (pass)
      return 2.3548 * std::sqrt(m2 / (2 * tot));
  }
  return 0;
}

} // namespace accum_test
