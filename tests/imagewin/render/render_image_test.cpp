#include "imagewin/render/render_image.h"

#include "base/array/arry.h"
#include "image/calib/corr_iter.h"
#include "image/calib/correction_rule.h"
#include "image/decode/decode_settings.h"
#include "image/decode/row_decoder.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/dib.h"
#include "image/pixels/drgb16.h"
#include "imagewin/render/gradation_lut.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// Settings that show the picture unchanged: 16-bit RGB, all channels, linear, no saturation.
DecodeSettings Plain() {
  DecodeSettings s;
  s.decodeMode = 1;
  s.options = 0x1C;
  s.displayFlags = 0x1C;
  s.gradationType = GradLinear;
  s.gamma = 1.0;
  return s;
}

Arry Image(int w, int h, const std::vector<dRGB16> &pixels) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y * w + x)].Store(it.Seek(x, y));
  return a;
}

Arry Doubles(int w, int h, const std::vector<double> &values) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      std::memcpy(it.Seek(x, y), &values[static_cast<size_t>(y * w + x)], 8);
  return a;
}

struct Rendered {
  std::unique_ptr<Dib> dib;
  bool ok = false;
  int R(int x, int y) const { return dib->Row(y)[3 * x + 2]; }
  int G(int x, int y) const { return dib->Row(y)[3 * x + 1]; }
  int B(int x, int y) const { return dib->Row(y)[3 * x]; }
};

Rendered Render(const DecodeSettings &s, const Arry &image, uint32_t flags = 0,
                GradationLut *lut = nullptr) {
  GradationLut own;
  Rendered r;
  RenderJob job;
  job.settings = &s;
  job.gradation = lut ? lut : &own;
  job.image = &image;
  job.flags = flags;
  job.display = &r.dib;
  r.ok = RenderImage(job);
  return r;
}

dRGB16 TargetPixel(const Arry &t, int x, int y) {
  Arr2DIter it;
  it.Init(&t);
  return dRGB16::Load(it.Seek(x, y));
}

} // namespace

TEST(RenderImage, LevelsAndGammaPerChannel) {
  DecodeSettings s = Plain();
  s.baseOffset = -1000;
  s.baseGain = 1.5;
  s.gradationType = GradGamma;
  s.gamma = 2.2;
  const Arry image = Image(3, 2,
                           {dRGB16::Make(0, 5000, 20000), dRGB16::Make(30000, 40000, 65535),
                            dRGB16::Make(1000, 1001, 2000), dRGB16::Make(7, 8, 9),
                            dRGB16::Make(60000, 100, 33333), dRGB16::Make(12345, 0, 1)});
  Rendered r = Render(s, image);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.dib->width, 3);
  ASSERT_EQ(r.dib->height, 2);
  std::vector<uint16_t> level(65536), grad(65536);
  FillLevelTable(level.data(), -1000, 1.5);
  FillGradationTable(grad.data(), 65536, 1.0 / 65535, s);
  ComposeTables(grad.data(), level.data());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const dRGB16 p = TargetPixel(image, x, y);
      EXPECT_EQ(r.R(x, y), level[p.w[0]] >> 8) << x << "," << y;
      EXPECT_EQ(r.G(x, y), level[p.w[1]] >> 8) << x << "," << y;
      EXPECT_EQ(r.B(x, y), level[p.w[2]] >> 8) << x << "," << y;
    }
}

TEST(RenderImage, DoubleFormatsClampBeforeConverting) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double marker = std::bit_cast<double>(dRGB16FillBits);
  // Grey 8.8: 300.0 and +INF clamp to white; NaN, -INF, the marker and negatives read as 0.
  DecodeSettings s = Plain();
  s.decodeMode = 2;
  Rendered r = Render(s, Doubles(7, 1, {300.0, inf, 1e300, nan, -inf, marker, 128.0}));
  ASSERT_TRUE(r.ok);
  const int expected[7] = {255, 255, 255, 0, 0, 0, 128};
  for (int x = 0; x < 7; ++x)
    EXPECT_EQ(r.G(x, 0), expected[x]) << x;
  // Packed 8-bit RGB.
  s.decodeMode = 0;
  r = Render(s, Doubles(4, 1, {1.0 + 256 * 2 + 65536 * 3, inf, nan, -5.0}));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.R(0, 0), 1);
  EXPECT_EQ(r.G(0, 0), 2);
  EXPECT_EQ(r.B(0, 0), 3);
  EXPECT_EQ(r.R(1, 0) + r.G(1, 0) + r.B(1, 0), 3 * 255);
  EXPECT_EQ(r.R(2, 0) + r.G(2, 0) + r.B(2, 0), 0);
  EXPECT_EQ(r.R(3, 0) + r.G(3, 0) + r.B(3, 0), 0);
}

