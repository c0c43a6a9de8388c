// The decisions and kernels of the transformation, Bayer encoding, bad-pixel map, border fade and
// weight commands on plain arrays: binning against resampling, the rotated canvas, the mosaic
// phase after turns and flips (checked against the turned and flipped pixels themselves), the
// encoding of 1000 and 999 rows, the fade ramp and fringe, and every weight operation.

#include "base/array/arr_iter.h"
#include "base/array/arry.h"
#include "image/calibrated/calibrated_image.h"
#include "image/edit/image_edit_ops.h"
#include "image/pixels/drgb16.h"
#include "image/pixels/pixel_helpers.h"
#include "image/calib/bad_pixel_list.h"
#include "image/calib/corr_iter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

Arry Image(int w, int h, uint16_t r, uint16_t g, uint16_t b, uint16_t word3 = dRGB16PlainTag) {
  Arry a;
  CreateRGB16Image(a, uint32_t(w), uint32_t(h));
  Arr2DIter it;
  it.Init(&a);
  do
    dRGB16::Make(r, g, b, word3).Store(it.address);
  while (it.Next());
  return a;
}

dRGB16 At(Arry &a, int x, int y) {
  Arr2DIter it;
  it.Init(&a);
  return dRGB16::Load(it.Seek(x, y));
}

void Put(Arry &a, int x, int y, const dRGB16 &p) {
  Arr2DIter it;
  it.Init(&a);
  p.Store(it.Seek(x, y));
}

} // namespace

TEST(TransformPlan, ChoosesBinningOnlyForWholeReductionsAndQuarterTurns) {
  struct Case {
    const char *what;
    double scale, rotation;
    bool sum, shift;
    int n, turns;
    double valueScale;
    bool resample;
  } cases[] = {
      {"half with sum", 0.5, 0, true, false, 2, 0, 4, false},
      {"half", 0.5, 0, false, false, 2, 0, 1, false},
      {"a third", 1.0 / 3, 0, false, false, 3, 0, 1, false},
      {"0.4 is no 1/n", 0.4, 0, false, false, 0, 0, 1, true},
      {"enlarged", 2, 0, false, false, 0, 0, 1, true},
      {"quarter turn", 1, 90, false, false, 1, 1, 1, false},
      {"-90 is three quarter turns", 1, -90, false, false, 1, -1, 1, false},
      {"45 degrees", 1, 45, false, false, 1, 1, 1, true},
      {"44 degrees", 1, 44, false, false, 1, 0, 1, true},
      {"just off 90", 1, 90.000001, false, false, 1, 1, 1, true},
      {"colour shift", 1, 0, false, true, 1, 0, 1, true},
  };
  for (const Case &c : cases) {
    const TransformPlan p = PlanTransform(c.scale, c.rotation, c.sum, c.shift);
    EXPECT_EQ(p.n, c.n) << c.what;
    EXPECT_EQ(p.turns, c.turns) << c.what;
    EXPECT_DOUBLE_EQ(p.valueScale, c.valueScale) << c.what;
    EXPECT_EQ(p.resample, c.resample) << c.what;
  }
  // The quarter turns RotateArray gets for -90: three counter-clockwise.
  EXPECT_EQ(((PlanTransform(1, -90, false, false).turns % 4) + 4) % 4, 3);
}

TEST(TransformPlan, CanvasOfATurn) {
  int64_t w = 0, h = 0;
  RotatedCanvas(100, 100, -45 * std::numbers::pi / 180, w, h);
  EXPECT_EQ(w, static_cast<int64_t>(std::ceil(1.41421356 * 100 - 0.01)));
  EXPECT_EQ(h, w);
  RotatedCanvas(30, 20, -90 * std::numbers::pi / 180, w, h);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 30);
  RotatedCanvas(30, 20, 0, w, h);
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 20);
  // A turn small enough to snap the cosine to 1 still moves corners: the canvas grows.
  RotatedCanvas(10000, 10000, 0.01 * std::numbers::pi / 180, w, h);
  EXPECT_GT(w, 10000);
}

