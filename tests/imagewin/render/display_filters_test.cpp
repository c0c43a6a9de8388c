#include "imagewin/render/display_filters.h"

#include "base/array/arry.h"
#include "image/pixels/dib.h"
#include "image/pixels/drgb16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

FilterSurface DibSurface(Dib &dib) {
  FilterSurface s;
  s.iter.InitRaw(reinterpret_cast<char *>(dib.bits.data()), static_cast<uint32_t>(dib.width),
                 static_cast<uint32_t>(dib.height), 3, dib.RowBytes());
  s.bytes = true;
  return s;
}

FilterSurface ImageSurface(Arry &image) {
  FilterSurface s;
  s.iter.Init(&image);
  s.bytes = false;
  return s;
}

void SetRGB(Dib &dib, int x, int y, int r, int g, int b) {
  uint8_t *p = dib.Row(y) + 3 * x;
  p[0] = static_cast<uint8_t>(b);
  p[1] = static_cast<uint8_t>(g);
  p[2] = static_cast<uint8_t>(r);
}

} // namespace

TEST(DisplayFilters, FringePixels) {
  struct Case {
    double a, b;
    int r, g, bl;
    int er, eg, eb;
  };
  const Case cases[] = {
      {1.0, 1.0, 255, 0, 255, 0, 0, 0},     // magenta turns black
      {1.0, 1.0, 90, 90, 90, 90, 90, 90},   // grey stays
      {1.0, 1.0, 200, 50, 40, 200, 50, 40}, // only red above green: kept
      {1.0, 0.5, 40, 50, 200, 40, 50, 200}, // only blue, b > 0: kept
      {0.5, 0.0, 40, 50, 200, 40, 50, 100}, // b = 0: blue lowered by min(150, 100)
      {0.0, 1.0, 255, 0, 255, 255, 0, 255}, // strength 0: off
      {1.0, NAN, 255, 0, 255, 171, 0, 0},   // a damaged limit counts as 0: g = trunc(255 x 0.33)
  };
  for (const Case &c : cases) {
    std::unique_ptr<Dib> dib = CreateDib24(1, 1);
    SetRGB(*dib, 0, 0, c.r, c.g, c.bl);
    FilterSurface s = DibSurface(*dib);
    FringeFilter(s, c.a, c.b);
    const uint8_t *p = dib->Row(0);
    EXPECT_EQ(p[2], c.er) << c.r << " " << c.a << " " << c.b;
    EXPECT_EQ(p[1], c.eg);
    EXPECT_EQ(p[0], c.eb) << c.r << " " << c.a << " " << c.b;
  }
  // 16-bit words: the same rule at full width.
  Arry image;
  CreateRGB16Image(image, 2, 1);
  dRGB16::Make(65535, 0, 65535).Store(image.Data());
  FilterSurface s = ImageSurface(image);
  FringeFilter(s, 1.0, 1.0);
  EXPECT_EQ(dRGB16::Load(image.Data()).Bits(), dRGB16::Make(0, 0, 0).Bits());
}

TEST(DisplayFilters, HatTransformMirrorsInsideShortLines) {
  const float in[2] = {1.0f, 3.0f};
  float out[2];
  HatTransform(out, in, 1, 2, 16); // spacing far beyond the line
  for (float v : out)
    EXPECT_TRUE(v == 2 * 1.0f + 1.0f + 1.0f || v == 2 * 1.0f + 1.0f + 3.0f ||
                v == 2 * 3.0f + 1.0f + 3.0f || v == 2 * 3.0f + 3.0f + 3.0f ||
                v == 2 * 3.0f + 2 * 1.0f);
  float one = 5.0f, o1;
  HatTransform(&o1, &one, 1, 1, 1);
  EXPECT_EQ(o1, 20.0f);
  const float line[5] = {1, 2, 3, 4, 5};
  float r[5];
  HatTransform(r, line, 1, 5, 1);
  EXPECT_EQ(r[0], 2 * 1 + 2 + 2); // left neighbour in[1]
  EXPECT_EQ(r[4], 2 * 5 + 4 + 4); // right neighbour in[3]
}

TEST(DisplayFilters, WaveletKeepsFlatPicturesAndThinLines) {
  // One row, one column and a single pixel pass; a flat picture stays flat.
  for (auto [w, h] : {std::pair{1, 1}, {1, 37}, {37, 1}, {20, 13}}) {
    std::unique_ptr<Dib> dib = CreateDib24(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        SetRGB(*dib, x, y, 100, 150, 200);
    FilterSurface s = DibSurface(*dib);
    EXPECT_EQ(WaveletFilter(s, 256.0), nullptr);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t *p = dib->Row(y) + 3 * x;
        EXPECT_NEAR(p[2], 100, 1);
        EXPECT_NEAR(p[1], 150, 1);
        EXPECT_NEAR(p[0], 200, 1);
      }
  }
}

TEST(DisplayFilters, WaveletLowersNoise) {
  const int w = 64, h = 48;
  Arry image;
  CreateRGB16Image(image, w, h);
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(20000.0, 800.0);
  Arr2DIter it;
  it.Init(&image);
  std::vector<double> before;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      const uint16_t v = static_cast<uint16_t>(noise(rng));
      dRGB16::Grey(v).Store(it.Seek(x, y));
    }
  auto spread = [&] {
    double s = 0, s2 = 0;
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) {
        const double v = dRGB16Word(it.Seek(x, y), 1);
        s += v;
        s2 += v * v;
      }
    const double n = double{w} * h;
    return std::sqrt(s2 / n - (s / n) * (s / n));
  };
  const double sd0 = spread();
  FilterSurface s = ImageSurface(image);
  EXPECT_EQ(WaveletFilter(s, 10 * 256.0), nullptr);
  EXPECT_LT(spread(), sd0 * 0.6);
  EXPECT_EQ(dRGB16Word(it.Seek(3, 3), 3), dRGB16PlainTag); // the tag word is left alone
}
