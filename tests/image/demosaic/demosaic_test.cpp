/*
 * Exercises the demosaic kernels on synthetic mosaics whose full-colour source is known, so each
 * result can be compared with a formula, with a second run or with a stored hash. The usual path
 * is to sample a colour function into an array with MakeMosaic, let RunKernel fill in the missing
 * channels in place, and read the pixels back through PixelAt. The mosaic and the kernel must be
 * given the same Bayer phase, or the kernel would take the junk words for samples. A separate test
 * checks the table of VNG gradient terms without an image.
 */
#include "base/array/arry.h"
#include "image/demosaic/demosaic.h"
#include "image/pixels/drgb16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

using Kernel = void (*)(BayerPhase, Arr2DIter &);
struct Named {
  const char *name;
  Kernel run;
};
// The tests that loop over this table put the same demands on each entry: flat colour exact up to
// the border, measured samples kept, and a linear gradient exact six pixels inside. A kernel added
// here has to meet them all.
const Named kKernels[] = {
    {"bilinear", DemosaicLinear}, {"vng", DemosaicVNG}, {"ppg", DemosaicPPG}, {"ahd", DemosaicAHD}};

// Returns 0 for red, 1 for green and 2 for blue. Equal parities of the shifted column and row give
// green; otherwise an odd shifted row means red and an even one blue. With phase {1, 0}, site (0,
// 0) has a = 1 and b = 0, so it is blue. This is computed apart from the kernels, so a wrong phase
// in one of them shows up.
int SiteColour(BayerPhase ph, int x, int y) {
  const int a = (ph.x + x) & 1, b = (ph.y + y) & 1;
  return a == b ? 1 : (b ? 0 : 2);
}

using ColourFn = std::function<void(int, int, int[3])>;

// A mosaic sampled from a colour image: the site's own channel holds the value,
// the other two hold junk that the kernels must not read; word 3 carries a marker.
Arry MakeMosaic(int w, int h, BayerPhase ph, const ColourFn &f) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int rgb[3];
      // Called once per pixel, row by row, even though only one of the three values is kept. The
      // fixed-output test relies on this order, because its colour function advances a random
      // state with each call.
      f(x, y, rgb);
      const int c = SiteColour(ph, x, y);
      dRGB16 p = dRGB16::Make(12345, 54321, 777, static_cast<uint16_t>(0xBF8D ^ (x * 7 + y)));
      // XOR with the position gives neighbouring pixels different markers, so a kernel that copies
      // or moves whole pixels is caught as well as one that clears word 3.
      p.w[c] = static_cast<uint16_t>(rgb[c]);
      p.Store(it.Seek(x, y));
    }
  return a;
}

dRGB16 PixelAt(const Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(&a);
  return dRGB16::Load(it.Seek(x, y));
}

// The kernel works in place: the array passed in holds the mosaic before the call and the
// full-colour image after it. Tests that need the source values again must recompute them from the
// colour function.
void RunKernel(Kernel k, BayerPhase ph, Arry &a) {
  Arr2DIter it;
  it.Init(&a);
  k(ph, it);
}

TEST(Demosaic, ConstantColourIsReproducedExactly) {
  const int level[3] = {5000, 30000, 12000};
  for (const Named &k : kKernels)
    for (int code = 0; code < 4; ++code) {
      const BayerPhase ph = BayerPhase::FromCode(code);
      // Both sides are odd, and the loops below cover the border too, where kernels have fewer
      // neighbours to work with. A single junk word read there would pull the result off the flat
      // level.
      Arry a = MakeMosaic(23, 19, ph, [&](int, int, int rgb[3]) {
        for (int c = 0; c < 3; ++c)
          rgb[c] = level[c];
      });
      RunKernel(k.run, ph, a);
      for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 23; ++x) {
          const dRGB16 p = PixelAt(a, x, y);
          for (int c = 0; c < 3; ++c)
            ASSERT_EQ(p.w[c], level[c]) << k.name << " code " << code << " " << x << "," << y;
          ASSERT_EQ(p.w[3], static_cast<uint16_t>(0xBF8D ^ (x * 7 + y))) << k.name;
        }
    }
}

