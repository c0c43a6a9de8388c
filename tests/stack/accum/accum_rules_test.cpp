// The numeric rules of the accumulation core, one table or fixture per behaviour.

#include "accum_test_support.h"

#include "image/decode/load_context.h"
#include "image/surface/tile_iter.h"
#include "stack/accum/frame_sampler.h"
#include "stack/accum/rejection_controller.h"
#include "stack/accum/work_image.h"
#include "image/calib/corr_iter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace accum_test;

TEST(FrameSampler, ModeThresholds) {
  struct Case {
    double s;
    bool bayer;
    int mode;
  } cases[] = {{1.003, false, 0},  {1.0031, false, -1}, {0.995, false, 0},
               {0.9949, false, 1}, {0.5, false, 2},     {1.03, true, 0},
               {1.031, true, -1},  {0.95, true, 0},     {0.9499, true, 1}};
  for (const Case &c : cases)
    EXPECT_EQ(FrameSampler::ModeForScale(c.s, c.bayer), c.mode) << c.s;
  FrameSampler fs;
  fs.SetModeByScale(0.9949, false);
  EXPECT_EQ(fs.areaWeight, 258);
  fs.SetModeByScale(0.5, false);
  EXPECT_EQ(fs.areaWeight, 1024);
}

TEST(FrameSampler, EdgesAndShrinkFootprint) {
  Arry f = Flat(10, 10, 100);
  // Shift so that the left edge is covered by 128/256 or 127/256 of pixel 0.
  for (int frac : {128, 127}) {
    ImageAlignment a;
    a.dx = static_cast<float>(-256 * 5 + 0); // frame centre on working 0
    FrameSampler fs;
    fs.Setup(a, 1.0, false);
    fs.frame.Init(&f);
    fs.SetFramePosition(-5.0 - 1.0 + frac / 256.0, 0);
    fs.SetWorkingCentre(0, 5, true);
    EXPECT_EQ(fs.ColumnPosition(0), frac == 128 ? 4 : 0) << frac;
  }
  // Scale 0.5 aligned to the frame grid: two whole pixels per axis.
  ImageAlignment a;
  FrameSampler fs;
  fs.Setup(a, 0.5, false);
  fs.frame.Init(&f);
  fs.SetFramePosition(0, 0);
  fs.SetWorkingCentre(2.5, 2.5, true);
  ASSERT_EQ(fs.Position(1, 1), 7);
  EXPECT_EQ(fs.pos.x.firstWeight, 256);
  EXPECT_EQ(fs.pos.x.fullCount, 1);
  EXPECT_EQ(fs.pos.x.fraction, 0);
  int32_t out[3];
  fs.Sample(out);
  EXPECT_EQ(out[0], 100);
  // A tiny angle is no rotation; one whose cosine snaps to 1 but whose sine does not still is.
  struct Turn {
    float angle;
    double scale;
    int32_t kind;
  } turns[] = {{1e-8f, 1.0, FrameSampler::KindTranslation},
               {1e-8f, 0.5, FrameSampler::KindScale},
               {3.054e-4f, 1.0, FrameSampler::KindRotation},
               {-1.763e-4f, 0.5, FrameSampler::KindRotation}};
  for (const Turn &t : turns) {
    a.angle = t.angle;
    fs.Setup(a, t.scale, false);
    EXPECT_EQ(fs.kind, t.kind) << t.angle;
    if (t.kind == FrameSampler::KindRotation) {
      EXPECT_DOUBLE_EQ(fs.m[3], std::sin(double(t.angle)) / t.scale) << t.angle;
    }
  }
}

