#pragma once
// Seeded synthetic star fields for the star detection and matching tests and the benchmark:
// Gaussian stars on a flat background with Poisson noise and hot pixels, rendered into grey
// dRGB16 images, and the known positions to compare with.

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/pixels/drgb16.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace synth {

struct Star {
  double x = 0, y = 0;  // absolute pixel position (pixel centres at whole numbers)
  double amplitude = 0; // peak above the background
  double fwhm = 3;
};

// n stars spread uniformly over w x h (keeping a margin), FWHM 2..5, amplitudes 2000..40000.
inline std::vector<Star> RandomStars(int n, double w, double h, uint32_t seed, double margin = 8) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(margin, w - 1 - margin), uy(margin, h - 1 - margin);
  std::uniform_real_distribution<double> uf(2.0, 5.0), ua(0.0, 1.0);
  std::vector<Star> stars(n);
  for (Star &s : stars) {
    s.x = ux(rng);
    s.y = uy(rng);
    s.fwhm = uf(rng);
    // More faint stars than bright ones.
    s.amplitude = 2000.0 + 38000.0 * std::pow(ua(rng), 3.0);
  }
  return stars;
}

// Address of pixel (x, y) whatever the array's strides.
inline char *PixelAt(const Arry &image, int x, int y) {
  Arr2DIter it;
  it.Init(&image);
  return it.address + x * it.cursor[0].step + y * it.cursor[1].step;
}

struct RenderOptions {
  double background = 1000;
  bool noise = true;
  int hotPixels = 0;
  uint32_t seed = 1;
};

// Grey dRGB16 image of width x height (x fastest in memory).
inline Arry Render(int width, int height, const std::vector<Star> &stars,
                   const RenderOptions &o = {}) {
  std::vector<double> sky(static_cast<size_t>(width) * height, o.background);
  for (const Star &s : stars) {
    const double w = s.fwhm / 1.66511;
    const int r = static_cast<int>(std::ceil(4 * w)) + 1;
    const int cx = static_cast<int>(std::lround(s.x)), cy = static_cast<int>(std::lround(s.y));
    for (int y = std::max(0, cy - r); y <= std::min(height - 1, cy + r); ++y)
      for (int x = std::max(0, cx - r); x <= std::min(width - 1, cx + r); ++x) {
        const double dx = x - s.x, dy = y - s.y;
        sky[static_cast<size_t>(y) * width + x] +=
            s.amplitude * std::exp(-(dx * dx + dy * dy) / (w * w));
      }
  }
  std::mt19937 rng(o.seed);
  Arry image;
  CreateRGB16Image(image, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double v = sky[static_cast<size_t>(y) * width + x];
      if (o.noise) {
        std::poisson_distribution<int> poisson(v);
        v = poisson(rng);
      }
      const uint16_t s = static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
      dRGB16::Grey(s).Store(PixelAt(image, x, y));
    }
  std::uniform_int_distribution<int> hx(0, width - 1), hy(0, height - 1);
  for (int k = 0; k < o.hotPixels; ++k)
    dRGB16::Grey(60000).Store(PixelAt(image, hx(rng), hy(rng)));
  return image;
}

// The stars of a master field as a frame sees them: each position mapped by f, given and
// returned in coordinates relative to the image centres (floor of half the size).
inline std::vector<Star> MapStars(const std::vector<Star> &stars, int wFrom, int hFrom, int wTo,
                                  int hTo, const std::function<void(double &, double &)> &f) {
  std::vector<Star> out;
  for (Star s : stars) {
    double x = s.x - wFrom / 2, y = s.y - hFrom / 2;
    f(x, y);
    s.x = x + wTo / 2;
    s.y = y + hTo / 2;
    if (s.x >= 6 && s.y >= 6 && s.x <= wTo - 7 && s.y <= hTo - 7)
      out.push_back(s);
  }
  return out;
}

} // namespace synth
