/*
 * Checks a colour fringe filter, a hat transform and a wavelet noise filter on 24-bit bitmaps and
 * 16-bit images. DibSurface and ImageSurface wrap a picture so that a filter changes its pixels in
 * place, and the tests then read the result from the picture itself. The wavelet filter is held to
 * WaveletReference, which must read its input before the filter overwrites it and puts its result
 * into a second picture. WaveletReference calls HatTransform too, so a separate test pins that
 * function to sums worked out by hand.
 */
#include "imagewin/render/display_filters.h"

#include "base/array/arry.h"
#include "image/pixels/dib.h"
#include "image/pixels/drgb16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The surface points into the bitmap's own bytes, so the bitmap must outlive it. Elements are 3
// bytes wide and lines are RowBytes() apart, which steps over any padding at the end of a row.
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

// The wavelet filter written out plainly over a picture of h lines of w values per channel
// (get/set address the channel's value of line o, position i): the float image, five levels of
// the hat filter across the lines and along them, soft thresholds, the sum of the details and
// the last low pass.
template <class Get, class Set>
void WaveletReference(int w, int h, bool bytes, double threshold, Get get, Set set) {
  const float weights[5] = {0.8002f, 0.2735f, 0.1202f, 0.0585f, 0.0291f};
  // Mirrors an index about the first and last sample without repeating them: for n = 5 the period
  // is 8, so -1 gives 1 and 5 gives 3. The modulo brings in offsets many times the length, and n =
  // 1 leaves early because its period would be 0.
  auto reflect = [](int j, int n) {
    if (n <= 1)
      return 0;
    const int period = 2 * n - 2;
    j = std::abs(j) % period;
    return j >= n ? period - j : j;
  };
  const size_t size = size_t(w) * size_t(h);
  for (int c = 0; c < 3; ++c) {
    std::vector<float> slot[3] = {std::vector<float>(size), std::vector<float>(size),
                                  std::vector<float>(size)};
    // Values are held as scaled square roots: 256 x sqrt(256 x v) for bytes, whose square is
    // 16777216 x v, and 256 x sqrt(v) for words, whose square is 65536 x v. The last loop divides
    // by these factors to get back.
    for (int o = 0; o < h; ++o)
      for (int i = 0; i < w; ++i)
        slot[0][size_t(o) * w + i] =
            256.0f * std::sqrt(static_cast<float>(get(c, o, i) * (bytes ? 256 : 1)));
    int hs = 0, ls = 0;
    // slot[hs] is the current picture and slot[ls] receives its smoothed copy. ls runs 1, 2, 1, 2,
    // 1, so slot 0 is free to gather the details after level 0, and the last low pass ends up in
    // slot 1.
    for (int level = 0; level < 5; ++level) {
      const int s = 1 << level;
      ls = (level & 1) + 1;
      const std::vector<float> &src = slot[hs];
      std::vector<float> &dst = slot[ls];
      for (int o = 0; o < h; ++o)
        for (int i = 0; i < w; ++i)
          dst[size_t(o) * w + i] =
              0.25f * (2.0f * src[size_t(o) * w + i] + src[size_t(reflect(o - s, h)) * w + i] +
                       src[size_t(reflect(o + s, h)) * w + i]);
      for (int o = 0; o < h; ++o) {
        // HatTransform needs the unsmoothed neighbours while it writes, so it reads a copy of the
        // line. It returns 2 x centre + left + right, weights that add up to 4, hence the factor
        // 0.25.
        std::vector<float> line(dst.begin() + o * w, dst.begin() + (o + 1) * w);
        HatTransform(dst.data() + size_t(o) * w, line.data(), 1, w, s);
        for (int i = 0; i < w; ++i)
          dst[size_t(o) * w + i] *= 0.25f;
      }
      const float t = static_cast<float>(threshold) * weights[level];
      // Soft threshold: with t = 2 a detail of 5 becomes 3 and one of -1 becomes 0. At level 0
      // slot 0 is itself the source, so storing d there already starts the sum and adding it again
      // would count it twice.
      for (size_t i = 0; i < size; ++i) {
        float d = slot[hs][i] - slot[ls][i];
        d = d < -t ? d + t : d > t ? d - t : 0.0f;
        slot[hs][i] = d;
        if (hs != 0)
          slot[0][i] += d;
      }
      hs = ls;
    }
    for (int o = 0; o < h; ++o)
      for (int i = 0; i < w; ++i) {
        const double q = double{slot[0][size_t(o) * w + i]} + slot[ls][size_t(o) * w + i];
        const double v = std::min(bytes ? 255.0 : 65535.0, q * q / (bytes ? 16777216.0 : 65536.0));
        set(c, o, i, static_cast<int>(v));
      }
  }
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
  // Sums 2c + a + b with c, a and b taken from {1, 3} are 4, 6, 8, 10 or 12. Accepting all of
  // these demands samples from inside the line but no particular mirror position.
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
        // One step of tolerance covers the float square root and the truncation on the way back:
        // 99.99 would be stored as 99.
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
  // On the square root scale of WaveletReference a deviation of 800 around 20000 is about 256 x
  // 800 / (2 x sqrt(20000)) = 724. The level 0 threshold there is 2560 x 0.8002 = 2048, nearly
  // three times that.
  EXPECT_EQ(WaveletFilter(s, 10 * 256.0), nullptr);
  EXPECT_LT(spread(), sd0 * 0.6);
  EXPECT_EQ(dRGB16Word(it.Seek(3, 3), 3), dRGB16PlainTag); // the tag word is left alone
}