TEST(TransformPlan, MosaicPhaseFollowsTheTurnedAndFlippedSites) {
  // Each pixel holds the colour of its photosite; after RotateArray and MirrorArray as the
  // command applies them, the new phase must name the colour every pixel carries.
  for (int code = 0; code < 4; ++code)
    for (int w : {4, 5})
      for (int h : {6, 7})
        for (int turns = -1; turns <= 4; ++turns)
          for (int flips = 0; flips < 4; ++flips) {
            Arry a;
            CreateRGB16Image(a, w, h);
            for (int x = 0; x < w; ++x)
              for (int y = 0; y < h; ++y)
                Put(a, x, y, dRGB16::Grey(uint16_t(BayerSiteColour(code, x, y))));
            RotateArray(a, ((turns % 4) + 4) % 4);
            MirrorArray(a, flips);
            const int rw = int(a.DimSize(0)), rh = int(a.DimSize(1));
            const BayerPhase p =
                BayerPhaseAfterTransform(BayerPhase::FromCode(code), turns * 90.0, flips, rw, rh);
            const int newCode = p.x | (p.y << 1);
            int wrong = 0;
            for (int x = 0; x < rw; ++x)
              for (int y = 0; y < rh; ++y)
                wrong += At(a, x, y).w[0] != BayerSiteColour(newCode, x, y);
            EXPECT_EQ(wrong, 0) << "code " << code << " " << w << "x" << h << " turns " << turns
                                << " flips " << flips;
          }
}

TEST(TransformText, HistoryParts) {
  struct Case {
    TransformText t;
    const char *text;
  } cases[] = {
      {{.n = 2, .scale = 0.5, .sum = true}, "Sum(2x2)"},
      {{.n = 2, .scale = 0.5}, " x 1/2"},
      {{.n = 0, .scale = 0.4}, " / 2.5"},
      {{.n = 0, .scale = 0.4, .sum = true}, "Sum(2.5 x 2.5)"},
      {{.n = 0, .scale = 2}, " x2"},
      {{.rotation = 45}, "Rot. 45°"},
      {{.n = 2, .scale = 0.5, .rotation = 90, .flips = 3}, " x 1/2, Rot. 90°, Flip(H,V)"},
      {{.colourShift = true, .red = 1}, "Farbshift: 90° R=1 B=0"},
      {{.flips = 2}, "Flip(V)"},
  };
  for (const Case &c : cases) {
    std::string text;
    EXPECT_TRUE(AppendTransformText(text, c.t));
    EXPECT_EQ(text, c.text);
  }
  std::string none;
  EXPECT_FALSE(AppendTransformText(none, TransformText{}));
  EXPECT_EQ(none, "");
}

TEST(BayerEncode, IndexNamesTheTopRows) {
  // "RG/GB" at the top of 1000 rows: row 0 at the bottom starts "GB".
  Arry even = Image(2, 1000, 100, 200, 300);
  EXPECT_EQ(BayerEncode(even, 2), 0);
  Arry odd = Image(2, 999, 100, 200, 300);
  EXPECT_EQ(BayerEncode(odd, 2), 2);
  // Code 0 (GBRG from row 0): green, blue on row 0; red, green on row 1, the top row's pair.
  EXPECT_EQ(At(even, 0, 0).Bits(), dRGB16::Make(200, 200, 200).Bits());
  EXPECT_EQ(At(even, 1, 0).Bits(), dRGB16::Make(300, 300, 300).Bits());
  EXPECT_EQ(At(even, 0, 999).Bits(), dRGB16::Make(100, 100, 100).Bits());
  EXPECT_EQ(At(even, 1, 999).Bits(), dRGB16::Make(200, 200, 200).Bits());
  // A pixel carrying a weight loses it.
  Arry weighted = Image(3, 3, 7, 8, 9, 1234);
  BayerEncode(weighted, 0);
  EXPECT_EQ(At(weighted, 1, 1).w[3], dRGB16PlainTag);
}