TEST(RenderImage, SaturationAndGrey) {
  const Arry image =
      Image(2, 1, {dRGB16::Make(40000, 20000, 0), dRGB16::Make(30000, 30000, 30000)});
  DecodeSettings s = Plain();
  s.displayPercent = -99; // grey
  Rendered r = Render(s, image);
  const int y = static_cast<int>(256 * (0.00116796875 * 40000 + 0.002292879184406859 * 20000)) >> 8;
  EXPECT_EQ(r.R(0, 0), y);
  EXPECT_EQ(r.G(0, 0), y);
  EXPECT_EQ(r.B(0, 0), y);
  // Non-linear grey: every pixel becomes its smallest channel.
  s.options |= 0x1000;
  r = Render(s, image);
  EXPECT_EQ(r.R(0, 0), 0);
  EXPECT_EQ(r.R(1, 0), 30000 >> 8);
  // Non-linear desaturation with a smallest channel of 0 follows the formula, not black:
  // c = 129, b = 63, w = 63 x 63.
  s.displayPercent = -50;
  r = Render(s, image);
  EXPECT_EQ(r.R(0, 0), ((40000 * 63 * 63) >> 15) >> 8);
  EXPECT_EQ(r.G(0, 0), ((20000 * 63 * 63) >> 15) >> 8);
  EXPECT_EQ(r.B(0, 0), 0);
  // Linear desaturation pulls the channels together and leaves grey alone.
  s.options &= ~0x1000; // linear: K = 1041, H = 162656, q = 28
  r = Render(s, image);
  EXPECT_EQ(r.R(0, 0), ((40000 + 162656) * 28 >> 8) >> 8);
  EXPECT_EQ(r.B(0, 0), (162656 * 28 >> 8) >> 8);
  EXPECT_LT(r.R(0, 0), 40000 >> 8);
  EXPECT_GT(r.B(0, 0), 0);
  EXPECT_EQ(r.R(1, 0), 30000 >> 8);
}

TEST(RenderImage, ShownChannelsAndJointGradation) {
  const Arry image = Image(1, 1, {dRGB16::Make(16384, 30000, 50000)});
  DecodeSettings s = Plain();
  s.options = 0x04; // red only
  s.gradationType = GradGamma;
  s.gamma = 2.0;
  Rendered r = Render(s, image);
  EXPECT_EQ(r.R(0, 0), 32767 >> 8); // joint with n = 1: G[k] / k on red alone
  EXPECT_EQ(r.G(0, 0), 0);
  EXPECT_EQ(r.B(0, 0), 0);
  s.options = 0; // nothing shown: black, no fault
  r = Render(s, image);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.R(0, 0) + r.G(0, 0) + r.B(0, 0), 0);
  // Stretch low above high: a picture, no fault.
  s = Plain();
  s.rangeLow = 50000;
  s.rangeHigh = 100;
  s.edgeCompression = 0;
  r = Render(s, image);
  EXPECT_TRUE(r.ok);
}

TEST(RenderImage, ReusesBitmapAndGradation) {
  const Arry image = Image(2, 2, std::vector<dRGB16>(4, dRGB16::Grey(1000)));
  DecodeSettings s = Plain();
  s.gradationType = GradGamma;
  s.gamma = 2.0;
  GradationLut lut;
  std::unique_ptr<Dib> dib;
  RenderJob job;
  job.settings = &s;
  job.gradation = &lut;
  job.image = &image;
  job.display = &dib;
  ASSERT_TRUE(RenderImage(job));
  const Dib *first = dib.get();
  s.baseGain = 2.0; // a level change
  ASSERT_TRUE(RenderImage(job));
  EXPECT_EQ(dib.get(), first);
  EXPECT_EQ(lut.Fills(), 1);
  // A region of an existing bitmap; a bitmap of another size fails the region render.
  RenderRect region{1, 1, 1, 1};
  job.region = &region;
  EXPECT_TRUE(RenderImage(job));
  std::unique_ptr<Dib> other = CreateDib24(5, 5);
  job.display = &other;
  EXPECT_FALSE(RenderImage(job));
}

