// The polynomial background: a synthetic sky (known order-2 surface, Gaussian stars, noise)
// comes back within one unit outside the stars, its coefficients agree with Octave's
// least-squares solve of the same kept samples, tiles blend without seams, the flattening
// master scales as documented, stripes are measured per line, and the parameter text.

#include "../../script/builtins/octave_run.h"

#include "base/compute/polynomial.h"
#include "image/pixels/drgb16.h"
#include "image/surface/tile_iter.h"
#include "imagewin/postproc/polynom_surface.h"
#include "stack/accum/frame_prep.h"
#include "stack/accum/surface_fit_host.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

constexpr int kSkyW = 160, kSkyH = 120;
// Background in grid coordinates (x -1..1, y -0.75..0.75), PolyBasis2D order: 1 x x² y xy y².
constexpr double kSkyCoeff[6] = {9000, 1500, -800, 600, 300, -1200};
struct SkyStar {
  double x, y, peak;
};
constexpr SkyStar kSkyStars[] = {{30, 40, 30000}, {100, 80, 50000}, {130, 20, 20000}};

double SkyAt(int x, int y) {
  const double gx = -1 + 2.0 * x / (kSkyW - 1);
  const double gy = -0.75 + 1.5 * y / (kSkyH - 1);
  const double *c = kSkyCoeff;
  return c[0] + c[1] * gx + c[2] * gx * gx + c[3] * gy + c[4] * gx * gy + c[5] * gy * gy;
}

bool NearStar(int x, int y) {
  for (const SkyStar &s : kSkyStars)
    if (std::hypot(x - s.x, y - s.y) < 9)
      return true;
  return false;
}

Arry SkyImage(unsigned seed = 7) {
  Arry a;
  CreateRGB16Image(a, kSkyW, kSkyH);
  PixelGrid g;
  g.Init(&a);
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, 8);
  for (int x = 0; x < kSkyW; ++x)
    for (int y = 0; y < kSkyH; ++y) {
      double v = SkyAt(x, y);
      for (const SkyStar &s : kSkyStars)
        v += s.peak * std::exp(-((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y)) / 4.0);
      auto *w = reinterpret_cast<uint16_t *>(g.At(x, y));
      for (int c = 0; c < 3; ++c)
        w[c] = uint16_t(std::clamp(v + noise(rng) + 500 * c, 0.0, 65535.0) + 0.5);
    }
  return a;
}

uint16_t WordAt(const Arry &a, int x, int y, int c) {
  PixelGrid g;
  g.Init(&a);
  return reinterpret_cast<const uint16_t *>(g.At(x, y))[c];
}

// The stars' boxes from the region list are left out, their cores also by the limit.
const std::vector<regions::Region> &StarBoxes() {
  static const std::vector<regions::Region> boxes = [] {
    std::vector<regions::Region> r;
    for (const SkyStar &s : kSkyStars)
      r.push_back({int32_t(s.x) - 9, 19, int32_t(s.y) - 9, 19});
    return r;
  }();
  return boxes;
}

SampleSelection SkySelection() {
  SampleSelection s;
  s.limit = 13000;
  s.regions = &StarBoxes();
  s.insideRegions = false;
  return s;
}

} // namespace

TEST(PolynomSurface, BackgroundComesBackOutsideTheStars) {
  const Arry sky = SkyImage();
  const SampleSelection sel = SkySelection();
  const SampleGrid grid = SampleGrid::Image(kSkyW, kSkyH);
  SurfaceCoefficients coeff;
  ASSERT_EQ(FitSurfacePolynom(grid, sky, 2, coeff, sel), nullptr);
  PolynomMasterInput in;
  in.order = 2;
  in.coeff = &coeff;
  in.grid = &grid;
  Arry master;
  int32_t offset = 0;
  ASSERT_EQ(BuildPolynomMaster(in, sky, sel, master, offset), nullptr);
  double worst = 0;
  for (int x = 0; x < kSkyW; ++x)
    for (int y = 0; y < kSkyH; ++y)
      if (!NearStar(x, y))
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::fabs(WordAt(master, x, y, c) - (SkyAt(x, y) + 500 * c)));
  EXPECT_LT(worst, 1.0);
}