TEST(Demosaic, OwnChannelIsNeverChanged) {
  // The modulo makes the values jump over the whole 16-bit range, so a kernel that smooths or
  // limits the measured sample along with the interpolated ones would change it visibly.
  const BayerPhase ph{1, 0};
  auto f = [](int x, int y, int rgb[3]) {
    rgb[0] = (x * 7919 + y * 104729) % 65536;
    rgb[1] = (x * 31 + y * 17 * x) % 65536;
    rgb[2] = (x * y * 13) % 65536;
  };
  for (const Named &k : kKernels) {
    Arry a = MakeMosaic(40, 33, ph, f);
    RunKernel(k.run, ph, a);
    for (int y = 0; y < 33; ++y)
      for (int x = 0; x < 40; ++x) {
        int rgb[3];
        f(x, y, rgb);
        const int c = SiteColour(ph, x, y);
        ASSERT_EQ(PixelAt(a, x, y).w[c], rgb[c]) << k.name << " " << x << "," << y;
      }
  }
}

TEST(Demosaic, BilinearReproducesLinearGradientInside) {
  const BayerPhase ph{0, 1};
  auto f = [](int x, int y, int rgb[3]) {
    rgb[0] = 1000 + 40 * x + 30 * y;
    rgb[1] = 2000 + 20 * x + 60 * y;
    rgb[2] = 3000 + 10 * x + 10 * y;
  };
  Arry a = MakeMosaic(30, 20, ph, f);
  RunKernel(DemosaicLinear, ph, a);
  // The outermost ring is left out because neighbours there lie on one side only. Inside, opposite
  // neighbours cancel: red at distance one along a row is v - 40 and v + 40, whose mean is v
  // without rounding.
  for (int y = 1; y < 19; ++y)
    for (int x = 1; x < 29; ++x) {
      int rgb[3];
      f(x, y, rgb);
      const dRGB16 p = PixelAt(a, x, y);
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(p.w[c], rgb[c]) << x << "," << y;
    }
}

// A smooth colour image (a few hundred pixels per period) is reproduced within
// a bound per kernel, measured away from the border.
TEST(Demosaic, SmoothColourImageWithinBound) {
  struct Bound {
    Kernel run;
    const char *name;
    int maxError;
  };
  // Measured: bilinear 18, PPG 56, AHD 54, VNG up to 352 (its threshold may pick a
  // direction without its opposite, which costs first-order accuracy on curved data).
  const Bound bounds[] = {{DemosaicLinear, "bilinear", 40},
                          {DemosaicVNG, "vng", 500},
                          {DemosaicPPG, "ppg", 100},
                          {DemosaicAHD, "ahd", 100}};
  auto f = [](int x, int y, int rgb[3]) {
    rgb[0] = static_cast<int>(30000 + 12000 * std::sin(x / 23.0) * std::cos(y / 31.0));
    rgb[1] = static_cast<int>(28000 + 10000 * std::cos((x + y) / 37.0));
    rgb[2] = static_cast<int>(20000 + 9000 * std::sin((x - 2 * y) / 41.0));
  };
  const int w = 300, h = 270; // more than one AHD tile each way
  for (const Bound &b : bounds)
    for (int code = 0; code < 4; ++code) {
      const BayerPhase ph = BayerPhase::FromCode(code);
      Arry a = MakeMosaic(w, h, ph, f);
      RunKernel(b.run, ph, a);
      int worst = 0;
      // Six pixels are skipped on each side so that simpler border handling doesn't count towards
      // the bound.
      for (int y = 6; y < h - 6; ++y)
        for (int x = 6; x < w - 6; ++x) {
          int rgb[3];
          f(x, y, rgb);
          const dRGB16 p = PixelAt(a, x, y);
          for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(p.w[c] - rgb[c]));
        }
      EXPECT_LE(worst, b.maxError) << b.name << " code " << code;
      RecordProperty(b.name, worst);
    }
}