TEST(RenderImage, SixteenBitTargets) {
  Arry image =
      Image(3, 2,
            {dRGB16::Make(1, 2, 3, 0x1234), dRGB16::Make(4, 5, 6), dRGB16::Make(7, 8, 9),
             dRGB16::Make(10, 11, 12), dRGB16::Make(13, 14, 15), dRGB16::Make(16, 17, 18)});
  DecodeSettings s = Plain();
  GradationLut lut;
  Arry target;
  RenderJob job;
  job.settings = &s;
  job.gradation = &lut;
  job.image = &image;
  job.target = &target;
  ASSERT_TRUE(RenderImage(job));
  EXPECT_EQ(TargetPixel(target, 0, 0).Bits(), dRGB16::Make(1, 2, 3, 0x1234).Bits());
  // Transposed in place: the target really changes.
  job.flags = RenderTransposed | RenderInPlace;
  ASSERT_TRUE(RenderImage(job));
  ASSERT_EQ(target.DimSize(0), 2u);
  ASSERT_EQ(target.DimSize(1), 3u);
  EXPECT_EQ(TargetPixel(target, 1, 2).w[0], 16);
  EXPECT_EQ(TargetPixel(target, 0, 1).w[0], 4);
  // Fourth words that read as signalling NaNs pass bit for bit.
  const dRGB16 nanPixel = dRGB16::Make(5, 6, 7, 0xFFF1);
  nanPixel.Store(target.Data());
  ASSERT_TRUE(RenderImage(job));
  EXPECT_EQ(TargetPixel(target, 0, 0).Bits(), nanPixel.Bits());
}

TEST(RenderImage, LevelsIntoSixteenBitTargetsKeepEveryPixelInPlace) {
  // An odd-sized picture through levels and gamma into a 16-bit target, as it is, transposed
  // and in place: each word is its channel's table value at that pixel, the fourth word kept.
  DecodeSettings s = Plain();
  s.baseOffset = -1000;
  s.baseGain = 1.5;
  s.gradationType = GradGamma;
  s.gamma = 2.2;
  const int w = 5, h = 3;
  std::vector<dRGB16> pixels;
  for (int k = 0; k < w * h; ++k)
    pixels.push_back(dRGB16::Make(static_cast<uint16_t>(k * 4111), static_cast<uint16_t>(k * 977),
                                  static_cast<uint16_t>(65535 - k * 3001),
                                  static_cast<uint16_t>(k == 4 ? 0xFFF1 : 0x1000 + k)));
  const Arry image = Image(w, h, pixels);
  std::vector<uint16_t> level(65536), grad(65536);
  FillLevelTable(level.data(), -1000, 1.5);
  FillGradationTable(grad.data(), 65536, 1.0 / 65535, s);
  ComposeTables(grad.data(), level.data());
  for (uint32_t flags : {0u, uint32_t{RenderTransposed}, uint32_t{RenderInPlace}}) {
    GradationLut lut;
    Arry target;
    if (flags & RenderInPlace)
      target = Image(w, h, pixels);
    RenderJob job;
    job.settings = &s;
    job.gradation = &lut;
    job.image = &image;
    job.target = &target;
    job.flags = flags;
    ASSERT_TRUE(RenderImage(job)) << flags;
    const bool turned = flags & RenderTransposed;
    ASSERT_EQ(target.DimSize(0), uint32_t(turned ? h : w)) << flags;
    ASSERT_EQ(target.DimSize(1), uint32_t(turned ? w : h)) << flags;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const dRGB16 p = pixels[static_cast<size_t>(y * w + x)];
        const dRGB16 got = turned ? TargetPixel(target, y, x) : TargetPixel(target, x, y);
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(got.w[c], level[p.w[c]]) << flags << " at " << x << "," << y << " " << c;
        EXPECT_EQ(got.w[3], p.w[3]) << flags << " at " << x << "," << y;
      }
  }
}