TEST(FrameSampler, InteriorPointsPositionAsTheEdgeRules) {
  // Points on and around the frame's edges and pixel borders: where the short form answers, it
  // answers as PositionOfPoint; it answers for inner points of plain sampling only.
  Arry f = Flat(10, 8, 100);
  ImageAlignment a;
  a.angle = 0.01f;
  const double borders[] = {-1.0,       -0.5, -1e-12, 0.0,        1e-12, 0.37, 7.0 - 1e-9, 7.0,
                            8.0 - 1e-9, 8.0,  8.5,    9.0 - 1e-9, 9.0,   9.2,  10.0,       10.5};
  for (double scale : {1.0, 1.5, 0.5}) {
    FrameSampler fs;
    fs.Setup(a, scale, false);
    fs.frame.Init(&f);
    fs.SetFramePosition(0, 0);
    fs.SetWorkingCentre(5, 4, true);
    int interior = 0;
    for (double h : borders)
      for (double g : borders) {
        SamplePos p, q;
        if (!fs.InteriorPoint(h, g, p))
          continue;
        ++interior;
        ASSERT_EQ(fs.PositionOfPoint(h, g, q), 7) << h << "," << g;
        EXPECT_EQ(p.x.first, q.x.first);
        EXPECT_EQ(p.x.fraction, q.x.fraction);
        EXPECT_EQ(p.x.size, q.x.size);
        EXPECT_EQ(p.y.first, q.y.first);
        EXPECT_EQ(p.y.fraction, q.y.fraction);
        EXPECT_EQ(p.y.size, q.y.size);
        EXPECT_TRUE(h >= 0 && h < 9 && g >= 0 && g < 7) << h << "," << g;
      }
    EXPECT_EQ(interior, scale == 1.0 ? 9 * 4 : 0) << scale;
  }
}

TEST(FrameSampler, ShrinkFootprintEndingOnTheRightEdge) {
  // Scale 0.5: footprints of two frame pixels. Working column 1 covers frame columns 8 and 9 and
  // ends exactly on the edge of the 10-pixel frame: cut there, so not interior (3, not 7).
  Arry f = MakeImage(10, 10, [](int32_t x, int32_t) { return dRGB16::Grey(uint16_t(100 * x)); });
  ImageAlignment a;
  FrameSampler fs;
  fs.Setup(a, 0.5, false);
  fs.frame.Init(&f);
  fs.SetFramePosition(1, 0);
  fs.SetWorkingCentre(0, 0, true);
  EXPECT_EQ(fs.Position(0, 0), 7);
  ASSERT_EQ(fs.Position(1, 0), 3);
  EXPECT_EQ(fs.pos.x.first, 8);
  EXPECT_EQ(fs.pos.x.fraction, 0);
  int32_t out[3];
  fs.Sample(out);
  EXPECT_EQ(out[0], 850); // still the mean of the covered pixels when edges are included
}

TEST(FrameSampler, SignedShrinkKeepsCornerFractions) {
  // Footprint 1.5 starting 0.3 into a pixel: corner weights 180 and 204, whose products are no
  // multiples of 256. Unsigned corners take (wx wy) >> 8 and lose their fractions (1000 reads
  // 996); signed frames take the halved products times the value >> 7, so -1000 stays -1000.
  const dRGB16 minus1000 = dRGB16::Make(64536, 64536, 64536, 0x70);
  for (bool isSigned : {false, true}) {
    Arry f = MakeImage(10, 10,
                       [&](int32_t, int32_t) { return isSigned ? minus1000 : dRGB16::Grey(1000); });
    ImageAlignment a;
    FrameSampler fs;
    fs.Setup(a, 1 / 1.5, false);
    fs.isSigned = isSigned;
    fs.frame.Init(&f);
    fs.SetFramePosition(0.3, 0.3);
    fs.SetWorkingCentre(2, 2, true);
    ASSERT_EQ(fs.Position(2, 2), 7);
    ASSERT_EQ(fs.pos.x.firstWeight, 180);
    ASSERT_EQ(fs.pos.x.fraction, 204);
    ASSERT_EQ(fs.areaWeight, 576);
    int32_t out[3];
    fs.Sample(out);
    EXPECT_EQ(out[0], isSigned ? -1000 : 996);
    EXPECT_EQ(out[2], isSigned ? -1000 : 996);
  }
}