TEST(PolynomSurface, CoefficientsAgreeWithOctavesSolveOfTheKeptSamples) {
  if (!HaveOctave())
    GTEST_SKIP() << "octave-cli is not installed";
  const Arry sky = SkyImage();
  const SampleSelection sel = SkySelection();
  const SampleGrid grid = SampleGrid::Image(kSkyW, kSkyH);
  SurfaceCoefficients coeff;
  ASSERT_EQ(FitSurfacePolynom(grid, sky, 2, coeff, sel), nullptr);
  Arry samples;
  ASSERT_EQ(PrepareSamples(samples, sky, 1, sel), 1);
  std::string path =
      (std::filesystem::temp_directory_path() / "orv_polynom_samples_XXXXXX").string();
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  FILE *f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  PixelGrid z;
  z.Init(&samples);
  const auto *gx = reinterpret_cast<const double *>(grid.x.Data());
  const auto *gy = reinterpret_cast<const double *>(grid.y.Data());
  int kept = 0;
  for (int x = 0; x < kSkyW; ++x)
    for (int y = 0; y < kSkyH; ++y) {
      const double v = *reinterpret_cast<const double *>(z.At(x, y));
      if (!std::isnan(v)) {
        std::fprintf(f, "%.17g %.17g %.17g\n", gx[x], gy[y], v);
        ++kept;
      }
    }
  std::fclose(f);
  ASSERT_LT(kept, kSkyW * kSkyH); // the stars were rejected
  const std::string script = std::string("d = load('") + path +
                             "'); x = d(:,1); y = d(:,2);\n"
                             "A = [ones(size(x)) x x.^2 y x.*y y.^2];\n"
                             "c = A \\ d(:,3); printf('@1'); printf(' %.17g', c); printf('\\n');\n";
  const auto out = RunOctave(script);
  std::remove(path.c_str());
  ASSERT_EQ(out.count(1), 1u);
  const std::vector<double> &ref = out.at(1).values;
  ASSERT_EQ(ref.size(), 6u);
  ASSERT_EQ(coeff[1].size(), 6u);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_NEAR(coeff[1][i], ref[i], 1e-9 * std::fabs(ref[i])) << "coefficient " << i;
}

TEST(PolynomSurface, FullFrameOfTwentyFourMegapixelsGivesBackItsSurface) {
  // A 6000 x 4000 frame whose green words are a known order-2 surface rounded to integers: the
  // rounding (at most 0.5, spread over 24 million samples) leaves each coefficient within 0.01.
  constexpr int32_t kW = 6000, kH = 4000;
  constexpr double kSurface[6] = {20000, 3000, -1500, 1200, 800, -2500};
  Arry frame;
  CreateRGB16Image(frame, kW, kH);
  const SampleGrid grid = SampleGrid::Image(kW, kH);
  const auto *gx = reinterpret_cast<const double *>(grid.x.Data());
  const auto *gy = reinterpret_cast<const double *>(grid.y.Data());
  PixelGrid g;
  g.Init(&frame);
  for (int32_t x = 0; x < kW; ++x)
    for (int32_t y = 0; y < kH; ++y)
      reinterpret_cast<uint16_t *>(g.At(x, y))[1] =
          uint16_t(std::lround(PolyValue2D(gx[x], gy[y], kSurface, 2)));
  SampleSelection sel;
  sel.channel[0] = sel.channel[2] = 0;
  SurfaceCoefficients coeff;
  ASSERT_EQ(FitSurfacePolynom(grid, frame, 2, coeff, sel), nullptr);
  ASSERT_EQ(coeff[1].size(), 6u);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_NEAR(coeff[1][i], kSurface[i], 0.01) << "coefficient " << i;
}

TEST(PolynomSurface, EverySampleRejectedEndsInTheFitMessage) {
  const Arry sky = SkyImage();
  SampleSelection sel;
  sel.limit = 1; // nothing is that dark
  const SampleGrid grid = SampleGrid::Image(kSkyW, kSkyH);
  SurfaceCoefficients coeff;
  EXPECT_STREQ(FitSurfacePolynom(grid, sky, 2, coeff, sel), kPolynomFitFailed);
  EXPECT_STREQ(FitRadialChannels(grid, sky, 2, coeff, sel, nullptr), kPolynomFitFailed);
  // Every tile falls back; the background master then holds 0 everywhere.
  Arry result;
  double minMax[2];
  ASSERT_EQ(FitTiledPolynom(TileSpec::Make(2, 64, false), sky, result, sel, nullptr, minMax),
            nullptr);
  EXPECT_EQ(minMax[1], 0);
  // Flattening with a surface that is nowhere above 0 refuses instead of dividing by it.
  PolynomMasterInput in;
  in.flatten = true;
  in.order = 2;
  in.tiled = &result;
  in.tiledMinMax[0] = minMax[0];
  in.tiledMinMax[1] = minMax[1];
  Arry master;
  int32_t offset;
  EXPECT_STREQ(BuildPolynomMaster(in, sky, sel, master, offset), kPolynomFitFailed);
}