TEST(RenderImage, MosaicSitesAndDark) {
  // A 2 x 2 RGGB-like cell of photosites in word 0.
  Arry image = Image(2, 2,
                     {dRGB16::Make(0x1000, 0, 0), dRGB16::Make(0x2000, 0, 0),
                      dRGB16::Make(0x3000, 0, 0), dRGB16::Make(0x4000, 0, 0)});
  DecodeSettings s = Plain();
  s.decodeMode = 1 | DsModeBayer;
  Rendered r = Render(s, image, RenderMosaic);
  ASSERT_TRUE(r.ok);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const int v = (0x1000 * (1 + x + 2 * y)) >> 8;
      EXPECT_EQ(r.R(x, y), v);
      EXPECT_EQ(r.G(x, y), v);
      EXPECT_EQ(r.B(x, y), v);
    }
  // Without the grey flag each site shows in its own colour only.
  r = Render(s, image);
  EXPECT_EQ(r.G(0, 0), 0x10); // (0 + 0) even on both: green
  EXPECT_EQ(r.R(0, 0) + r.B(0, 0), 0);
  // Dark subtraction per channel, clamped at 0.
  s.decodeMode = 1;
  s.options |= DsOptApplyDark;
  s.options &= ~DsOptKeepNegative;
  const Arry dark = Image(2, 2, std::vector<dRGB16>(4, dRGB16::Make(0x1800, 0, 0)));
  CorrIter corr;
  ASSERT_TRUE(corr.SetDark(&dark, nullptr));
  corr.SetMode(CorrDark);
  GradationLut lut;
  std::unique_ptr<Dib> dib;
  RenderJob job;
  job.settings = &s;
  job.gradation = &lut;
  job.image = &image;
  job.display = &dib;
  job.corr = &corr;
  ASSERT_TRUE(RenderImage(job));
  EXPECT_EQ(dib->Row(0)[2], 0);
  EXPECT_EQ(dib->Row(1)[5], (0x4000 - 0x1800) >> 8);
  job.flags = RenderNoCorrection;
  ASSERT_TRUE(RenderImage(job));
  EXPECT_EQ(dib->Row(0)[2], 0x10);
}

TEST(RenderImage, FiltersRunOnlyWhenSwitchedOn) {
  const Arry image = Image(1, 1, {dRGB16::Make(65535, 0, 65535)});
  DecodeSettings s = Plain();
  Rendered r = Render(s, image);
  EXPECT_EQ(r.R(0, 0), 255); // defaults: no filter
  s.fringeSuppression = 10000;
  s.redBlueMinimum = 1.0;
  r = Render(s, image);
  EXPECT_EQ(r.R(0, 0), 0);
  EXPECT_EQ(r.B(0, 0), 0);
  s.fringeSuppression = 0;
  s.noiseThreshold = 0x0100; // low byte 0: off
  r = Render(s, image);
  EXPECT_EQ(r.R(0, 0), 255);
}

TEST(RenderImage, DebayerFillsMissingColours) {
  // Every site holds its colour's constant: interpolation gives that colour everywhere.
  const int w = 6, h = 4;
  const uint16_t level[3] = {0x4000, 0x8000, 0xC000};
  std::vector<dRGB16> sites;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int c = (x & 1) == (y & 1) ? 1 : (y & 1) ? 0 : 2;
      sites.push_back(dRGB16::Make(level[c], 0, 0));
    }
  const Arry image = Image(w, h, sites);
  DecodeSettings s = Plain();
  s.decodeMode = 1 | DsModeBayer;
  s.options |= 0x20;
  Rendered r = Render(s, image);
  ASSERT_TRUE(r.ok);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      EXPECT_EQ(r.R(x, y), 0x40) << x << "," << y;
      EXPECT_EQ(r.G(x, y), 0x80) << x << "," << y;
      EXPECT_EQ(r.B(x, y), 0xC0) << x << "," << y;
    }
  // No interpolation without the option, with flag 0x100, or for a one-row image.
  s.options &= ~0x20;
  r = Render(s, image);
  EXPECT_EQ(r.R(0, 0) + r.B(0, 0), 0);
  s.options |= 0x20;
  r = Render(s, image, RenderNoInterpolate);
  EXPECT_EQ(r.R(0, 0) + r.B(0, 0), 0);
  const Arry row = Image(3, 1, {sites[0], sites[1], sites[2]});
  r = Render(s, row, RenderInterpolate);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.R(0, 0) + r.B(0, 0), 0);
}

TEST(RenderImage, IntensityScale) {
  const Arry image = Image(1, 1, {dRGB16::Make(0x1000, 0x1000, 0x1000)});
  DecodeSettings s = Plain();
  s.baseOffset = -0x400;
  GradationLut lut;
  std::unique_ptr<Dib> dib;
  RenderJob job;
  job.settings = &s;
  job.gradation = &lut;
  job.image = &image;
  job.display = &dib;
  job.intensityScale = -2.0; // the absolute value counts
  ASSERT_TRUE(RenderImage(job));
  EXPECT_EQ(dib->Row(0)[2], (2 * (0x1000 - 0x200)) >> 8); // offset / Q, gain x Q
  job.intensityScale = 0.0;                               // counts as 0.001
  ASSERT_TRUE(RenderImage(job));
  EXPECT_EQ(dib->Row(0)[2], 0);
  // With the dark the raw values are scaled first and the tables use Q = 1.
  s.baseOffset = 0;
  s.options |= DsOptApplyDark;
  s.options &= ~DsOptKeepNegative;
  const Arry dark = Image(1, 1, {dRGB16::Make(0x0800, 0x0800, 0x0800)});
  CorrIter corr;
  ASSERT_TRUE(corr.SetDark(&dark, nullptr));
  corr.SetMode(CorrDark);
  job.corr = &corr;
  job.intensityScale = 2.0;
  ASSERT_TRUE(RenderImage(job));
  EXPECT_EQ(dib->Row(0)[2], 0x18);
}

