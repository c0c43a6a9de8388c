#include "base/array/arry.h"
#include "image/decode/decode_settings.h"
#include "image/decode/load_context.h"
#include "image/pixels/bayer_code.h"
#include "image/pixels/drgb16.h"
#include "image/calib/corr_iter.h"
#include "image/decode/row_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A grey mosaic held in word 0 of a dRGB16 image.
Arry Mosaic(int w, int h, const std::function<int(int, int)> &value) {
  Arry a;
  CreateRGB16Image(a, w, h);
  Arr2DIter it;
  it.Init(&a);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      SetdRGB16Word(it.Seek(x, y), 0, static_cast<uint16_t>(value(x, y)));
  return a;
}

struct Out {
  int32_t c[3];
  uint16_t tag;
};

// Decodes the whole frame into a dRGB16 image and returns the pixels.
std::vector<std::vector<Out>> Decode(RowDecoder &dec, Arry &frame, CorrIter *corr = nullptr,
                                     int variant = 0) {
  const int w = static_cast<int>(frame.DimSize(0)), h = static_cast<int>(frame.DimSize(1));
  Arry target;
  CreateRGB16Image(target, w, h);
  Arr2DIter in, out;
  in.Init(&frame);
  out.Init(&target);
  dec.Start(in, corr);
  int rows = 0;
  do {
    if (variant == 0)
      dec.DecodeRow16(out);
    else if (variant == 1)
      dec.DecodeRowRGB16(out);
    else
      dec.DecodeRowSigned16(out);
    ++rows;
  } while (dec.NextRow(in, corr));
  EXPECT_EQ(rows, h);
  std::vector<std::vector<Out>> px(h, std::vector<Out>(w));
  Arr2DIter rd;
  rd.Init(&target);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const dRGB16 p = dRGB16::Load(rd.Seek(x, y));
      px[y][x] = {{p.w[0], p.w[1], p.w[2]}, p.w[3]};
    }
  return px;
}

RowDecoder &Fresh(RowDecoder &d, int code, int8_t interpolation) {
  d.ResetLevels();
  d.mode = RdInput16;
  d.SetPhase(code);
  d.interpolation = interpolation;
  return d;
}

int Grad(int x, int y) { return 100 + 10 * x + 1000 * y; }

TEST(RowDecoder, SiteColoursFollowPhase) {
  RowDecoder d;
  Fresh(d, 0, 1);
  d.rowFlag = 0;
  EXPECT_EQ(d.SiteChannel(0), 1);
  EXPECT_EQ(d.SiteChannel(1), 2);
  d.rowFlag = 1;
  EXPECT_EQ(d.SiteChannel(0), 0);
  EXPECT_EQ(d.SiteChannel(1), 1);
}

TEST(RowDecoder, ConstantColourDecodesExactlyEverywhere) {
  const int level[3] = {3000, 20000, 9000};
  for (int code = 0; code < 4; ++code)
    for (int8_t interp : {int8_t{1}, int8_t{-1}}) {
      RowDecoder d;
      Fresh(d, code, interp);
      Arry m = Mosaic(7, 6, [&](int x, int y) { return level[BayerSiteColour(code, x, y)]; });
      const auto px = Decode(d, m);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
          for (int c = 0; c < 3; ++c)
            ASSERT_EQ(px[y][x].c[c], level[c])
                << code << " " << int(interp) << " " << x << "," << y;
    }
}