TEST(BadPixelMap, MeanAndMaximumAndTheShiftedRow) {
  // List rows count from the top; (3, 4) in a 10-row image is row 5 from the bottom.
  BadPixelEntry entries[] = {{3, 4, 5}};
  Arry list;
  BadPixelList view;
  BadPixelList::Build(view, entries, 1, nullptr, 10, list);
  BadPixelMapArea a;
  a.width = 8;
  a.height = 10;
  a.rows = 10;
  a.factor = 2;
  a.mean = true;
  Arry map;
  ASSERT_TRUE(MakeBadPixelMap(list, a, map));
  EXPECT_EQ(map.DimSize(0), 4u);
  EXPECT_EQ(map.DimSize(1), 5u);
  EXPECT_EQ(At(map, 1, 2).Bits(), dRGB16::Make(16383, 0, 16383).Bits());
  a.mean = false;
  ASSERT_TRUE(MakeBadPixelMap(list, a, map));
  EXPECT_EQ(At(map, 1, 2).Bits(), dRGB16::Make(65535, 0, 65535).Bits());
  // A list made for one row more keeps its place counted from the bottom: row 6, not 5.
  BadPixelList::Build(view, entries, 1, nullptr, 11, list);
  a.factor = 1;
  ASSERT_TRUE(MakeBadPixelMap(list, a, map));
  EXPECT_EQ(At(map, 3, 6).w[0], 65535);
  EXPECT_EQ(At(map, 3, 5).w[0], 0);
  // A whole row reaches every column of the map.
  BadPixelEntry row[] = {{-1, 0, 2}};
  BadPixelList::Build(view, row, 1, nullptr, 10, list);
  ASSERT_TRUE(MakeBadPixelMap(list, a, map));
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(At(map, x, 9).w[1], 65535) << x;
  Arry empty;
  EXPECT_FALSE(MakeBadPixelMap(empty, a, map));
}

TEST(FadeBorders, RampOnEverySide) {
  constexpr int n = 60;
  Arry a = Image(n, n, 21000, 2100, 210);
  FadeParams p;
  const int32_t none[4] = {0, 0, 0, 0}, area[4] = {0, 0, n, n};
  FadeZones(p, 20, false, none, n, n);
  FadeBorders(a, area, p);
  struct Probe {
    int x, y;
    uint16_t r;
  } probes[] = {
      {30, 0, 1000},   {30, 19, 20000}, {30, 20, 21000}, {30, 59, 1000},
      {30, 40, 20000}, {0, 30, 1000},   {19, 30, 20000}, {20, 30, 21000},
      {59, 30, 1000},  {40, 30, 20000}, {0, 0, 47},      {30, 30, 21000},
  };
  for (const Probe &q : probes)
    EXPECT_EQ(At(a, q.x, q.y).w[0], q.r) << q.x << "," << q.y;
  EXPECT_EQ(At(a, 30, 0).w[3], dRGB16PlainTag);

  // Width 0 leaves the image alone.
  Arry b = Image(8, 8, 500, 500, 500);
  FadeZones(p, 0, false, none, 8, 8);
  const int32_t small[4] = {0, 0, 8, 8};
  FadeBorders(b, small, p);
  EXPECT_EQ(At(b, 0, 0).w[0], 500);
}

TEST(FadeBorders, FringeZigzagsAndBrightPixelsStay) {
  constexpr int n = 60;
  Arry a = Image(n, n, 21000, 21000, 21000);
  FadeParams p;
  const int32_t none[4] = {0, 0, 0, 0}, area[4] = {0, 0, n, n};
  FadeZones(p, 20, false, none, n, n);
  p.fringe = true;
  p.fringeDepth = (20 - 1) * 25 / 100;
  ASSERT_EQ(p.fringeDepth, 4);
  // R + G + B of the image is 63000, above the default limit 50 x 768: nothing ramps, only the
  // fringe's zeroed pixels change.
  p.limit = 50 * 768;
  FadeBorders(a, area, p);
  const int pattern[8] = {1, 2, 3, 4, 3, 2, 1, 0};
  for (int x = 20; x < 40; ++x) {
    int zeroed = 0;
    while (zeroed < n && At(a, x, zeroed).w[0] == 0)
      ++zeroed;
    EXPECT_EQ(zeroed, pattern[x % 8]) << "column " << x;
    EXPECT_EQ(At(a, x, zeroed).w[0], 21000) << "column " << x;
  }
}