namespace {

// A mosaic of random photosites in word 0 (below 32768, so doubling stays in 16 bits).
Arry RandomMosaic(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<dRGB16> sites;
  for (int i = 0; i < w * h; ++i)
    sites.push_back(dRGB16::Make(static_cast<uint16_t>(rng() & 0x7FFF), 0, 0));
  return Image(w, h, sites);
}

// The row decoder's own pass over a mosaic, row by row, as the stacking code runs it.
Arry DecodeRows(const Arry &mosaic, int code, const DecodeSettings &s) {
  RowDecoder dec;
  dec.ResetLevels();
  dec.SetPhase(code);
  dec.SetBayerInput(true);
  dec.mode |= RdInput16;
  dec.SetColorScale(&s);
  Arr2DIter frame;
  frame.Init(&mosaic);
  Arry out;
  CreateRGB16Image(out, mosaic.DimSize(0), mosaic.DimSize(1));
  Arr2DIter target;
  target.Init(&out);
  dec.Start(frame, nullptr);
  do
    dec.DecodeRow16(target);
  while (dec.NextRow(frame, nullptr));
  return out;
}

Arry RenderTo(const DecodeSettings &s, const Arry &image, uint32_t flags = 0,
              CorrIter *corr = nullptr, double scale = 1.0, const ArryRange *sub = nullptr) {
  GradationLut lut;
  Arry target;
  RenderJob job;
  job.settings = &s;
  job.gradation = &lut;
  job.image = &image;
  job.flags = flags;
  job.corr = corr;
  job.intensityScale = scale;
  job.subField = sub;
  job.target = &target;
  EXPECT_TRUE(RenderImage(job));
  return target;
}

DecodeSettings Debayer(int code) {
  DecodeSettings s = Plain();
  s.decodeMode = static_cast<uint16_t>(1 | DsModeBayer | (code << DsModePatternShift));
  s.options |= 0x20;
  s.options &= ~0x40;
  return s;
}

bool SameWords(const Arry &a, const Arry &b) {
  return a.DimSize(0) == b.DimSize(0) && a.DimSize(1) == b.DimSize(1) &&
         std::memcmp(a.Data(), b.Data(), size_t{a.DimSize(0)} * a.DimSize(1) * 8) == 0;
}

} // namespace

TEST(RenderImage, DebayerIsTheRowDecoders) {
  // 70 x 600: more than one strip of columns and one block of rows.
  const int w = 70, h = 600;
  const Arry mosaic = RandomMosaic(w, h, 5);
  for (int code = 0; code < 4; ++code)
    for (bool balance : {false, true}) {
      DecodeSettings s = Debayer(code);
      if (balance) {
        s.options |= 0x40;
        s.debayerBalance[0] = 1.7;
        s.debayerBalance[1] = 0.6;
      }
      const Arry rendered = RenderTo(s, mosaic);
      const Arry expected = DecodeRows(mosaic, code, s);
      Arr2DIter r, e;
      r.Init(&rendered);
      e.Init(&expected);
      // The picture's outermost sites are completed from mirrored neighbours, which the decoder
      // synthesises differently along its rows and across them.
      int wrong = 0;
      for (int x = 1; x + 1 < w; ++x)
        for (int y = 1; y + 1 < h; ++y)
          wrong += dRGB16::Load(r.Seek(x, y)).Bits() != dRGB16::Load(e.Seek(x, y)).Bits();
      EXPECT_EQ(wrong, 0) << "code " << code << " balance " << balance;
      // The balance scales red and green only.
      if (balance) {
        const Arry plain = RenderTo(Debayer(code), mosaic);
        Arr2DIter p;
        p.Init(&plain);
        const dRGB16 a = dRGB16::Load(p.Seek(5, 7)), b = dRGB16::Load(r.Seek(5, 7));
        EXPECT_EQ(b.w[0], std::min(65535, static_cast<int>((int64_t{a.w[0]} * 111411) >> 16)));
        EXPECT_EQ(b.w[1], (a.w[1] * 39321) >> 16);
        EXPECT_EQ(b.w[2], a.w[2]);
      }
    }
}