TEST(RowDecoder, BilinearReproducesGradientInside) {
  for (int code = 0; code < 4; ++code) {
    RowDecoder d;
    Fresh(d, code, 1);
    Arry m = Mosaic(8, 6, Grad);
    const auto px = Decode(d, m);
    for (int y = 1; y < 5; ++y)
      for (int x = 1; x < 7; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(px[y][x].c[c], Grad(x, y)) << code << " " << x << "," << y;
  }
}

TEST(RowDecoder, InterpolationRulesAsTable) {
  // Phase 0,0: row 0 G B G B, row 1 R G R G. Values v(x, y) = 100 + 10x + 1000y + (x*x)
  // so that halving truncates somewhere.
  auto v = [](int x, int y) { return 100 + 10 * x + 1000 * y + x * x; };
  struct Case {
    int8_t interp;
    int x, y;
    int32_t r, g, b;
  };
  auto half = [](int a, int b) { return (a + b) >> 1; };
  const Case cases[] = {
      // bilinear, green on a row with flag 0 (row 2): blue from left/right, red from up/down
      {1, 2, 2, half(v(2, 1), v(2, 3)), v(2, 2), half(v(1, 2), v(3, 2))},
      // bilinear, green on a row with flag 1 (row 1): red from left/right
      {1, 3, 1, half(v(2, 1), v(4, 1)), v(3, 1), half(v(3, 0), v(3, 2))},
      // bilinear, red site (2, 1): blue from the four diagonals
      {1, 2, 1, v(2, 1), (half(v(1, 1), v(3, 1)) + half(v(2, 0), v(2, 2))) >> 1,
       (v(1, 0) + v(3, 0) + v(1, 2) + v(3, 2)) >> 2},
      // bilinear, blue site (3, 2)
      {1, 3, 2, (v(2, 1) + v(4, 1) + v(2, 3) + v(4, 3)) >> 2,
       (half(v(2, 2), v(4, 2)) + half(v(3, 1), v(3, 3))) >> 1, v(3, 2)},
      // simple: green on flag 1 takes red from the right and blue from below (next row)
      {-1, 3, 1, v(4, 1), v(3, 1), v(3, 2)},
      // simple: green on flag 0 takes blue from the right and red from below
      {-1, 2, 2, v(2, 3), v(2, 2), v(3, 2)},
      // simple: red site: green = (right + below) / 2, blue from below right
      {-1, 2, 1, v(2, 1), half(v(3, 1), v(2, 2)), v(3, 2)},
      // none: only the own channel
      {0, 2, 1, v(2, 1), 0, 0},
      {0, 3, 2, 0, 0, v(3, 2)},
      {0, 2, 2, 0, v(2, 2), 0},
  };
  for (const Case &k : cases) {
    RowDecoder d;
    Fresh(d, 0, k.interp);
    Arry m = Mosaic(6, 5, v);
    const auto px = Decode(d, m);
    const Out &o = px[k.y][k.x];
    EXPECT_EQ(o.c[0], k.r) << int(k.interp) << " " << k.x << "," << k.y;
    EXPECT_EQ(o.c[1], k.g) << int(k.interp) << " " << k.x << "," << k.y;
    EXPECT_EQ(o.c[2], k.b) << int(k.interp) << " " << k.x << "," << k.y;
  }
}

TEST(RowDecoder, LevelAboveOneClampsSixteenBitOutputOnly) {
  RowDecoder d;
  Fresh(d, 0, 0);
  d.level = 512;
  Arry m = Mosaic(4, 3, [](int, int) { return 40000; });
  auto px = Decode(d, m);
  EXPECT_EQ(px[1][1].c[1], 65535);

  // The HiRes row keeps 80000.
  Fresh(d, 0, 0);
  d.level = 512;
  std::vector<HiResPixel> hi(12);
  Arr2DIter in, out;
  in.Init(&m);
  out.InitRaw(reinterpret_cast<char *>(hi.data()), 4, 3, 16, 64);
  d.Start(in, nullptr);
  d.DecodeRowHiRes(out);
  EXPECT_EQ(hi[0].g, 80000);
  EXPECT_EQ(hi[1].b, 80000);
}

TEST(RowDecoder, ColourFactorsScaleChannelsZeroAndOne) {
  RowDecoder d;
  Fresh(d, 2, 1);
  EXPECT_TRUE(d.SetColorFactors(1.5, 0.5));
  EXPECT_EQ(d.factor0, 98304);
  Arry m = Mosaic(6, 6, [](int x, int y) { return BayerSiteColour(2, x, y) == 1 ? 2000 : 1000; });
  auto px = Decode(d, m);
  EXPECT_EQ(px[2][2].c[0], 1500);
  EXPECT_EQ(px[2][2].c[1], 1000);
  EXPECT_EQ(px[2][2].c[2], 1000);
  // Factors that overflow 16 bits saturate instead of wrapping.
  d.SetColorFactors(4.0, 1.0);
  Arry bright = Mosaic(6, 6, [](int, int) { return 30000; });
  px = Decode(d, bright);
  EXPECT_EQ(px[2][2].c[0], 65535);
  EXPECT_FALSE(d.SetColorFactors(1.0, 1.0));
  EXPECT_EQ(d.factor0, 0);
}

TEST(RowDecoder, DarkCorrectionWithAndWithoutSigns) {
  Arry m = Mosaic(4, 3, [](int x, int) { return 1000 + x; });
  Arry dark = Mosaic(4, 3, [](int x, int) { return x == 2 ? 65535 : 1002; });
  CorrIter corr;
  corr.SetDark(&dark, nullptr);
  corr.darkOn = 1;
  corr.keepSign = 1;
  corr.UpdateMode();
  RowDecoder d;
  Fresh(d, 0, 0);
  auto px = Decode(d, m, &corr, 2);
  // (0, 0) green: 1000 - 1002 = -2 kept with the sign bit; (2, 0) dark "no data" -> 0.
  EXPECT_EQ(px[0][0].c[1], 65534);
  EXPECT_EQ(px[0][0].tag, dRGB16PlainTag | dRGB16SignBit(1));
  EXPECT_EQ(px[0][2].c[1], 0);
  EXPECT_EQ(px[0][3].c[2], 1);
  // The RGB variant turns the negative value into 0.
  Fresh(d, 0, 0);
  px = Decode(d, m, &corr, 1);
  EXPECT_EQ(px[0][0].c[1], 0);
  EXPECT_EQ(px[0][0].tag, dRGB16PlainTag);
  // Without signs a larger dark gives 0.
  corr.keepSign = 0;
  Fresh(d, 0, 0);
  px = Decode(d, m, &corr, 2);
  EXPECT_EQ(px[0][0].c[1], 0);
  EXPECT_EQ(px[0][3].c[2], 1);
}

TEST(RowDecoder, WindowStartsInsideTheFrame) {
  Arry m = Mosaic(10, 8, Grad);
  RowDecoder d;
  Fresh(d, 1, 1);
  Arr2DIter in;
  in.Init(&m);
  d.StartAt(in, nullptr, 3, 4, 3);
  std::vector<double> row(3);
  Arr2DIter out;
  out.InitRaw(reinterpret_cast<char *>(row.data()), 3, 1, 8, 24);
  d.DecodeRow16(out);
  for (int k = 0; k < 3; ++k) {
    const dRGB16 p = dRGB16::Load(&row[k]);
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(p.w[c], Grad(4 + k, 3)) << k;
  }
  EXPECT_TRUE(d.NextRow(in, nullptr));
  EXPECT_EQ(d.row, 4u);
}

TEST(RowDecoder, ModeWordRoundTrip) {
  RowDecoder d;
  d.ResetLevels();
  d.mode = RdInputByte2 | RdOption20;
  d.SetPhase(3);
  d.interpolation = -1;
  const int32_t w = d.ModeWord();
  EXPECT_EQ(w, 0x22 | 0x100 | 0x200 | (0xFF << 16));
  RowDecoder e;
  e.SetModeWord(w);
  EXPECT_EQ(e.mode, d.mode);
  EXPECT_EQ(e.phaseX, 1);
  EXPECT_EQ(e.phaseY, 1);
  EXPECT_EQ(e.interpolation, -1);
}

TEST(RowDecoder, CoverageStatistics) {
  RowDecoder d;
  d.ResetLevels();
  d.SetPhase(0);
  d.interpolation = 0;
  d.SetColorFactors(2.0, 0.5);
  for (auto [dx, dy] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}})
    d.AddCoverage(dx, dy);
  int percent = -5;
  EXPECT_EQ(d.CoverageEvenness(&percent), 1);
  EXPECT_EQ(percent, 100);
  double v[4][3] = {};
  EXPECT_EQ(d.ColorVectors(v, 1.0), 1);
  for (int cell = 0; cell < 4; ++cell) {
    EXPECT_DOUBLE_EQ(v[cell][0], 8.0);
    EXPECT_DOUBLE_EQ(v[cell][1], 1.0);
    EXPECT_DOUBLE_EQ(v[cell][2], 4.0);
  }

  RowDecoder e;
  e.ResetLevels();
  e.interpolation = 0;
  e.SetPhase(0);
  e.AddCoverage(0, 0);
  e.AddCoverage(0.5, 0);
  EXPECT_DOUBLE_EQ(e.coverX, 0.5);
  EXPECT_EQ(e.CoverageEvenness(&percent), 1);
  EXPECT_EQ(percent, 0);
  EXPECT_TRUE(e.CellColorVectors(v, 1.0));
  // Vectors fall back to photosite densities when too few frames.
  RowDecoder f;
  f.ResetLevels();
  f.interpolation = 0;
  f.AddCoverage(0, 0);
  EXPECT_EQ(f.ColorVectors(v, 1.0), -1);
  EXPECT_DOUBLE_EQ(v[0][0], 4.0);
  EXPECT_DOUBLE_EQ(v[0][1], 2.0);
  EXPECT_EQ(f.CoverageEvenness(&percent), 0);
}