TEST(AddFrameCorrected, GainLimitAndRefusals) {
  // K = 4: limit 1000, gain 0.5, value 1800 is kept and contributes 900.
  WorkImage wi;
  wi.AllocatePlain(4, 4);
  wi.Clear(false);
  Arry f = Flat(4, 4, 1800);
  ImageFileIter it(&f);
  ImageAlignment a;
  a.preamp = 0.5f;
  CorrIter none;
  RejectionController rc;
  ASSERT_TRUE(AddFrameCorrected(wi, it, a, none, 1000, rc));
  EXPECT_EQ(wi.At(1, 1).r, 900);
  EXPECT_EQ(wi.At(1, 1).w, 1);
  EXPECT_EQ(wi.frames, 1u);
  // A gain of 0 is refused with a message, nothing added.
  a.preamp = 0;
  ImageFileIter it0(&f);
  EXPECT_FALSE(AddFrameCorrected(wi, it0, a, none, 1000, rc));
  EXPECT_STREQ(it0.error.text, "Der Verstärkungsfaktor des Bildes ist 0!");
  EXPECT_EQ(wi.frames, 1u);
  // A frame outside the working area is handled and not counted.
  a.preamp = 1;
  a.dx = 256 * 100;
  ImageFileIter it1(&f);
  EXPECT_TRUE(AddFrameCorrected(wi, it1, a, none, 0, rc));
  EXPECT_EQ(wi.frames, 1u);
}

TEST(WorkImage, GeometryExportAndSaturation) {
  WorkImage wi;
  wi.Allocate(101, 51, 2.0);
  EXPECT_EQ(wi.Width(), 202);
  EXPECT_EQ(wi.Height(), 102);
  EXPECT_EQ(wi.centreX, 100);
  EXPECT_EQ(wi.centreY, 50);
  wi.Allocate(8, 4, 1.0);
  EXPECT_TRUE(wi.unscaled);
  wi.Clear(false);
  wi.At(0, 0).r = static_cast<int32_t>(3000000000u);
  wi.ScaleValues(2.0);
  EXPECT_EQ(static_cast<uint32_t>(wi.At(0, 0).r), 4294967295u);
  Arry out;
  wi.ToRGB16(&out);
  EXPECT_EQ(Word(out, 0, 0, 0), 65535);

  // Alpha mode: sums that would wrap 32 bits saturate instead.
  WorkImage al;
  al.AllocatePlain(2, 2);
  al.Clear(false);
  al.weightShift = 8;
  Arry f = MakeImage(2, 2, [](int32_t, int32_t) { return dRGB16::Make(65535, 0, 0, 65535); });
  ImageAlignment a;
  for (int k = 0; k < 3; ++k) {
    ImageFileIter it(&f);
    ASSERT_TRUE(al.AddFrame(it, a));
  }
  EXPECT_EQ(static_cast<uint32_t>(al.At(0, 0).r), 4294967295u);
  EXPECT_EQ(static_cast<uint32_t>(al.At(0, 0).w), 3u * 65535u * 256u);
}

TEST(RejectionController, DeviationLimitIsStrict) {
  WorkImage wi;
  wi.AllocatePlain(1, 1);
  wi.Clear(false);
  wi.AllocateClipBuffer(1, 1); // three channels that differ
  RejectionController rc;
  rc.Attach(1, &wi, true);
  rc.SetDeviationLimits(0.1f, -0.1f);
  HiResChannelSum &acc = wi.clip[0];
  for (int c = 0; c < 3; ++c) {
    acc.sum[c] = 1000;
    acc.weight[c] = 256;
  }
  rc.FinishPass();
  rc.StartNextPass();
  EXPECT_EQ(wi.At(0, 0).r, 1100);
  const int32_t in[3] = {1099, 1100, 1099};
  EXPECT_EQ(rc.RecordRule<RulesUpper>(wi.At(0, 0), wi.clip[0], in, 0), 1);
  EXPECT_EQ(wi.clip[0].weight[0], 256u);
  EXPECT_EQ(wi.clip[0].weight[1], 0u);

  NewStr t;
  rc.Describe(&t);
  EXPECT_STREQ(t.text, "Mittel-Abweichung [-10% ... +10%]\r\n");
  rc.factor = 1.25f;
  rc.ratio = 0.6f;
  NewStr t2;
  rc.Describe(&t2);
  EXPECT_STREQ(t2.text, "Mittel-Abweichung [-25% ... +25%]\r\n");
}