TEST(Demosaic, OnlyBitZeroOfPhaseCounts) {
  auto f = [](int x, int y, int rgb[3]) {
    rgb[0] = 100 * x + y;
    rgb[1] = 50 * y + 3 * x;
    rgb[2] = 7 * x * y;
  };
  for (const Named &k : kKernels) {
    Arry a = MakeMosaic(24, 20, BayerPhase{1, 0}, f);
    Arry b = MakeMosaic(24, 20, BayerPhase{1, 0}, f);
    RunKernel(k.run, BayerPhase{1, 0}, a);
    // 255 and 2 have the low bits 1 and 0, so this phase must act as {1, 0}. A kernel that used
    // the phase unmasked as an offset or index would give different pixels or leave the image.
    RunKernel(k.run, BayerPhase{255, 2}, b);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 24; ++x)
        ASSERT_EQ(PixelAt(a, x, y).Bits(), PixelAt(b, x, y).Bits()) << k.name;
  }
}

TEST(Demosaic, ReversedRowViewWorksLikeAFlippedImage) {
  // Walking the rows backwards flips the picture; the row phase flips with an
  // even height. Both must give the same pixels.
  auto f = [](int x, int y, int rgb[3]) {
    rgb[0] = 20000 + 300 * x - 200 * y;
    rgb[1] = 15000 + 100 * x * (y % 5);
    rgb[2] = 9000 + 50 * ((x * y) % 17);
  };
  const int w = 30, h = 24;
  const BayerPhase ph{0, 0};
  for (const Named &k : kKernels) {
    Arry a = MakeMosaic(w, h, ph, f);
    Arry flipped =
        MakeMosaic(w, h, BayerPhase{0, 1}, [&](int x, int y, int rgb[3]) { f(x, h - 1 - y, rgb); });
    Arr2DIter it;
    it.Init(&a);
    // Moves to the last stored row while the step still runs forward, then calls that row 0 and
    // reverses the step. View row y is then stored row h - 1 - y. Row 0 of the view is stored row
    // 23, which is odd, hence row phase 1 instead of 0.
    it.Seek(0, h - 1);
    it.cursor[1].index = 0;
    it.cursor[1].step = -it.cursor[1].step;
    k.run(BayerPhase{0, 1}, it);
    RunKernel(k.run, BayerPhase{0, 1}, flipped);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const dRGB16 p = PixelAt(a, x, h - 1 - y), q = PixelAt(flipped, x, y);
        // Word 3 is left out: its marker was made from the stored row, which differs between the
        // two arrays.
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(p.w[c], q.w[c]) << k.name << " " << x << "," << y;
      }
  }
}

TEST(Demosaic, BorderFillAveragesOwnColourNeighbours) {
  const BayerPhase ph{0, 0}; // (0,0) green, (1,0) blue, (0,1) red
  Arry a = MakeMosaic(
      4, 4, ph, [](int x, int y, int rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 100 * x + 10 * y + 1; });
  Arr2DIter it;
  it.Init(&a);
  // With a border of 1 only the outer ring is filled. Pixel (1, 1) is a green site, so its red
  // word must still hold the junk from MakeMosaic.
  BayerBorderInterpolate(1, ph, it);
  const dRGB16 p = PixelAt(a, 0, 0);
  EXPECT_EQ(p.w[2], 101);                  // the one blue neighbour (1, 0)
  EXPECT_EQ(p.w[0], 11);                   // the one red neighbour (0, 1)
  EXPECT_EQ(PixelAt(a, 1, 1).w[0], 12345); // inside: untouched
}

TEST(Demosaic, LinearGradientNearlyExactInside) {
  auto f = [](int x, int y, int rgb[3]) {
    rgb[0] = 1000 + 40 * x + 30 * y;
    rgb[1] = 2000 + 20 * x + 60 * y;
    rgb[2] = 3000 + 10 * x + 10 * y;
  };
  for (const Named &k : kKernels)
    for (int code = 0; code < 4; ++code) {
      const BayerPhase ph = BayerPhase::FromCode(code);
      Arry a = MakeMosaic(60, 50, ph, f);
      RunKernel(k.run, ph, a);
      int worst = 0;
      for (int y = 6; y < 44; ++y)
        for (int x = 6; x < 54; ++x) {
          int rgb[3];
          f(x, y, rgb);
          const dRGB16 p = PixelAt(a, x, y);
          for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(p.w[c] - rgb[c]));
        }
      // Zero is demanded of the adaptive kernels too: on a plane, whichever direction they choose
      // must lead to the same value. Collecting the worst error gives one message per kernel and
      // phase.
      EXPECT_EQ(worst, 0) << k.name << " code " << code;
    }
}
} // namespace