TEST(FadeBorders, OutsideTheSubField) {
  // Sub-field x 20..39, y 10..29 of 60 x 40, width 5: five ramp pixels next to it, zero beyond.
  Arry a = Image(60, 40, 6000, 6000, 6000);
  FadeParams p;
  const int32_t sub[4] = {20, 10, 20, 20}, area[4] = {0, 0, 60, 40};
  FadeZones(p, 5, true, sub, 60, 40);
  EXPECT_EQ(p.offset[0], 15);
  EXPECT_EQ(p.distance[0], 5);
  FadeBorders(a, area, p);
  EXPECT_EQ(At(a, 14, 20).w[0], 0);
  EXPECT_EQ(At(a, 15, 20).w[0], 1000);
  EXPECT_EQ(At(a, 19, 20).w[0], 5000);
  EXPECT_EQ(At(a, 25, 20).w[0], 6000);
  EXPECT_EQ(At(a, 25, 5).w[0], 1000 * 1 + 0); // y 5 is the first of the five rows below
}

TEST(WeightOps, EveryOperationOnTheWeightWord) {
  struct Case {
    const char *what;
    WeightOp op;
    dRGB16 in, out;
    const char *text;
  } cases[] = {
      {"set",
       {WeightSet, 7},
       dRGB16::Make(1, 2, 3, 100),
       dRGB16::Make(1, 2, 3, 7),
       "\r\nGewicht = 7"},
      {"scale",
       {WeightScale, 0, 1.5},
       dRGB16::Make(1, 2, 3, 100),
       dRGB16::Make(1, 2, 3, 150),
       "\r\nGewicht * 1.5"},
      {"scale saturates",
       {WeightScale, 0, 1000},
       dRGB16::Make(1, 2, 3, 100),
       dRGB16::Make(1, 2, 3, 65535),
       "\r\nGewicht * 1000"},
      {"upper limit",
       {WeightLimit, 50},
       dRGB16::Make(1, 2, 3, 100),
       dRGB16::Make(1, 2, 3, 50),
       "\r\nGewicht <= 50"},
      {"lower limit",
       {WeightLimit, -200},
       dRGB16::Make(1, 2, 3, 100),
       dRGB16::Make(1, 2, 3, 200),
       "\r\nGewicht >= 200"},
      {"remove", {WeightRemove}, dRGB16::Make(1, 2, 3, 100), dRGB16::Make(1, 2, 3), ""},
      {"weight 0 below",
       {WeightDeleteBelow, -101},
       dRGB16::Make(1, 2, 3, 100),
       dRGB16::Make(1, 2, 3, 0),
       "\r\nGewicht 0 für Gewicht < 101"},
      {"black below",
       {WeightDeleteBelow, 101},
       dRGB16::Make(1, 2, 3, 100),
       dRGB16::Make(0, 0, 0, 0),
       "\r\nSchwarz für Gewicht < 101"},
      {"kept above",
       {WeightDeleteBelow, 100},
       dRGB16::Make(1, 2, 3, 100),
       dRGB16::Make(1, 2, 3, 100),
       "\r\nSchwarz für Gewicht < 100"},
      {"brightness",
       {WeightBrightness, 0, 2},
       dRGB16::Make(65535, 0, 0, 300),
       dRGB16::Make(65535, 0, 0, 200),
       "\r\nGewicht * rel. Helligkeit * 2"},
      {"inverse brightness",
       {WeightBrightness, 0, -1},
       dRGB16::Make(65535, 0, 0, 300),
       dRGB16::Make(65535, 0, 0, 200),
       "\r\nGewicht * (1 - rel. Helligkeit) * 1"},
  };
  const std::vector<WeightRect> whole{{0, 0, 1, 1}};
  for (const Case &c : cases) {
    Arry a = Image(1, 1, 0, 0, 0);
    Put(a, 0, 0, c.in);
    ApplyWeightOp(a, c.op, whole, false, {});
    EXPECT_EQ(At(a, 0, 0).Bits(), c.out.Bits()) << c.what;
    EXPECT_EQ(WeightOpText(c.op), c.text) << c.what;
  }
}