TEST(RejectionController, PassAfterASkipStartsFromTheLastMeanNotTheLastLimit) {
  // A skipped pass is not finished: the references still hold limits when the next pass starts.
  // Its limits must be those an unskipped start from the same means gives, for every mean.
  for (const float first : {1.1f, 1.25f, 1.02f}) {
    SCOPED_TRACE(first);
    int wrong = 0;
    for (int32_t mean = 0; mean <= 70000; mean += 31) {
      WorkImage wi;
      wi.AllocatePlain(1, 1);
      wi.Clear(false);
      wi.AllocateClipBuffer(1, 1);
      RejectionController rc;
      rc.Attach(1, &wi, false);
      rc.SetDeviationLimits(first - 1, -1);
      for (int c = 0; c < 3; ++c) {
        wi.clip[0].sum[c] = mean;
        wi.clip[0].weight[c] = 256;
      }
      rc.FinishPass();
      rc.StartNextPass();
      rc.SetDeviationLimits(0.2f, -1);
      rc.StartNextPass(); // after the skip
      if (wi.At(0, 0).r != static_cast<int32_t>(static_cast<float>(mean) * 1.2f) && ++wrong <= 3)
        ADD_FAILURE() << "mean " << mean << ": limit " << wi.At(0, 0).r;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(RejectionController, SigmaOfBrightEqualValuesIsZero) {
  // A float sum of squares of 20 values near 60000 minus the squared mean is far from 0; the
  // running spread stays exact.
  WorkImage wi;
  wi.AllocatePlain(1, 1);
  wi.Clear(false);
  wi.AllocateClipBuffer(1, 1);
  RejectionController rc;
  rc.Attach(2, &wi, false);
  rc.SetSigmaFactor(2.5f);
  const int32_t v[3] = {60001, 60001, 60001};
  for (int k = 0; k < 20; ++k)
    rc.RecordRule<RulesSigmaStats>(wi.At(0, 0), wi.clip[0], v, 0);
  rc.FinishPass();
  EXPECT_EQ(std::bit_cast<float>(wi.At(0, 0).r), 0.0f);
  rc.StartNextPass();
  EXPECT_EQ(wi.At(0, 0).r, 60001); // limit = mean: equal values are rejected
}

// The rules over a run, AVX2 against scalar, on pixels the stacking walk rarely meets together:
// channels holding different numbers of frames, fractional weights, empty channels, more frames
// than the statistics table holds, negative samples, rejections and samples over the limit.
TEST(RejectionController, RunRulesGiveTheScalarBits) {
  if (!FrameSampler::VectorKernels())
    GTEST_SKIP() << "the processor has no AVX2";
  constexpr int32_t kN = 300;
  std::mt19937 rng(11);
  std::vector<HiResPixel> ref(kN);
  std::vector<HiResChannelSum> acc(kN);
  std::vector<int32_t> s(size_t{kN} * 4);
  std::vector<uint8_t> inside(kN);
  for (int32_t k = 0; k < kN; ++k) {
    for (int c = 0; c < 3; ++c) {
      const uint32_t kind = rng() % 8;
      const uint32_t frames = kind == 0 ? 0 : kind == 1 ? 1023 + rng() % 3 : 1 + rng() % 40;
      acc[k].weight[c] = frames * 256 + (kind == 2 ? 1 + rng() % 255 : 0);
      acc[k].sum[c] = static_cast<int32_t>(frames * (rng() % 60000)) - 5000;
      ref[k][c] = static_cast<int32_t>(rng() % 70000);
      s[4 * k + c] = static_cast<int32_t>(rng() % 70000) - 3000;
    }
    ref[k].w = static_cast<int32_t>(rng());
    s[4 * k + 3] = static_cast<int32_t>(rng());
    inside[k] = rng() % 7 != 0;
  }
  for (const RejectionRules rules : {RulesUpper, RulesSigmaStats})
    for (const int32_t limit : {0, 60000}) {
      SCOPED_TRACE(testing::Message() << "rules " << rules << ", limit " << limit);
      std::vector<HiResPixel> r[2] = {ref, ref};
      std::vector<HiResChannelSum> a[2] = {acc, acc};
      int64_t rejected[2];
      for (int v = 0; v < 2; ++v) {
        RejectionController rc;
        rejected[v] = rules == RulesUpper
                          ? rc.RecordRun<RulesUpper>(r[v].data(), a[v].data(), 0, s.data(), 4,
                                                     inside.data(), kN, limit, v == 1)
                          : rc.RecordRun<RulesSigmaStats>(r[v].data(), a[v].data(), 0, s.data(), 4,
                                                          inside.data(), kN, limit, v == 1);
      }
      EXPECT_EQ(rejected[0], rejected[1]);
      if (rules == RulesUpper) {
        EXPECT_GT(rejected[0], 0);
      }
      EXPECT_EQ(std::memcmp(r[0].data(), r[1].data(), kN * sizeof(HiResPixel)), 0);
      EXPECT_EQ(std::memcmp(a[0].data(), a[1].data(), kN * sizeof(HiResChannelSum)), 0);
      // Something was added.
      EXPECT_NE(std::memcmp(a[0].data(), acc.data(), kN * sizeof(HiResChannelSum)), 0);
    }
}

TEST(WorkImage, HotPixelExcessBySaturation) {
  // Tolerant-mean reference over a 5 x 5 window of 10s: the reference is 10 whatever the centre.
  struct Case {
    uint16_t value;
    uint16_t excess;
  } cases[] = {{650, 650}, {500, 490}, {105, 0}};
  for (const Case &c : cases) {
    WorkImage wi;
    wi.lastChannel = 0;
    Arry img = Flat(5, 5, 10);
    dRGB16::Grey(c.value).Store(PixelPtr(img, 2, 2));
    ASSERT_EQ(wi.AddArrayForMaster(&img), nullptr);
    Arry target;
    EXPECT_EQ(wi.FindHotPixels(&target, 100, 4 | 8, 2, 600, -1), c.excess ? 1u : 0u);
    EXPECT_EQ(Word(target, 2, 2, 0), c.excess) << c.value;
    EXPECT_EQ(Word(target, 2, 2, 2), c.excess);
  }
}

TEST(WorkImage, TolerantMeanEndsForSmallMeans) {
  WorkImage wi;
  wi.lastChannel = 0;
  // Values 0 and 6: window mean 3 < 8, no value within threshold/4 = 0 of it.
  Arry img = MakeImage(4, 4, [](int32_t x, int32_t) { return dRGB16::Grey(x % 2 ? 6 : 0); });
  ASSERT_EQ(wi.AddArrayForMaster(&img), nullptr);
  Arry target;
  EXPECT_EQ(wi.FindHotPixels(&target, 1, 4 | 8, 1, 65535, -1), 8u);
}

TEST(WorkImage, MedianReferenceWhenEveryValueIsDropped) {
  // Threshold 3: K = 0, so values above the window mean and values at or below it are all
  // dropped. The reference is then the largest value at or below the mean (10), not the mean
  // (20): the hot centre of 100 adds 90.
  WorkImage wi;
  wi.lastChannel = 0;
  Arry img = Flat(3, 3, 10);
  dRGB16::Grey(100).Store(PixelPtr(img, 1, 1));
  ASSERT_EQ(wi.AddArrayForMaster(&img), nullptr);
  Arry target;
  EXPECT_EQ(wi.FindHotPixels(&target, 3, 4, 1, 65535, -1), 1u);
  EXPECT_EQ(Word(target, 1, 1, 0), 90);
}

TEST(TileIter, AdjustedGrid) {
  TileAxis a;
  a.Adjust(200, 1000);
  EXPECT_EQ(a.step, 116);
  EXPECT_EQ(a.size, 191);
  EXPECT_EQ(a.overlap, 23);
  EXPECT_EQ(a.count, 8);
  a.Seek(7);
  EXPECT_EQ(a.start, 809);
  EXPECT_EQ(a.start + a.size, 1000);
  a.Adjust(1200, 1000);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.size, 1000);
  EXPECT_EQ(a.overlap, 0);

  WorkImage wi;
  wi.AllocatePlain(1000, 20);
  wi.Clear(false);
  EXPECT_STREQ(wi.FitPolynomialTiles(1, 145, 200, nullptr),
               "Die innere Kachelgröße muss die Polynomordnung übertreffen!");
}

TEST(WorkImage, PolynomialFitsReproduceASmoothSurface) {
  auto surface = [](int32_t x, int32_t y) { return 20000 + 30 * x - 20 * y + 0.5 * x * y; };
  for (uint32_t tile : {0u, 24u}) {
    WorkImage wi;
    wi.AllocatePlain(60, 40);
    wi.Clear(false);
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 60; ++x) {
        wi.At(x, y).r = static_cast<int32_t>(surface(x, y));
        wi.At(x, y).w = 1;
      }
    ASSERT_EQ(wi.FitPolynomialTiles(1, 2, tile, nullptr), nullptr);
    for (int32_t y = 0; y < 40; y += 7)
      for (int32_t x = 0; x < 60; x += 9)
        EXPECT_NEAR(wi.At(x, y).r, surface(x, y), 2.0) << tile << " " << x << "," << y;
  }
}

TEST(WorkImage, MasterCutOutsAndStore) {
  // One channel, limit mode -1 (phases 0, 0): (0,0) against limit[1], (1,0) limit[2], (0,1)
  // limit[0].
  WorkImage wi;
  wi.lastChannel = 0;
  wi.limitMode = -1;
  wi.limit[0] = 100;
  wi.limit[1] = 200;
  wi.limit[2] = 300;
  Arry img = Flat(2, 2, 250);
  ASSERT_EQ(wi.AddArrayForMaster(&img), nullptr);
  EXPECT_EQ(wi.At(0, 0).w, 0); // 250 > 200: rejected
  EXPECT_EQ(wi.At(0, 0).g, 250);
  EXPECT_EQ(wi.At(1, 0).w, 1); // 250 <= 300
  EXPECT_EQ(wi.At(0, 1).w, 0); // 250 > 100
  EXPECT_EQ(wi.At(1, 1).w, 0); // green again
  EXPECT_EQ(wi.RestoreRejected(0), 3u);
  EXPECT_EQ(wi.At(0, 0).r, 250);

  // Mixing with weight -frames writes nothing.
  WorkImage sum;
  Arry a = Flat(2, 2, 1000), out = Flat(2, 2, 7);
  ASSERT_EQ(sum.AddArrayForMaster(&a), nullptr);
  EXPECT_EQ(sum.MixToRGB16(&out, -1.0), 0.0);
  EXPECT_EQ(Word(out, 0, 0, 0), 7);
}

// Storing the result normalises the sums in the pass that writes the image. It must give the
// image and the sums of the two passes it replaces (normalising, then converting), bit for bit:
// weights 0, 1 and many, sums past 32 bits' sign and past 65535 after division, grey and colour,
// count and alpha mode, output factors and Bayer cell vectors; tile edges on an odd size.
TEST(WorkImage, StoreScaledEqualsNormaliseThenConvert) {
  struct Case {
    const char *name;
    int32_t lastChannel;
    uint32_t weightShift;
    double factor;
    uint8_t decoderMode; // RdPlainRGB or a Bayer decoder
    int8_t interpolation;
    uint32_t frames;
  };
  const Case cases[] = {
      {"count colour", 2, 0, 1.0, RdPlainRGB, 1, 5},
      {"count grey", 0, 0, 1.0, RdPlainRGB, 1, 5},
      {"count one frame", 2, 0, 1.0, RdPlainRGB, 1, 1},
      {"count no frames", 2, 0, 1.0, RdPlainRGB, 1, 0},
      {"alpha colour", 2, 8, 1.0, RdPlainRGB, 1, 3},
      {"alpha grey", 0, 8, 1.0, RdPlainRGB, 1, 3},
      {"factor", 2, 0, 3.0, RdPlainRGB, 1, 4},
      {"factor alpha", 2, 8, 0.5, RdPlainRGB, 1, 4},
      {"bayer vector", 2, 0, 1.0, 0, 1, 4},
      {"bayer cells", 2, 0, 1.0, 0, 0, 4},
      {"bayer cells alpha", 2, 8, 2.0, 0, 0, 4},
  };
  const uint32_t weights[] = {0, 1, 2, 3, 7, 255, 256, 768, 65535, 4294967295u};
  const uint32_t sums[] = {0, 1, 65535, 65536, 196605, 2147483647u, 2147483648u, 4294967295u};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WorkImage two, one;
    std::mt19937 rng(7);
    for (WorkImage *w : {&two, &one}) {
      w->AllocatePlain(131, 70);
      w->Clear(false);
      w->lastChannel = c.lastChannel;
      w->weightShift = c.weightShift;
      w->frames = c.frames;
      w->decoder.mode = c.decoderMode;
      w->decoder.interpolation = c.interpolation;
      // Unequal shares of the Bayer cells: four different cell vectors.
      w->decoder.coveredFrames = 4;
      w->decoder.coverX = 0.5;
      w->decoder.coverY = 1;
      w->decoder.coverXY = 1.5;
    }
    for (size_t i = 0; i < two.PixelCount(); ++i) {
      HiResPixel &p = two.Pixels()[i];
      p.w = static_cast<int32_t>(weights[rng() % std::size(weights)]);
      for (int k = 0; k < 3; ++k) {
        // Listed extremes, exact multiples of the weight and plain values.
        const uint32_t pick = rng() % 3;
        const uint32_t v = pick == 0   ? sums[rng() % std::size(sums)]
                           : pick == 1 ? static_cast<uint32_t>(p.w) * (rng() % 70000)
                                       : static_cast<uint32_t>(rng());
        p[k] = static_cast<int32_t>(v);
      }
      one.Pixels()[i] = p;
    }
    Arry image2, image1;
    two.Normalize(0, c.factor);
    two.ToRGB16(&image2);
    EXPECT_EQ(one.StoreScaled(0, c.factor, &image1), c.frames);
    ASSERT_EQ(image1.DimSize(0), 131u);
    ASSERT_EQ(image1.DimSize(1), 70u);
    EXPECT_EQ(std::memcmp(image1.Data(), image2.Data(), 131 * 70 * 8), 0);
    EXPECT_EQ(std::memcmp(one.Pixels(), two.Pixels(), 131 * 70 * sizeof(HiResPixel)), 0);
    EXPECT_EQ(one.normalised, 1);
    EXPECT_EQ(one.decoder.interpolation, two.decoder.interpolation);
    // Each word the clamped sum: grey sums in all three colour words, the weight in the fourth.
    for (int32_t y = 0; y < 70; ++y)
      for (int32_t x = 0; x < 131; ++x)
        for (int k = 0; k < 4; ++k) {
          const int channel = k == 3 ? 3 : c.lastChannel == 0 ? 0 : k;
          ASSERT_EQ(Word(image1, x, y, k), HiResTo16(one.At(x, y)[channel])) << x << "," << y;
        }
  }
}