TEST(RenderImage, DebayerSmallPictures) {
  // The smallest mosaics that interpolate, with dark, flat and negative sums: every site inside
  // the masters, the colours of a constant cell everywhere.
  for (auto [w, h] : {std::pair{2, 2}, {2, 5}, {5, 2}, {3, 3}}) {
    std::vector<dRGB16> sites;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        sites.push_back(dRGB16::Make((x & 1) == (y & 1) ? 0x8000
                                     : (y & 1)          ? 0x4000
                                                        : 0xC000,
                                     0, 0));
    const Arry mosaic = Image(w, h, sites);
    const Arry dark = Image(w, h, std::vector<dRGB16>(size_t(w * h), dRGB16::Make(0x100, 0, 0)));
    const Arry flat = Image(w, h, std::vector<dRGB16>(size_t(w * h), dRGB16::Make(1, 1, 1, 7)));
    std::vector<float> table(kFlatTableSize, 1.0f);
    CorrIter corr;
    ASSERT_TRUE(corr.SetDark(&dark, nullptr));
    ASSERT_TRUE(corr.SetFlat(&flat, nullptr));
    corr.SetFlatTable(table.data());
    corr.SetMode(CorrDarkFlat);
    DecodeSettings s = Debayer(0);
    s.options |= DsOptApplyDark | DsOptApplyFlat | DsOptKeepNegative;
    const Arry out = RenderTo(s, mosaic, 0, &corr);
    Arr2DIter it;
    it.Init(&out);
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) {
        const dRGB16 p = dRGB16::Load(it.Seek(x, y));
        EXPECT_EQ(p.w[0], 0x4000 - 0x100) << w << " x " << h << " at " << x << "," << y;
        EXPECT_EQ(p.w[1], 0x8000 - 0x100) << w << " x " << h << " at " << x << "," << y;
        EXPECT_EQ(p.w[2], 0xC000 - 0x100) << w << " x " << h << " at " << x << "," << y;
      }
  }
}

TEST(RenderImage, DebayerPathsAgree) {
  const int w = 9, h = 7;
  const Arry mosaic = RandomMosaic(w, h, 9);
  const DecodeSettings s = Debayer(2);
  const Arry whole = RenderTo(s, mosaic);

  // An odd sub-field start shifts the pattern: the same as the cut-out with the shifted code.
  const ArryRange sub[2] = {{1, 6, 1}, {3, 4, 1}};
  std::vector<dRGB16> cut;
  Arr2DIter m;
  m.Init(&mosaic);
  for (int y = 3; y < 7; ++y)
    for (int x = 1; x < 7; ++x)
      cut.push_back(dRGB16::Load(m.Seek(x, y)));
  EXPECT_TRUE(SameWords(RenderTo(s, mosaic, 0, nullptr, 1.0, sub),
                        RenderTo(Debayer(ShiftBayerPattern(2, 1, 3)), Image(6, 4, cut))));

  // Rendering in place reads the sites before any is overwritten.
  Arry inPlace = RandomMosaic(w, h, 9);
  GradationLut lut;
  RenderJob job;
  job.settings = &s;
  job.gradation = &lut;
  job.target = &inPlace;
  job.flags = RenderInPlace;
  ASSERT_TRUE(RenderImage(job));
  EXPECT_TRUE(SameWords(inPlace, whole));

  // Grey 8.8 doubles decode like the same words.
  std::vector<double> grey;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      grey.push_back(dRGB16::Load(m.Seek(x, y)).w[0] / 256.0);
  DecodeSettings g = s;
  g.decodeMode = static_cast<uint16_t>((s.decodeMode & ~DsModeMask) | 2);
  EXPECT_TRUE(SameWords(RenderTo(g, Doubles(w, h, grey)), whole));

  // The intensity scale goes into the decoder: like sites scaled before decoding, also above 1.
  for (double q : {0.5, 2.0}) {
    std::vector<dRGB16> scaled;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        scaled.push_back(
            dRGB16::Make(static_cast<uint16_t>(dRGB16::Load(m.Seek(x, y)).w[0] * q), 0, 0));
    EXPECT_TRUE(SameWords(RenderTo(s, mosaic, 0, nullptr, q), RenderTo(s, Image(w, h, scaled))))
        << q;
  }

  // The dark goes off each site before the colours are completed.
  const Arry dark = RandomMosaic(w, h, 10);
  Arr2DIter d;
  d.Init(&dark);
  std::vector<dRGB16> subtracted;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = dRGB16::Load(m.Seek(x, y)).w[0] - dRGB16::Load(d.Seek(x, y)).w[0];
      subtracted.push_back(dRGB16::Make(static_cast<uint16_t>(std::max(v, 0)), 0, 0));
    }
  DecodeSettings withDark = s;
  withDark.options |= DsOptApplyDark;
  withDark.options &= ~DsOptKeepNegative;
  CorrIter corr;
  ASSERT_TRUE(corr.SetDark(&dark, nullptr));
  corr.SetMode(CorrDark);
  EXPECT_TRUE(
      SameWords(RenderTo(withDark, mosaic, 0, &corr), RenderTo(s, Image(w, h, subtracted))));

  // A region of the bitmap renders as the whole does there.
  GradationLut lut2;
  std::unique_ptr<Dib> dib;
  RenderJob display;
  display.settings = &s;
  display.gradation = &lut2;
  display.image = &mosaic;
  display.display = &dib;
  ASSERT_TRUE(RenderImage(display));
  const std::vector<uint8_t> full(dib->bits.begin(), dib->bits.end());
  std::fill(dib->bits.begin(), dib->bits.end(), uint8_t{0});
  const RenderRect rect{2, 1, 5, 4};
  display.region = &rect;
  ASSERT_TRUE(RenderImage(display));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int b = 0; b < 3; ++b) {
        const bool inside = x >= 2 && x < 7 && y >= 1 && y < 5;
        EXPECT_EQ(dib->Row(y)[3 * x + b],
                  inside ? full[size_t(y) * dib->RowBytes() + 3 * x + b] : 0)
            << x << "," << y;
      }
}