TEST(PolynomSurface, SampleRulesOfTheJointModesAndTheRegionList) {
  Arry a;
  CreateRGB16Image(a, 2, 1);
  PixelGrid g;
  g.Init(&a);
  const uint16_t words[2][4] = {{100, 200, 300, 5}, {100, 200, 300, 50}};
  for (int x = 0; x < 2; ++x)
    std::memcpy(g.At(x, 0), words[x], 8);
  const std::vector<regions::Region> inside = {{1, 1, 0, 1}};
  struct Case {
    const char *what;
    int joint;
    double limit;
    int32_t weight;
    bool regions, insideRegions;
    double expect0, expect1; // NaN: rejected
  } cases[] = {
      {"apart, green", 0, 250, 0, false, true, 200, 200},
      {"apart, over the limit", 0, 150, 0, false, true, NAN, NAN},
      {"sum against limit x 3", 1, 200, 0, false, true, 600, 600},
      {"sum over limit x 3", 1, 199, 0, false, true, NAN, NAN},
      {"minimum", -1, 100, 0, false, true, 100, 100},
      {"weight limit", 0, 65535, 10, false, true, NAN, 200},
      {"inside the regions", 0, 65535, 0, true, true, NAN, 200},
      {"outside the regions", 0, 65535, 0, true, false, 200, NAN},
  };
  for (const Case &c : cases) {
    SampleSelection sel;
    sel.joint = c.joint;
    sel.limit = c.limit;
    sel.weightLimit = c.weight;
    sel.regions = c.regions ? &inside : nullptr;
    sel.insideRegions = c.insideRegions;
    Arry samples;
    ASSERT_EQ(PrepareSamples(samples, a, 1, sel), c.joint == 0 ? 1 : 0) << c.what;
    PixelGrid s;
    s.Init(&samples);
    const double got[2] = {*reinterpret_cast<double *>(s.At(0, 0)),
                           *reinterpret_cast<double *>(s.At(1, 0))};
    const double want[2] = {c.expect0, c.expect1};
    for (int i = 0; i < 2; ++i)
      if (std::isnan(want[i]))
        EXPECT_TRUE(std::isnan(got[i])) << c.what << " pixel " << i;
      else
        EXPECT_EQ(got[i], want[i]) << c.what << " pixel " << i;
  }
  SampleSelection red;
  red.channel[0] = 0;
  Arry samples;
  EXPECT_EQ(PrepareSamples(samples, a, 0, red), -1);
}

TEST(PolynomSurface, TilesBlendTheBackgroundWithoutSeams) {
  const Arry sky = SkyImage();
  Arry result;
  double minMax[2];
  ASSERT_EQ(
      FitTiledPolynom(TileSpec::Make(2, 64, false), sky, result, SkySelection(), nullptr, minMax),
      nullptr);
  double worst = 0;
  for (int x = 0; x < kSkyW; ++x)
    for (int y = 0; y < kSkyH; ++y)
      if (!NearStar(x, y))
        worst = std::max(worst, std::fabs(WordAt(result, x, y, 0) - SkyAt(x, y)));
  // Tiles see fewer samples each; the blend still follows the surface closely.
  EXPECT_LT(worst, 3.0);
  EXPECT_LE(minMax[0], minMax[1]);
  // Tile size 64 on a 200-pixel axis: stride 40 and margin 8, refitted to the extent with the
  // overlap kept and the last tile ending at the edge.
  const TileSpec spec = TileSpec::Make(2, 64, false);
  EXPECT_EQ(spec.size - spec.overlap, 40);
  EXPECT_EQ(spec.margin, 8);
  TileAxis axis;
  FitTileAxis(axis, spec, 200);
  EXPECT_EQ(axis.size - axis.step, 24);
  axis.Seek(axis.count - 1);
  EXPECT_EQ(axis.start + axis.size, 200);
  EXPECT_STREQ(FitTiledPolynom(TileSpec::Make(9, 8, false), sky, result, SkySelection(), nullptr),
               kTileBelowOrder);
}