TEST(WeightOps, GaussShapesAndAreas) {
  // Factor 0.5 over the whole image: the middle of each edge halves, the centre stays.
  Arry a = Image(41, 21, 0, 0, 0, 1000);
  const std::vector<WeightRect> whole{{0, 0, 41, 21}};
  ApplyWeightOp(a, {WeightGauss, 0, 0.5}, whole, false, {});
  EXPECT_EQ(At(a, 20, 10).w[3], 1000);
  EXPECT_NEAR(At(a, 0, 10).w[3], 500, 30); // the edge pixel lies half a pixel inside
  EXPECT_NEAR(At(a, 20, 0).w[3], 500, 60);
  // A negative factor gives 1 - Gauss: nothing left at the centre.
  Arry b = Image(41, 21, 0, 0, 0, 1000);
  ApplyWeightOp(b, {WeightGauss, 0, -0.5}, whole, false, {});
  EXPECT_EQ(At(b, 20, 10).w[3], 0);
  EXPECT_NEAR(At(b, 0, 10).w[3], 500, 30);
  // Factor 0 lies in the dialog's range: the centre keeps its weight, every other pixel gets 0,
  // and no NaN turns into a number.
  Arry c = Image(5, 5, 0, 0, 0, 1000);
  ApplyWeightOp(c, {WeightGauss, 0, 0}, {{0, 0, 5, 5}}, false, {});
  EXPECT_EQ(At(c, 2, 2).w[3], 1000);
  EXPECT_EQ(At(c, 0, 2).w[3], 0);
  EXPECT_EQ(At(c, 1, 1).w[3], 0);

  // Inside a rectangle only, and outside it only.
  Arry d = Image(6, 6, 0, 0, 0, 10);
  ApplyWeightOp(d, {WeightSet, 99}, {{1, 1, 2, 3}}, false, {});
  EXPECT_EQ(At(d, 1, 1).w[3], 99);
  EXPECT_EQ(At(d, 2, 3).w[3], 99);
  EXPECT_EQ(At(d, 3, 1).w[3], 10);
  EXPECT_EQ(At(d, 1, 4).w[3], 10);
  ApplyWeightOp(d, {WeightSet, 5}, {{1, 1, 2, 3}}, true, {});
  EXPECT_EQ(At(d, 1, 1).w[3], 99);
  EXPECT_EQ(At(d, 0, 0).w[3], 5);
  EXPECT_EQ(At(d, 5, 5).w[3], 5);
  // Rectangles reaching beyond the image are clipped, never written outside.
  ApplyWeightOp(d, {WeightSet, 1}, {{4, 4, 100, 100}, {-50, -50, 51, 51}}, false, {});
  EXPECT_EQ(At(d, 5, 5).w[3], 1);
  EXPECT_EQ(At(d, 0, 0).w[3], 1);
  EXPECT_EQ(At(d, 1, 1).w[3], 99);
}

TEST(MosaicToRgbForm, EachSiteKeepsItsColour) {
  Arry a = Image(2, 2, 1000, 7, 9);
  MosaicToRgbForm(a, 2); // RGGB: red at (0, 0) with code 2's red on even rows, column 0
  EXPECT_EQ(At(a, 0, 0).Bits(), dRGB16::Make(1000, 0, 0).Bits());
  EXPECT_EQ(At(a, 1, 0).Bits(), dRGB16::Make(0, 1000, 0).Bits());
  EXPECT_EQ(At(a, 1, 1).Bits(), dRGB16::Make(0, 0, 1000).Bits());
}

TEST(BinArrays, TwoByTwoFastPathMatchesTheGeneralLoop) {
  // Summing the weights takes the general loop: colours must come out the same either way.
  Arry a;
  CreateRGB16Image(a, 9, 7);
  Arr2DIter it;
  it.Init(&a);
  uint32_t seed = 1;
  do {
    seed = seed * 1103515245u + 12345u;
    dRGB16::Make(uint16_t(seed >> 8), uint16_t(seed >> 12), uint16_t(seed >> 16), 100)
        .Store(it.address);
  } while (it.Next());
  for (const double scale : {1.0, 4.0, 3.0}) {
    BinRequest r;
    r.n = 2;
    r.scale = scale;
    r.mode = 0x1001;
    CorrIter none;
    Arry fast, general;
    BinArrays(a, fast, none, r);
    r.sumWeights = true;
    BinArrays(a, general, none, r);
    ASSERT_EQ(fast.DimSize(0), 4u);
    ASSERT_EQ(fast.DimSize(1), 3u);
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 3; ++y)
        for (int c = 0; c < 3; ++c)
          EXPECT_EQ(At(fast, x, y).w[c], At(general, x, y).w[c]) << scale << " " << x << "," << y;
  }
}