TEST(DisplayFilters, WaveletMatchesPlainFormula) {
  std::mt19937 rng(3);
  // Bitmaps: lines are rows; short sides make the borders reflect more than once.
  for (auto [w, h] : {std::pair{45, 30}, {40, 3}, {1, 9}, {70, 1}}) {
    std::unique_ptr<Dib> dib = CreateDib24(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        SetRGB(*dib, x, y, static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
               static_cast<int>(rng() % 256));
    std::unique_ptr<Dib> expected = CreateDib24(w, h);
    // The comparison covers the whole buffer, so bytes that the reference does not write must
    // start out equal.
    expected->bits = dib->bits;
    // Channel 0 is red, at byte 2 of a pixel, so channel c sits at 3 * i + 2 - c. This call has to
    // come before WaveletFilter, which overwrites dib.
    WaveletReference(
        w, h, true, 3 * 256.0, [&](int c, int o, int i) { return int{dib->Row(o)[3 * i + 2 - c]}; },
        [&](int c, int o, int i, int v) {
          expected->Row(o)[3 * i + 2 - c] = static_cast<uint8_t>(v);
        });
    FilterSurface s = DibSurface(*dib);
    ASSERT_EQ(WaveletFilter(s, 3 * 256.0), nullptr);
    EXPECT_EQ(dib->bits, expected->bits) << w << " x " << h;
  }
  // A 16-bit image: lines are its columns (x first).
  const int w = 19, h = 33;
  Arry image;
  CreateRGB16Image(image, w, h);
  Arr2DIter it;
  it.Init(&image);
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      dRGB16::Make(static_cast<uint16_t>(rng()), static_cast<uint16_t>(rng()),
                   static_cast<uint16_t>(rng()))
          .Store(it.Seek(x, y));
  Arry expected;
  CreateRGB16Image(expected, w, h);
  std::memcpy(expected.Data(), image.Data(), size_t(w) * h * 8);
  Arr2DIter et;
  et.Init(&expected);
  // A line is a column here, so the line length is h, the number of lines is w, and position i is
  // y.
  WaveletReference(
      h, w, false, 40 * 256.0,
      [&](int c, int o, int i) { return int{dRGB16Word(it.Seek(o, i), c)}; },
      [&](int c, int o, int i, int v) {
        const uint16_t word = static_cast<uint16_t>(v);
        std::memcpy(et.Seek(o, i) + 2 * c, &word, 2);
      });
  FilterSurface s = ImageSurface(image);
  ASSERT_EQ(WaveletFilter(s, 40 * 256.0), nullptr);
  EXPECT_EQ(std::memcmp(image.Data(), expected.Data(), size_t(w) * h * 8), 0);
}
