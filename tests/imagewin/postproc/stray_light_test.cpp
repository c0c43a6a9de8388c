// Stray light: the reflex and halo kernels, their spreading around bright pixels, and the
// Gaussian peak fits on synthetic stars (one saturated) with their report lines.

#include "image/pixels/drgb16.h"
#include "imagewin/postproc/stray_light.h"
#include "stack/accum/frame_prep.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct StarSpec {
  double x0, y0, fwhm, peak, background, clip;
};

// A colour image with the star in every channel, clipped at `clip`.
Arry StarImage(int w, int h, const StarSpec &s) {
  Arry a;
  CreateRGB16Image(a, uint32_t(w), uint32_t(h));
  PixelGrid g;
  g.Init(&a);
  const double b = s.fwhm * kFwhmToWidth;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      const double r2 = (x - s.x0) * (x - s.x0) + (y - s.y0) * (y - s.y0);
      const double v = std::min(s.clip, s.background + s.peak * std::exp(-r2 / (b * b)));
      auto *p = reinterpret_cast<uint16_t *>(g.At(x, y));
      p[0] = p[1] = p[2] = uint16_t(v + 0.5);
    }
  return a;
}

} // namespace

TEST(StrayLight, KernelsByTheirDefinition) {
  // Radius 1: the pixel and its four neighbours, no soft edge.
  const RadialKernel one = ReflexKernel(1);
  EXPECT_EQ(one.n, 1u);
  EXPECT_EQ(one.weights, (std::vector<uint16_t>{65535, 65535, 0}));
  EXPECT_EQ(one.extent, (std::vector<uint16_t>{1, 0}));
  // Radius 4: two soft steps just inside the rim.
  const RadialKernel four = ReflexKernel(4);
  EXPECT_EQ(four.weights[4], 65535);
  EXPECT_EQ(four.weights[5], 32767);
  EXPECT_EQ(four.weights[9], 32767);
  EXPECT_EQ(four.weights[10], 16383);
  EXPECT_EQ(four.weights[16], 16383);
  EXPECT_EQ(four.weights[17], 0);
  // A halo of exponent 0 is the reflex kernel; otherwise the centre receives nothing.
  EXPECT_EQ(HaloKernel(4, 0).weights, four.weights);
  const RadialKernel halo = HaloKernel(10, 2);
  EXPECT_EQ(halo.weights[0], 0);
  EXPECT_EQ(halo.weights[25], uint16_t(0.25 * 65535));
  EXPECT_EQ(halo.weights[100], 0);
}

TEST(StrayLight, SpreadingAroundABrightPixel) {
  Arry image;
  CreateRGB16Image(image, 21, 21);
  PixelGrid g;
  g.Init(&image);
  reinterpret_cast<uint16_t *>(g.At(10, 10))[1] = 65535;
  const int32_t area[4] = {0, 0, 21, 21};
  ReflexParams p;
  p.strength = 1;
  StrayAccumulator acc;
  // The halo leaves the pixel itself alone and reaches its neighbours.
  ASSERT_TRUE(AccumulateStrayLight(image, area, HaloKernel(5, 2), 0, p, 7, -1, acc, nullptr));
  EXPECT_EQ(acc.At(1, 10, 10), 0.0f);
  EXPECT_GT(acc.At(1, 11, 10), 0.0f);
  EXPECT_EQ(acc.At(0, 11, 10), 0.0f); // red and blue were dark
  // Angle 0: a flat disc of stray light, weights x value x strength / 2^24.
  ASSERT_TRUE(AccumulateStrayLight(image, area, ReflexKernel(5), 0, p, 2, -1, acc, nullptr));
  EXPECT_FLOAT_EQ(acc.At(1, 10, 10), float(65535.0 * 65535 / 16777216));
  EXPECT_FLOAT_EQ(acc.At(1, 10, 12), acc.At(1, 10, 10));
  EXPECT_EQ(acc.At(1, 10, 16), 0.0f);
  // Added into a master clamped to 65535.
  Arry master;
  CreateRGB16Image(master, 21, 21);
  AddStrayLight(master, area, acc, false);
  PixelGrid m;
  m.Init(&master);
  EXPECT_EQ(reinterpret_cast<uint16_t *>(m.At(10, 10))[1], 256);
}

TEST(StrayLight, GaussianPeaksAreFoundWithinATwentiethOfAPixel) {
  struct Case {
    const char *what;
    StarSpec star;
    bool clipped;
  } cases[] = {
      {"plain", {20.3, 19.7, 4.0, 30000, 1000, 65535}, false},
      {"narrow, off centre", {17.55, 22.2, 2.6, 20000, 2000, 65535}, false},
      {"saturated", {20.4, 20.15, 5.0, 60000, 1000, 30000}, true},
  };
  for (const Case &c : cases) {
    const Arry image = StarImage(41, 41, c.star);
    const int32_t area[4] = {0, 0, 41, 41};
    PlaneColorPeak peak;
    ASSERT_TRUE(peak.Extract(image, -1, 1, area)) << c.what;
    for (bool analysis : {false, true}) {
      const PeakFit fit = FitPlanePeak(peak, 0, analysis);
      ASSERT_FALSE(fit.failed) << c.what << ": " << fit.error;
      EXPECT_EQ(fit.count == 6, c.clipped) << c.what;
      EXPECT_NEAR(fit.p[2] * 10, c.star.x0, 0.05) << c.what;
      EXPECT_NEAR(fit.p[3] * 10, c.star.y0, 0.05) << c.what;
      EXPECT_NEAR(fit.p[4] * 10 / kFwhmToWidth, c.star.fwhm, 0.01 * c.star.fwhm) << c.what;
      std::string line;
      EXPECT_TRUE(PeakReportLine(line, fit, 41, peak));
      EXPECT_NE(line.find(c.clipped ? "\t 117" : "\t -"), std::string::npos) << line;
    }
  }
}

TEST(StrayLight, MosaicPlanesAndTheReportLine) {
  // A mosaic whose red sites hold a Gaussian; the plane is every second column and row.
  const StarSpec s{20, 18, 6.0, 30000, 500, 65535};
  Arry image = StarImage(40, 40, s);
  const int32_t area[4] = {0, 0, 40, 40};
  PlaneColorPeak red, green2;
  constexpr int32_t kRggb = 2; // red on even rows and even columns
  ASSERT_TRUE(red.Extract(image, kRggb, 0, area));
  EXPECT_EQ(red.pitch, 2);
  EXPECT_EQ(red.originX, 0);
  EXPECT_EQ(red.originY, 0);
  ASSERT_TRUE(green2.Extract(image, kRggb, 3, area));
  EXPECT_EQ(green2.originX, 0);
  EXPECT_EQ(green2.originY, 1);
  EXPECT_FALSE(red.Extract(image, -1, 3, area));
  const PeakFit fit = FitPlanePeak(red, 0, true);
  ASSERT_FALSE(fit.failed);
  EXPECT_NEAR(fit.p[2] * 10 * 2, 20, 0.05);
  EXPECT_NEAR(fit.p[4] * 10 * 2 / kFwhmToWidth, 6.0, 0.06);
  PeakFit outside = fit;
  outside.p[2] = 5;
  std::string text;
  EXPECT_FALSE(PeakReportLine(text, outside, 40, red));
  EXPECT_EQ(text, "Peakzentrum liegt außerhalb des Suchbereichs!");
}