TEST(HiResBayerIter, WalksOneSubLattice) {
  std::vector<HiResPixel> px(5 * 4);
  HiResBuffer buf{px.data(), 5, 4, 2};
  HiResBayerIter it(buf, 0);
  // Cell 0 (red) of phase 0,0 sits at odd rows, even columns.
  EXPECT_EQ(it.xParity, 0);
  EXPECT_EQ(it.yParity, 1);
  EXPECT_EQ(it.cursor[0].count, 3u);
  EXPECT_EQ(it.cursor[1].count, 2u);
  it.Next();
  EXPECT_EQ(it.SitePosition(0), 2);
  EXPECT_EQ(it.SitePosition(1), 1);
  EXPECT_EQ(it.address, reinterpret_cast<char *>(&px[1 * 5 + 2]));
  it.SelectCell(2);
  EXPECT_EQ(it.channel, 2);
  EXPECT_EQ(it.cursor[0].count, 2u);
}

} // namespace

TEST(RowDecoder, ColourBalanceOnlyWithItsOption) {
  DecodeSettings s; // balance 0.8 / 0.7 by default, option 0x40 clear
  RowDecoder d;
  d.ResetLevels();
  EXPECT_FALSE(d.SetColorScale(&s));
  EXPECT_EQ(d.factor0, 0);
  s.options |= DsOptModeFlag40;
  EXPECT_TRUE(d.SetColorScale(&s));
  EXPECT_EQ(d.factor0, 52428); // trunc(0.8 x 65536)
  EXPECT_EQ(d.factor1, 45875);
  s.debayerBalance[0] = s.debayerBalance[1] = 1.0; // neutral
  EXPECT_FALSE(d.SetColorScale(&s));
  EXPECT_EQ(d.factor0, 0);
  EXPECT_FALSE(d.SetColorScale(nullptr));
}