// The channels fitted apart share one pass over the tiles: each comes out exactly as when it is
// fitted alone, also where the limit rejects a pixel in one channel but not in another.
TEST(PolynomSurface, TiledChannelsTogetherAsEachAlone) {
  const Arry sky = SkyImage(11);
  SampleSelection plain;
  plain.limit = 13000;
  for (const SampleSelection &all : {plain, SkySelection()}) {
    Arry together;
    ASSERT_EQ(FitTiledPolynom(TileSpec::Make(2, 64, false), sky, together, all, nullptr), nullptr);
    for (int c = 0; c < 3; ++c) {
      SampleSelection one = all;
      one.channel[0] = one.channel[1] = one.channel[2] = 0;
      one.channel[c] = 1;
      Arry alone;
      ASSERT_EQ(FitTiledPolynom(TileSpec::Make(2, 64, false), sky, alone, one, nullptr), nullptr);
      int differ = 0;
      for (int x = 0; x < kSkyW; ++x)
        for (int y = 0; y < kSkyH; ++y) {
          differ += WordAt(together, x, y, c) != WordAt(alone, x, y, c);
          differ += WordAt(alone, x, y, (c + 1) % 3) != 0; // a channel not fitted stays 0
        }
      EXPECT_EQ(differ, 0) << "channel " << c << (all.regions ? " with regions" : "");
    }
  }
}

// A flat frame comes back exactly in every row, also in the last rows of a column that the
// result is written four at a time, and each word lands in the channels its fit serves.
TEST(PolynomSurface, TiledFlatFrameComesBackInEveryRowAndChannel) {
  struct Case {
    int32_t height, joint;
    uint8_t channel[3];
    uint16_t expect[3];
  };
  const Case cases[] = {{8, 0, {1, 1, 1}, {1000, 2000, 3000}},
                        {11, 0, {1, 0, 1}, {1000, 0, 3000}},
                        {13, 1, {1, 1, 1}, {2000, 2000, 2000}},
                        {9, 1, {0, 1, 1}, {0, 2500, 2500}}};
  for (const Case &k : cases) {
    Arry frame;
    CreateRGB16Image(frame, 20, uint32_t(k.height));
    PixelGrid g;
    g.Init(&frame);
    for (int x = 0; x < 20; ++x)
      for (int y = 0; y < k.height; ++y) {
        auto *w = reinterpret_cast<uint16_t *>(g.At(x, y));
        w[0] = 1000, w[1] = 2000, w[2] = 3000;
      }
    SampleSelection sel;
    sel.joint = k.joint;
    std::copy(k.channel, k.channel + 3, sel.channel);
    Arry result;
    ASSERT_EQ(FitTiledPolynom(TileSpec::Make(0, 8, false), frame, result, sel, nullptr), nullptr);
    int differ = 0;
    for (int x = 0; x < 20; ++x)
      for (int y = 0; y < k.height; ++y)
        for (int c = 0; c < 3; ++c)
          differ += WordAt(result, x, y, c) != k.expect[c];
    EXPECT_EQ(differ, 0) << "height " << k.height << ", joint " << k.joint;
  }
}

TEST(PolynomSurface, FlatteningScalesTheSurfaceToItsMaximum) {
  // A tiled surface from 20000 to 30000: the base is 20000 x 65535 / 30000 = 43690.
  Arry tiled;
  CreateRGB16Image(tiled, 4, 2);
  PixelGrid g;
  g.Init(&tiled);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) {
      auto *w = reinterpret_cast<uint16_t *>(g.At(x, y));
      w[0] = w[1] = w[2] = uint16_t(20000 + x * 10000 / 3);
    }
  PolynomMasterInput in;
  in.flatten = true;
  in.order = 1;
  in.tiled = &tiled;
  in.tiledMinMax[0] = 20000;
  in.tiledMinMax[1] = 30000;
  SampleSelection sel;
  sel.channel[2] = 0; // blue is not corrected: it keeps the base
  Arry master;
  int32_t offset;
  ASSERT_EQ(BuildPolynomMaster(in, tiled, sel, master, offset), nullptr);
  EXPECT_EQ(WordAt(master, 0, 0, 0), 43690);
  EXPECT_EQ(WordAt(master, 3, 1, 1), 65535);
  EXPECT_EQ(WordAt(master, 3, 1, 2), 43690);
  EXPECT_EQ(WordAt(master, 3, 1, 3), dRGB16PlainTag);
}