// The display pass of plain 16-bit pixels over a picture larger than the blocks it is walked in
// (with part blocks at the right and top), for every correction, and over a region of an
// existing bitmap: every byte as the pixel's own values through the levels give it.
TEST(RenderImage, LargePictureMatchesThePixelByPixelResult) {
  constexpr int w = 1100, h = 700;
  std::mt19937 rng(5);
  auto randomImage = [&](uint16_t top) {
    std::vector<dRGB16> pixels(static_cast<size_t>(w) * h);
    for (dRGB16 &p : pixels)
      p = dRGB16::Make(static_cast<uint16_t>(rng() % top), static_cast<uint16_t>(rng() % top),
                       static_cast<uint16_t>(rng() % top));
    return Image(w, h, pixels);
  };
  const Arry image = randomImage(65535), dark = randomImage(4096), flat = randomImage(65535);
  std::vector<float> factors(65536);
  for (size_t i = 0; i < factors.size(); ++i)
    factors[i] = 0.5f + static_cast<float>(i) / 65536.0f;
  struct Case {
    const char *what;
    int mode;
  };
  for (const Case &c : {Case{"plain", CorrNone}, Case{"dark", CorrDark}, Case{"flat", CorrFlat},
                        Case{"dark and flat", CorrDarkFlat}}) {
    SCOPED_TRACE(c.what);
    DecodeSettings s = Plain();
    CorrIter corr;
    if (c.mode & CorrDark) {
      s.options |= DsOptApplyDark;
      ASSERT_TRUE(corr.SetDark(&dark, nullptr));
    }
    if (c.mode & CorrFlat) {
      s.options |= DsOptApplyFlat;
      ASSERT_TRUE(corr.SetFlat(&flat, nullptr));
      corr.SetFlatTable(factors.data());
    }
    corr.SetMode(c.mode);
    GradationLut lut;
    std::unique_ptr<Dib> dib;
    RenderJob job;
    job.settings = &s;
    job.gradation = &lut;
    job.image = &image;
    job.display = &dib;
    job.corr = c.mode ? &corr : nullptr;
    ASSERT_TRUE(RenderImage(job));
    ASSERT_EQ(dib->width, w);
    ASSERT_EQ(dib->height, h);
    // The region is drawn again over a cleared bitmap: only its pixels come back.
    const RenderRect region{530, 300, 520, 390};
    std::fill(dib->bits.begin(), dib->bits.end(), uint8_t{0});
    job.region = &region;
    ASSERT_TRUE(RenderImage(job));
    Arr2DIter src, drk, flt;
    src.Init(&image);
    drk.Init(&dark);
    flt.Init(&flat);
    int wrong = 0;
    for (int y = 0; y < h && wrong < 5; ++y)
      for (int x = 0; x < w && wrong < 5; ++x) {
        const bool inside = x >= region.x && x < region.x + region.width && y >= region.y &&
                            y < region.y + region.height;
        const dRGB16 p = dRGB16::Load(src.Seek(x, y));
        const dRGB16 d = dRGB16::Load(drk.Seek(x, y));
        const dRGB16 f = dRGB16::Load(flt.Seek(x, y));
        for (int k = 0; k < 3; ++k) {
          const int v = c.mode == CorrNone
                            ? p.w[k]
                            : CorrectValue16(c.mode, p.w[k], (c.mode & CorrDark) ? d.w[k] : 0,
                                             (c.mode & CorrFlat) ? factors[f.w[k]] : 1.0f, 0);
          const int want = inside ? v >> 8 : 0;
          const int got = dib->Row(y)[3 * x + 2 - k];
          if (got != want && ++wrong <= 5)
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << k << ": " << got
                          << " instead of " << want;
        }
      }
  }
}