TEST(RowDecoder, CorrectionRunOnALoadedImageInPlace) {
  // A constant-colour mosaic minus a constant dark, decoded in place through the load context.
  const int w = 10, h = 8, code = 2;
  const int level[3] = {5000, 9000, 3000};
  auto site = [&](int x, int y) { return level[BayerSiteColour(code, x, y)]; };
  Arry frame = Mosaic(w, h, site);
  Arry dark = Mosaic(w, h, [](int x, int) { return x == 3 ? 9500 : 100; });
  CorrIter corr;
  ASSERT_TRUE(corr.SetDark(&dark, nullptr));
  corr.SetMode(CorrDark);
  corr.keepSign = 1;
  ImageFileIter it(&frame);
  RowDecoder d;
  Fresh(d, code, 1);
  d.mode = 0; // set from the iterator
  ASSERT_TRUE(it.RunCorrection(&d, &corr));
  EXPECT_EQ(d.mode & RdInputMask, RdInput16);
  Arr2DIter rd;
  rd.Init(&frame);
  for (int y = 1; y < h - 1; ++y)
    for (int x = 5; x < w - 1; ++x) { // away from the odd dark column
      const dRGB16 p = dRGB16::Load(rd.Seek(x, y));
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(p.w[c], level[c] - 100) << x << "," << y;
      ASSERT_EQ(p.w[3], dRGB16PlainTag);
    }
  // The dark above the value keeps its sign: 5000 or 9000 or 3000 - 9500 < 0.
  const dRGB16 q = dRGB16::Load(rd.Seek(3, 4));
  const int own = BayerSiteColour(code, 3, 4);
  EXPECT_EQ(static_cast<int16_t>(q.w[own]), level[own] - 9500);
  EXPECT_NE(q.w[3] & dRGB16SignBit(own), 0);
  // Without pixels there is nothing to run.
  ImageFileIter empty(nullptr, nullptr);
  EXPECT_FALSE(empty.RunCorrection(&d, &corr));
}