TEST(PolynomSurface, StripesAloneBecomeLineOffsetsAndFactors) {
  // Rows 1 and 3 are 40 brighter than the others.
  Arry a;
  CreateRGB16Image(a, 8, 4);
  PixelGrid g;
  g.Init(&a);
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 4; ++y) {
      auto *w = reinterpret_cast<uint16_t *>(g.At(x, y));
      w[0] = w[1] = w[2] = uint16_t(1000 + (y % 2) * 40);
    }
  PolynomMasterInput in;
  in.order = -1;
  in.stripes = 1;
  SampleSelection sel;
  Arry master;
  int32_t offset;
  ASSERT_EQ(BuildPolynomMaster(in, a, sel, master, offset), nullptr);
  // Background: the line means 1000 and 1040 go into the dark; no negative line, no offset.
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(WordAt(master, 5, 0, 0), 1000);
  EXPECT_EQ(WordAt(master, 5, 1, 2), 1040);
  // Flattening: the factors 1000/1020 and 1040/1020 on the neutral 4096.
  in.flatten = true;
  ASSERT_EQ(BuildPolynomMaster(in, a, sel, master, offset), nullptr);
  EXPECT_EQ(WordAt(master, 2, 0, 1), uint16_t(4096 * 1000.0 / 1020 + 0.5));
  EXPECT_EQ(WordAt(master, 2, 3, 1), uint16_t(4096 * 1040.0 / 1020 + 0.5));
  // No pixel passes the rules: no line has counts and the factors stay 1.
  sel.limit = 10;
  ASSERT_EQ(BuildPolynomMaster(in, a, sel, master, offset), nullptr);
  EXPECT_EQ(WordAt(master, 2, 3, 1), 4096);
}

TEST(PolynomSurface, ParameterText) {
  SurfaceCoefficients coeff;
  coeff[0] = {1, 2.5, -3};
  struct Case {
    const char *what;
    PolynomTextInput in;
    const char *expect;
  } cases[] = {
      {"stripes only", {.order = -1, .limit = 256, .stripes = 1}, "Hor. Streifenkorrektur"},
      {"limit 255", {.order = 1, .limit = 255}, "Poly(1)"},
      {"limit 254", {.order = 1, .limit = 254}, "Poly(1), Intensitätslimit: <=254"},
      {"tiles, weights, regions",
       {.order = 2,
        .tiled = true,
        .tileSize = {64, 40},
        .tileMargin = {8, 5},
        .tileOverlap = {24, 15},
        .limit = 256,
        .weightLimit = 3,
        .regionUse = 2},
       "Poly(2), Abschnitte(64, 8, 24)x(40, 5, 15), Gewichtslimit: >=3, ohne Bereichsliste"},
      {"coefficients and both stripes with offset",
       {.order = 1,
        .limit = 256,
        .joint = 1,
        .coeff = &coeff,
        .stripes = 3,
        .offset = -512,
        .subField = 2},
       "Poly(1)\r\n  Poly: 1, 2.5, -3, Hor. + Vert. Streifenkorrektur (Offset -2)\r\n Nur "
       "Ausschnitt korrigiert."},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PolynomParamText(c.in), c.expect) << c.what;
}

TEST(PolynomSurface, RadialFitServesTheStackingAsItsSurfaceFit) {
  // Vignetting 30000 - 8000 r² around (0.1, -0.05), rows and columns as the working image has.
  constexpr int w = 120, h = 90;
  const SampleGrid grid = SampleGrid::Image(w, h);
  const uint32_t counts[2] = {w, h};
  Arry z(ArrDouble, 2, counts);
  const double truth[4] = {0.1, -0.05, 30000, -8000};
  EvalRadialPolynom(grid.x, grid.y, z, truth, 4);
  InstallRadialSurfaceFit();
  SurfaceFitHost *host = GetSurfaceFitHost();
  ASSERT_NE(host, nullptr);
  double c[4] = {};
  ASSERT_EQ(host->FitPolynomSurface(grid.x, grid.y, z, c, 2, nullptr), nullptr);
  EXPECT_NEAR(c[0], 0.1, 1e-6);
  EXPECT_NEAR(c[1], -0.05, 1e-6);
  EXPECT_NEAR(c[2], 30000, 1e-3);
  EXPECT_NEAR(c[3], -8000, 1e-3);
  Arry back;
  host->EvalPolynomSurface(grid.x, grid.y, back, c, 2);
  PixelGrid a, b;
  a.Init(&z);
  b.Init(&back);
  EXPECT_NEAR(*reinterpret_cast<double *>(b.At(7, 80)), *reinterpret_cast<double *>(a.At(7, 80)),
              1e-3);
}