// Count-mode division runs in doubles; its quotients are those of the integer division, down to
// sums one below a multiple of the count and the largest 32-bit values.
TEST(WorkImage, DivisionByCountIsTheIntegerQuotient) {
  const uint32_t counts[] = {2, 3, 7, 10, 255, 65535, 2147483647u, 4294967294u, 4294967295u};
  std::vector<uint32_t> sums = {0, 1, 2147483647u, 2147483648u, 4294967294u, 4294967295u};
  for (uint32_t n : counts)
    for (uint64_t k : {uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{4294967295u} / n})
      if (k * n <= 4294967295u) {
        sums.push_back(static_cast<uint32_t>(k * n));
        sums.push_back(static_cast<uint32_t>(k * n - 1));
      }
  WorkImage wi;
  wi.AllocatePlain(static_cast<uint32_t>(sums.size()), static_cast<uint32_t>(std::size(counts)));
  wi.Clear(false);
  wi.frames = 2;
  for (int32_t y = 0; y < wi.Height(); ++y)
    for (int32_t x = 0; x < wi.Width(); ++x) {
      HiResPixel &p = wi.At(x, y);
      p.r = p.g = p.b = static_cast<int32_t>(sums[x]);
      p.w = static_cast<int32_t>(counts[y]);
    }
  wi.DivideByCount();
  for (int32_t y = 0; y < wi.Height(); ++y)
    for (int32_t x = 0; x < wi.Width(); ++x)
      ASSERT_EQ(static_cast<uint32_t>(wi.At(x, y).b), sums[x] / counts[y])
          << sums[x] << " / " << counts[y];
}