// Switching on a dark that is 0 everywhere leaves the picture as it was wherever
// ZeroDarkKeepsPicture says so; where it says otherwise, these pictures show why.
TEST(RenderImage, AZeroDarkKeepsThePictureWhereThePredicateSaysSo) {
  constexpr int w = 24, h = 16;
  // A sky with a slope and stars of 65000 (a level offset above 0 takes them past 16 bits).
  std::vector<dRGB16> sky;
  std::vector<double> grey;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint16_t v = (x * 7 + y * 5) % 13 == 0 ? 65000 : uint16_t(1500 + 97 * x + 61 * y);
      sky.push_back(dRGB16::Make(v, uint16_t(v - v / 9), uint16_t(v - v / 5)));
      grey.push_back(v / 256.0);
    }
  const Arry rgb = Image(w, h, sky), greyImage = Doubles(w, h, grey);
  const Arry dark = Image(w, h, std::vector<dRGB16>(w * h, dRGB16::Make(0, 0, 0)));
  struct Case {
    const char *what;
    bool negativeSums;
    int16_t offset;
    double gain;
    uint16_t mode; // decoding mode word
    bool interpolate;
    double balance; // the debayer colour balance when above 0
    double scale;
    bool keeps;
  } cases[] = {
      {"16-bit RGB", false, -300, 2, 1, false, 0, 1, true},
      {"negative sums", true, 0, 1, 1, false, 0, 1, true},
      {"negative sums, black level", true, -300, 1, 1, false, 0, 1, true},
      {"negative sums, offset above 0, gain below 1", true, 3000, 0.5, 1, false, 0, 1, false},
      {"grey 8.8, black level", false, -256, 1, 2, false, 0, 1, true},
      {"grey 8.8, negative sums, black level", true, -256, 1, 2, false, 0, 1, false},
      {"mosaic, negative sums, black level", true, -300, 1, 1 | DsModeBayer, false, 0, 1, true},
      {"interpolated, negative sums, black level", true, -300, 1, 1 | DsModeBayer, true, 0, 1,
       true},
      {"interpolated, colour balance 0.9, negative sums, black level", true, -300, 1,
       1 | DsModeBayer, true, 0.9, 1, true},
      {"interpolated, colour balance 1.5, negative sums, black level", true, -300, 1,
       1 | DsModeBayer, true, 1.5, 1, false},
      {"intensity scale 1.3", false, 0, 1, 1, false, 0, 1.3, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DecodeSettings s = Plain();
    s.decodeMode = c.mode;
    s.options =
        static_cast<uint16_t>(0x1C | (c.negativeSums ? DsOptKeepNegative : 0) |
                              (c.interpolate ? 0x20 : 0) | (c.balance > 0 ? DsOptModeFlag40 : 0));
    s.debayerBalance[0] = s.debayerBalance[1] = c.balance;
    s.baseOffset = c.offset;
    s.baseGain = c.gain;
    EXPECT_EQ(ZeroDarkKeepsPicture(s, c.scale), c.keeps);
    const Arry &image = (c.mode & DsModeMask) == 2 ? greyImage : rgb;
    GradationLut lut;
    std::unique_ptr<Dib> without, with;
    RenderJob job;
    job.settings = &s;
    job.gradation = &lut;
    job.image = &image;
    job.intensityScale = c.scale;
    job.display = &without;
    ASSERT_TRUE(RenderImage(job));
    s.options |= DsOptApplyDark;
    CorrIter corr;
    ASSERT_TRUE(corr.SetDark(&dark, nullptr));
    corr.SetMode(CorrDark);
    corr.keepSign = c.negativeSums;
    job.corr = &corr;
    job.display = &with;
    ASSERT_TRUE(RenderImage(job));
    EXPECT_EQ(with->bits == without->bits, c.keeps);
  }
}