TEST(Demosaic, VngGradientTable) {
  const std::vector<VngTerm> t = VngGradientTerms();
  ASSERT_EQ(t.size(), 64u);
  // Compares as many fields as the list has, in the order of v, so a list must not be longer than
  // six and a shorter one checks only the leading fields.
  auto same = [](const VngTerm &a, std::initializer_list<int> b) {
    const int v[6] = {a.y1, a.x1, a.y2, a.x2, a.weight, a.bits};
    return std::equal(b.begin(), b.end(), v);
  };
  EXPECT_TRUE(same(t.front(), {-2, -2, 0, -1, 0, 0x01}));
  EXPECT_TRUE(same(t.back(), {1, 0, 2, 1, 0, 0x10}));
  // Every term lies in the 5 x 5 neighbourhood, names a gradient and weighs 1 or 2.
  int perDirection[8] = {};
  for (const VngTerm &k : t) {
    for (int v : {k.y1, k.x1, k.y2, k.x2})
      EXPECT_LE(std::abs(v), 2);
    EXPECT_NE(k.bits, 0);
    EXPECT_LE(k.weight, 1);
    for (int g = 0; g < 8; ++g)
      perDirection[g] += (k.bits >> g) & 1;
  }
  // Opposite orthogonal directions are served alike: six pairs each.
  for (int g : {1, 3, 5, 7})
    EXPECT_EQ(perDirection[g], 6) << g;
}

// The exact output of the adaptive kernels on a noisy mosaic spanning several AHD tiles each way,
// for every phase, as an FNV-1a hash of all pixels: any change of a single value shows.
TEST(Demosaic, AdaptiveKernelsGiveFixedOutput) {
  struct Pinned {
    const char *name;
    Kernel run;
    uint64_t hash[4];
  } pinned[] = {
      {"vng",
       DemosaicVNG,
       {4509053643273222057ull, 14473208071812442620ull, 14119692065016834546ull,
        11350774181267314229ull}},
      {"ahd",
       DemosaicAHD,
       {17846931533850617521ull, 4982017143634537215ull, 1919562725521422061ull,
        4188578607338492444ull}},
  };
  const int w = 517, h = 263;
  for (const Pinned &k : pinned)
    for (int code = 0; code < 4; ++code) {
      const BayerPhase ph = BayerPhase::FromCode(code);
      // The generator needs a nonzero state, since shifts and XORs keep zero at zero. Adding the
      // code gives each phase its own noise.
      uint32_t seed = 2463534242u + static_cast<uint32_t>(code);
      Arry a = MakeMosaic(w, h, ph, [&](int x, int y, int rgb[3]) {
        for (int c = 0; c < 3; ++c) {
          // The state runs on through three draws per pixel. Drawing for the site's own channel
          // alone, or visiting pixels in another order, would change the mosaic and with it all
          // the stored hashes.
          seed ^= seed << 13;
          seed ^= seed >> 17;
          seed ^= seed << 5;
          // Smooth structure with noise, some edges and clipped highlights.
          const int base = (x / 40 + y / 30) % 2 ? 40000 : 12000 + 40 * x + 25 * y + 3000 * c;
          // Noise runs from -2048 to 2047. A highlight always clips: even the lowest case, 12000 -
          // 2048 + 60000 = 69952, is cut to 65535.
          rgb[c] = std::clamp(base + static_cast<int>(seed % 4096) - 2048 +
                                  ((x * 7 + y * 13) % 211 == 0 ? 60000 : 0),
                              0, 65535);
        }
      });
      RunKernel(k.run, ph, a);
      uint64_t hash = 1469598103934665603ull;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const dRGB16 p = PixelAt(a, x, y);
          for (int c = 0; c < 4; ++c) {
            // Mixes in whole 16-bit words, not single bytes, and includes the marker word, so a
            // change to the marker formula in MakeMosaic also changes the hashes. The product
            // wraps at 64 bits by design of the hash.
            hash ^= p.w[c];
            hash *= 1099511628211ull;
          }
        }
      EXPECT_EQ(hash, k.hash[code]) << k.name << " code " << code;
    }
}
