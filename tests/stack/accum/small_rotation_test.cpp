// Frames turned by a few hundredths of a degree: their cosine lies within 1e-7 of 1 and snaps,
// the sine does not. Registered and stacked, their corner stars must land where the master has
// them, not where a pure shift would put them.

#include "accum_test_support.h"

#include "image/decode/load_context.h"
#include "stack/accum/work_image.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace accum_test;

namespace {

// Large enough that a turn of 0.01° moves the corners by a fifth of a pixel.
constexpr int32_t kW = 2000, kH = 1500;
constexpr double kBackground = 1000, kSigma = 1.2, kNoise = 10;
constexpr int32_t kWindow = 6; // half size of the measuring window

// Three stars near each corner, seeded sub-pixel positions and peaks; corner c of star i is
// i / 3 (0 bottom left, 1 bottom right, 2 top left, 3 top right).
std::vector<Star> CornerStars() {
  std::mt19937 rng(4711);
  std::uniform_real_distribution<double> jitter(0, 1), peak(15000, 30000);
  const double offsets[3][2] = {{50, 50}, {110, 70}, {70, 125}};
  std::vector<Star> stars;
  for (int c = 0; c < 4; ++c)
    for (const auto &o : offsets) {
      const double x = c & 1 ? kW - 1 - o[0] : o[0], y = c & 2 ? kH - 1 - o[1] : o[1];
      stars.push_back({x + jitter(rng), y + jitter(rng), peak(rng)});
    }
  return stars;
}

// The frame that shows the stars through alignment a, with the mapping of RenderFrame; the stars
// are added only around their places.
Arry RenderStars(const std::vector<Star> &stars, const ImageAlignment &a, uint32_t seed) {
  Arry frame;
  CreateRGB16Image(frame, kW, kH);
  Arr2DIter it;
  it.Init(&frame);
  auto pixel = [&](int32_t i, int32_t j) {
    return it.address + i * it.cursor[0].step + j * it.cursor[1].step;
  };
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(kBackground, kNoise);
  for (int32_t j = 0; j < kH; ++j)
    for (int32_t i = 0; i < kW; ++i)
      dRGB16::Grey(uint16_t(std::lround(noise(rng)))).Store(pixel(i, j));
  const double X0 = kW / 2 + a.dx / 256.0, Y0 = kH / 2 + a.dy / 256.0;
  const double co = std::cos(double(a.angle)), si = std::sin(double(a.angle));
  for (const Star &s : stars) {
    const double u = s.x - kW / 2 + 0.5, v = s.y - kH / 2 + 0.5;
    const double fx = X0 - 0.5 + co * u - si * v, fy = Y0 - 0.5 + si * u + co * v;
    for (int32_t j = int32_t(fy) - 8; j <= int32_t(fy) + 8; ++j)
      for (int32_t i = int32_t(fx) - 8; i <= int32_t(fx) + 8; ++i) {
        const double r2 = (i - fx) * (i - fx) + (j - fy) * (j - fy);
        const double add = s.peak * std::exp(-r2 / (2 * kSigma * kSigma));
        const double value = dRGB16Word(pixel(i, j), 0) + std::round(add);
        dRGB16::Grey(uint16_t(std::min(value, 65535.0))).Store(pixel(i, j));
      }
  }
  return frame;
}

struct Measure {
  double x, y; // centroid
  double flux; // amplitude of the star's PSF fitted at the centroid, times its integral
};

// Background-subtracted centroid in a window around the star's true place, then the PSF fit
// (fixed width) about that centroid: a smeared star loses flux under the PSF.
Measure MeasureStar(const WorkImage &wi, const Star &s) {
  const int32_t x0 = int32_t(std::lround(s.x)), y0 = int32_t(std::lround(s.y));
  double sum = 0, sx = 0, sy = 0;
  for (int32_t j = y0 - kWindow; j <= y0 + kWindow; ++j)
    for (int32_t i = x0 - kWindow; i <= x0 + kWindow; ++i) {
      const double v = wi.At(i, j).r - kBackground;
      sum += v, sx += v * i, sy += v * j;
    }
  Measure m{sx / sum, sy / sum, 0};
  double fw = 0, ww = 0;
  for (int32_t j = y0 - kWindow; j <= y0 + kWindow; ++j)
    for (int32_t i = x0 - kWindow; i <= x0 + kWindow; ++i) {
      const double r2 = (i - m.x) * (i - m.x) + (j - m.y) * (j - m.y);
      const double w = std::exp(-r2 / (2 * kSigma * kSigma));
      fw += (wi.At(i, j).r - kBackground) * w, ww += w * w;
    }
  m.flux = fw / ww * 2 * std::numbers::pi * kSigma * kSigma;
  return m;
}

} // namespace

TEST(Stacking, SmallRotationsAreNotTakenForShifts) {
  const std::vector<Star> stars = CornerStars();
  const double degrees[] = {0.001, 0.01, 0.02, 0.05};

  WorkImage stack, single;
  stack.AllocatePlain(kW, kH);
  stack.Clear(false);
  single.AllocatePlain(kW, kH);
  std::vector<double> meanFlux(stars.size(), 0.0);
  for (size_t k = 0; k < std::size(degrees); ++k) {
    ImageAlignment a;
    a.dx = static_cast<float>(256 * (3.37 - 2.1 * k));
    a.dy = static_cast<float>(256 * (-1.61 + 1.3 * k));
    a.angle = static_cast<float>(degrees[k] * std::numbers::pi / 180);
    Arry frame = RenderStars(stars, a, 100 + uint32_t(k));
    Arry copy;
    copy.Assign(frame, 0);
    ImageFileIter forStack(&frame), forSingle(&copy);
    ASSERT_TRUE(stack.AddFrame(forStack, a));
    single.Clear(false);
    ASSERT_TRUE(single.AddFrame(forSingle, a));
    single.Normalize(0, 1.0);
    for (size_t i = 0; i < stars.size(); ++i) {
      const Measure m = MeasureStar(single, stars[i]);
      EXPECT_LT(std::hypot(m.x - stars[i].x, m.y - stars[i].y), 0.02)
          << degrees[k] << "°, corner " << i / 3 << ": (" << m.x - stars[i].x << ", "
          << m.y - stars[i].y << ")";
      meanFlux[i] += m.flux / std::size(degrees);
    }
  }
  // The stack is the mean of the registered frames, so where they agree its PSF flux is the
  // frames' mean; frames that disagree smear the star and it loses flux.
  stack.Normalize(0, 1.0);
  for (size_t i = 0; i < stars.size(); ++i) {
    const Measure m = MeasureStar(stack, stars[i]);
    EXPECT_NEAR(m.flux / meanFlux[i], 1.0, 0.002) << "corner " << i / 3;
  }
}
