// End-to-end: twenty synthetic frames with sub-pixel shifts, small rotations and outliers,
// stacked with sigma clipping, against the noiseless sky; and the same stack on one and on
// several threads.

#include "accum_test_support.h"

#include "image/decode/load_context.h"
#include "stack/accum/frame_sampler.h"
#include "stack/accum/rejection_controller.h"
#include "stack/accum/work_image.h"
#include "image/calib/corr_iter.h"
#include "image/decode/row_decoder.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>
#include <string>

using namespace accum_test;

namespace {

constexpr int32_t kSize = 224;
constexpr int kFrames = 20;
constexpr double kNoise = 20;
constexpr int32_t kMargin = 28; // reached by every frame

struct Series {
  Sky sky;
  std::vector<ImageAlignment> align;
  std::vector<Arry> clean, dirty;
};

Series MakeSeries() {
  Series s;
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> pos(40, kSize - 40), shift(-24 * 256, 24 * 256),
      angle(-0.01, 0.01);
  for (int i = 0; i < 9; ++i)
    s.sky.stars.push_back({pos(rng), pos(rng), 3000 + 1000.0 * i});
  for (int k = 0; k < kFrames; ++k) {
    ImageAlignment a;
    a.dx = static_cast<float>(shift(rng));
    a.dy = static_cast<float>(shift(rng));
    a.angle = static_cast<float>(angle(rng));
    s.align.push_back(a);
    std::mt19937 frameRng(1000 + k);
    s.clean.push_back(RenderFrame(s.sky, kSize, kSize, kSize / 2, kSize / 2, a, kNoise, frameRng));
    Arry d;
    d.Assign(s.clean.back(), 0);
    // Hot pixels at fixed frame positions, cosmic-ray hits, a satellite trail in two frames.
    for (int h = 0; h < 3; ++h)
      dRGB16::Grey(9000).Store(PixelPtr(d, 40 + 60 * h, 50 + 55 * h));
    std::uniform_int_distribution<int32_t> any(0, kSize - 1);
    for (int c = 0; c < 3; ++c)
      dRGB16::Grey(20000).Store(PixelPtr(d, any(frameRng), any(frameRng)));
    // The two trails do not cross inside the compared area.
    if (k == 3 || k == 11)
      for (int32_t x = 0; x < kSize; ++x)
        for (int32_t t = 0; t < 2; ++t) {
          const int32_t y = k == 3 ? x / 2 + 20 + t : 200 - x / 4 + t;
          dRGB16::Grey(6000).Store(PixelPtr(d, x, std::clamp(y, 0, kSize - 1)));
        }
    s.dirty.push_back(std::move(d));
  }
  return s;
}

struct StackResult {
  std::unique_ptr<WorkImage> wi;
  Arry sigma;                    // per-pixel spread of the frames (statistics pass)
  Arry mean;                     // the first pass's mean
  Arry map;                      // largest rejected values
  Arry image;                    // the result
  std::vector<PixelEntry> noisy; // pixels whose spread exceeds 30 (statistics pass)
  std::string description;
  int64_t rejected = 0;
  int planesKept = 0;      // frames given as grey planes that were added as such
  bool oneChannel = false; // the clipping sums ended as one channel
  int greySumsKept = 0;    // frames after which the main sums were still one channel
};

// The frame loaded as a reader hands it on: a grey plane (word 0 of each pixel) when plane,
// else the dRGB16 array itself.
struct LoadedFrame {
  Arry copy;
  std::unique_ptr<ImageFileIter> it;
  LoadedFrame(const Arry &frame, bool plane) {
    copy.Assign(frame, 0);
    if (!plane) {
      it = std::make_unique<ImageFileIter>(&copy);
      return;
    }
    it = std::make_unique<ImageFileIter>(nullptr, nullptr);
    Arr2DIter px;
    px.Init(&copy);
    const int32_t w = static_cast<int32_t>(px.cursor[0].count),
                  h = static_cast<int32_t>(px.cursor[1].count);
    uint16_t *samples = it->PrepareGreyPlane(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        samples[size_t(y) * w + x] = dRGB16Word(px.Seek(x, y), 0);
  }
  bool StillAPlane() const {
    int32_t w, h;
    return it->GreyPlane(w, h) != nullptr;
  }
};

// A sigma-clipped stack (k = 3, mode 2) of the frames, or three passes with deviation limits
// of +-15 % (mode 0) or +15 % (mode 1), with the rejection map: into wi (allocated, a plain
// kSize x kSize one when null) through the correction corr (none when null); the frames as grey
// planes when planes. Frame colourFrame of the second pass (none when -1) comes with a blue
// tint in a quarter, as three channels.
StackResult Stack(std::vector<Arry> &frames, const std::vector<ImageAlignment> &a,
                  std::unique_ptr<WorkImage> wiGiven = nullptr, CorrIter *corr = nullptr,
                  bool planes = false, int mode = 2, int colourFrame = -1) {
  StackResult r;
  r.wi = std::move(wiGiven);
  if (!r.wi) {
    r.wi = std::make_unique<WorkImage>();
    r.wi->AllocatePlain(kSize, kSize);
  }
  WorkImage &wi = *r.wi;
  wi.Clear(false);
  wi.includeEdges = 1;
  RejectionController rc;
  rc.Attach(mode, &wi, true);
  rc.SetSigmaFactor(3.0f);
  if (mode != 2)
    rc.SetDeviationLimits(0.15f, -0.15f);
  CorrIter noCorr;
  CorrIter &none = corr ? *corr : noCorr;
  const int passes = mode == 2 ? 2 : 3;
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t k = 0; k < frames.size(); ++k) {
      const bool tinted = pass == 1 && static_cast<int>(k) == colourFrame;
      const bool plane = planes && !tinted;
      Arry tint;
      if (tinted) {
        tint.Assign(frames[k], 0);
        for (int32_t y = 0; y < kSize / 2; ++y)
          for (int32_t x = 0; x < kSize / 2; ++x) {
            char *p = PixelPtr(tint, x, y);
            SetdRGB16Word(p, 2, static_cast<uint16_t>(dRGB16Word(p, 2) + 1));
          }
      }
      LoadedFrame f(tinted ? tint : frames[k], plane);
      rc.entry = static_cast<int32_t>(k);
      rc.rejected = 0;
      EXPECT_TRUE(AddFrameCorrected(wi, *f.it, a[k], none, 0, rc));
      r.rejected += rc.rejected;
      r.planesKept += plane && f.StillAPlane();
      r.greySumsKept += wi.GreySums();
    }
    rc.FinishPass();
    if (pass == 0) {
      rc.ExportMean(&r.mean, 0, 1.0);
      if (mode == 2) {
        rc.ExportSigma(&r.sigma, false, 1.0);
        PixelEntryBuffer noisy;
        rc.FindNoisy(noisy, 30.0f, false, 65535 * 256, false);
        r.noisy = noisy.entries;
      }
    }
    if (pass + 1 < passes)
      rc.StartNextPass();
  }
  NewStr text;
  rc.Describe(&text);
  r.description = text.text ? text.text : "";
  r.map.Assign(rc.map, 0);
  r.oneChannel = wi.greyClip != nullptr;
  // Normalises the sums, as a stack's result is stored.
  wi.StoreScaled(0, 1.0, &r.image);
  return r;
}

void Append(std::vector<char> &bytes, const void *p, size_t n) {
  bytes.insert(bytes.end(), static_cast<const char *>(p), static_cast<const char *>(p) + n);
}

// What a stack left: the sums, the rejection map, the spread, the first mean, the result, the
// noisy pixels, the description and the count.
void Append(std::vector<char> &bytes, const StackResult &r) {
  const size_t n = r.wi->PixelCount();
  Append(bytes, r.wi->Pixels(), n * sizeof(HiResPixel));
  Append(bytes, r.map.Data(), n * 8);
  if (r.sigma.Data())
    Append(bytes, r.sigma.Data(), n * 8);
  Append(bytes, r.mean.Data(), n * 8);
  Append(bytes, r.image.Data(), n * 8);
  Append(bytes, r.noisy.data(), r.noisy.size() * sizeof(PixelEntry));
  Append(bytes, r.description.data(), r.description.size());
  Append(bytes, &r.rejected, sizeof r.rejected);
}

// Grey dark and flat masters with their table.
struct Masters {
  Arry dark = MakeImage(kSize, kSize, [](int32_t x, int32_t y) {
    return dRGB16::Grey(static_cast<uint16_t>(100 + (x * 13 + y * 7) % 900));
  });
  Arry flat = MakeImage(kSize, kSize, [](int32_t x, int32_t y) {
    return dRGB16::Grey(static_cast<uint16_t>(20000 + (x * 31 + y * 17) % 9000));
  });
  std::vector<float> table = std::vector<float>(kFlatTableSize);
  Masters() {
    for (int v = 0; v < kFlatTableSize; ++v)
      table[v] = v > 0 ? 24000.0f / static_cast<float>(v) : 1.0f;
  }
  void Attach(CorrIter &corr, bool keepSign, const Arry *otherFlat = nullptr) {
    corr.SetDark(&dark, nullptr);
    corr.SetFlat(otherFlat ? otherFlat : &flat, nullptr);
    corr.SetFlatTable(table.data());
    corr.SetMode(3);
    corr.keepSign = keepSign ? 1 : 0;
  }
};

bool Background(const Sky &sky, int32_t x, int32_t y) {
  return x >= kMargin && y >= kMargin && x < kSize - kMargin && y < kSize - kMargin &&
         sky.At(x + 0.5, y + 0.5) - sky.background < 0.5;
}

} // namespace

TEST(Stacking, SigmaClippedStackMatchesTheSky) {
  Series s = MakeSeries();
  StackResult cleanStack = Stack(s.clean, s.align);
  StackResult dirtyStack = Stack(s.dirty, s.align);
  const WorkImage *clean = cleanStack.wi.get(), *dirty = dirtyStack.wi.get();

  // Noise of one resampled frame, the reference for 1/sqrt(N).
  double singleVar = 0;
  for (int k = 0; k < kFrames; ++k) {
    WorkImage one;
    one.AllocatePlain(kSize, kSize);
    one.Clear(false);
    one.includeEdges = 1;
    Arry copy;
    copy.Assign(s.clean[k], 0);
    ImageFileIter it(&copy);
    ASSERT_TRUE(one.AddFrame(it, s.align[k]));
    one.Normalize(0, 1.0);
    double sum = 0, sum2 = 0, n = 0;
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x)
        if (Background(s.sky, x, y)) {
          const double d = one.At(x, y).r - s.sky.background;
          sum += d, sum2 += d * d, ++n;
        }
    singleVar += sum2 / n - (sum / n) * (sum / n);
  }
  const double expected = std::sqrt(singleVar / kFrames / kFrames);

  // How many frames put an outlier onto each working pixel. One clipping pass against
  // mean + 3 sigma of all samples removes a lone outlier: its excess y is rejected once
  // y > y/N + 3 y sqrt((N - 1)/N^2), which holds for N = 20. Two equal outliers on one pixel
  // raise mean and sigma so far that the limit reaches them (k outliers need
  // 3 < sqrt((N - k)/k)); such pixels are left out of the comparison.
  std::vector<int> hits(size_t(kSize) * kSize, 0);
  for (int k = 0; k < kFrames; ++k) {
    Arry diff = MakeImage(kSize, kSize, [&](int32_t x, int32_t y) {
      return dRGB16::Grey(Word(s.dirty[k], x, y, 0) != Word(s.clean[k], x, y, 0) ? 1000 : 0);
    });
    WorkImage one;
    one.AllocatePlain(kSize, kSize);
    one.Clear(false);
    one.includeEdges = 1;
    ImageFileIter it(&diff);
    ASSERT_TRUE(one.AddFrame(it, s.align[k]));
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x)
        hits[size_t(y) * kSize + x] += one.At(x, y).r > 0;
  }
  auto single = [&](int32_t x, int32_t y) { return hits[size_t(y) * kSize + x] <= 1; };
  int multi = 0;
  for (int32_t y = kMargin; y < kSize - kMargin; ++y)
    for (int32_t x = kMargin; x < kSize - kMargin; ++x)
      multi += !single(x, y);
  EXPECT_LT(multi, 40); // a handful of places where two frames' hot pixels meet

  // Against the noiseless sky on the background: unbiased, and the noise is that of one frame
  // divided by sqrt(N).
  double sum = 0, sum2 = 0, n = 0;
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x)
      if (Background(s.sky, x, y) && single(x, y)) {
        const double d = dirty->At(x, y).r - s.sky.background;
        sum += d, sum2 += d * d, ++n;
      }
  const double mean = sum / n, sigma = std::sqrt(sum2 / n - mean * mean);
  EXPECT_NEAR(sigma, expected, 0.1 * expected);
  EXPECT_LT(std::fabs(mean), expected);

  // The outliers leave no trace: everywhere in the compared area, stars included, the stack with
  // them differs from the one without by less than three standard errors of the stacked pixel,
  // sigma / sqrt(N) with the pixel's own spread over the frames (resampling makes star pixels
  // vary from frame to frame far more than the background).
  double worst = 0;
  for (int32_t y = kMargin; y < kSize - kMargin; ++y)
    for (int32_t x = kMargin; x < kSize - kMargin; ++x) {
      if (!single(x, y))
        continue;
      const double se = std::max<double>(Word(cleanStack.sigma, x, y, 0), 1.0) / std::sqrt(kFrames);
      const double d = std::fabs(double(dirty->At(x, y).r) - clean->At(x, y).r);
      worst = std::max(worst, d / se);
    }
  EXPECT_LT(worst, 3.0);
  // Every outlier was seen: the map holds the hot-pixel value where a hot pixel landed.
  const ImageAlignment &a5 = s.align[5];
  const int32_t hx = static_cast<int32_t>(std::lround(40 - a5.dx / 256.0)),
                hy = static_cast<int32_t>(std::lround(50 - a5.dy / 256.0));
  int32_t best = 0;
  for (int32_t y = hy - 1; y <= hy + 1; ++y)
    for (int32_t x = hx - 1; x <= hx + 1; ++x)
      best = std::max<int32_t>(best, Word(dirtyStack.map, x, y, 0));
  EXPECT_GT(best, 4000);
  EXPECT_GT(dirtyStack.rejected, cleanStack.rejected);

  // Star widths survive the resampling.
  Arry &first = s.clean[0];
  const ImageAlignment &a0 = s.align[0];
  for (const Star &st : s.sky.stars) {
    const double stacked =
        MomentFwhm([&](int32_t x, int32_t y) { return double(clean->At(x, y).r); }, st.x, st.y,
                   s.sky.background, 7);
    // The star's place in frame 0 (rotation is small; the window is wide).
    const double co = std::cos(a0.angle), si = std::sin(a0.angle);
    const double u = st.x + 0.5 - kSize / 2, v = st.y + 0.5 - kSize / 2;
    const double fx = kSize / 2 + a0.dx / 256.0 - 0.5 + co * u - si * v;
    const double fy = kSize / 2 + a0.dy / 256.0 - 0.5 + si * u + co * v;
    const double single =
        MomentFwhm([&](int32_t x, int32_t y) { return double(Word(first, x, y, 0)); }, fx, fy,
                   s.sky.background, 7);
    EXPECT_NEAR(stacked, single, 0.1 * single) << st.x << "," << st.y;
  }
}

// Pixel loops run on several threads; each pixel is handled once, so the result, the rejection
// map and the rejection count are those of the serial order.
TEST(Stacking, SameResultOnAnyNumberOfThreads) {
  Series s = MakeSeries();
  // Rotated frames take the per-pixel walk; unrotated sub-pixel frames the row-wise one, whole
  // pixel shifts the unsampled loops and a half-size working image the shrinking kernel.
  std::vector<ImageAlignment> plain = s.align;
  for (size_t k = 0; k < plain.size(); ++k) {
    plain[k].angle = 0;
    if (k % 3 == 0)
      plain[k].dx = std::round(plain[k].dx / 256) * 256,
      plain[k].dy = std::round(plain[k].dy / 256) * 256;
  }
  auto run = [&](int threads) {
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    StackResult rotated = Stack(s.dirty, s.align);
    StackResult shifted = Stack(s.dirty, plain);
    WorkImage half;
    half.Allocate(kSize, kSize, 0.5);
    half.Clear(false);
    for (size_t k = 0; k < s.dirty.size(); ++k) {
      Arry copy;
      copy.Assign(s.dirty[k], 0);
      ImageFileIter it(&copy);
      EXPECT_TRUE(half.AddFrame(it, plain[k]));
    }
    half.Normalize(0, 1.0);
    omp_set_num_threads(before);
    std::vector<char> bytes;
    Append(bytes, rotated);
    Append(bytes, shifted);
    Append(bytes, half.Pixels(), half.PixelCount() * sizeof(HiResPixel));
    return bytes;
  };
  const std::vector<char> one = run(1), several = run(4);
  ASSERT_EQ(one.size(), several.size());
  EXPECT_TRUE(std::memcmp(one.data(), several.data(), one.size()) == 0);
}

// The sampling walk's vector kernels against the scalar walk: sums, clipping sums, spread,
// rejection map and count of a two-pass sigma-clipped stack, and a plain mean, bit for bit, for
// every kind of frame the walk takes.
TEST(Stacking, SameResultOnScalarAndVectorWalk) {
  if (!FrameSampler::VectorKernels())
    GTEST_SKIP() << "the processor has no AVX2";
  Series s = MakeSeries();
  std::vector<ImageAlignment> shifted = s.align;
  for (ImageAlignment &a : shifted)
    a.angle = 0;
  // Colour frames: three different channels, the fourth word left as the frames have it.
  std::vector<Arry> colour;
  for (Arry &d : s.dirty)
    colour.push_back(MakeImage(kSize, kSize, [&](int32_t x, int32_t y) {
      const uint16_t v = Word(d, x, y, 0);
      return dRGB16::Make(v, static_cast<uint16_t>(v * 3 / 4 + 500),
                          static_cast<uint16_t>(v / 2 + 2000), dRGB16Word(PixelPtr(d, x, y), 3));
    }));
  Masters masters;

  enum Calib { None, Unsigned, Signed };
  struct Case {
    const char *what;
    bool colour;
    int bayer; // 0 none, 1 interpolated, 2 raw sites
    double scale;
    bool rotated;
    Calib calib;
  } cases[] = {
      {"grey, rotated", false, 0, 1.0, true, None},
      {"grey, shifted", false, 0, 1.0, false, None},
      {"colour, rotated", true, 0, 1.0, true, None},
      {"colour, shifted", true, 0, 1.0, false, None},
      {"Bayer, rotated", false, 1, 1.0, true, None},
      {"Bayer sites, rotated", false, 2, 1.0, true, None},
      {"Bayer, shifted", false, 1, 1.0, false, None},
      {"drizzle, rotated", false, 0, 2.0, true, None},
      {"drizzle, shifted", true, 0, 2.0, false, None},
      {"half size, rotated", false, 0, 0.5, true, None},
      {"calibrated, rotated", false, 0, 1.0, true, Unsigned},
      {"calibrated, shifted", true, 0, 1.0, false, Unsigned},
      {"calibrated with signs, rotated", false, 0, 1.0, true, Signed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Arry> &frames = c.colour ? colour : s.dirty;
    const std::vector<ImageAlignment> &align = c.rotated ? s.align : shifted;
    auto run = [&](bool vector) {
      FrameSampler::UseVectorKernels(vector);
      auto wi = std::make_unique<WorkImage>();
      wi->Allocate(kSize, kSize, c.scale);
      if (c.bayer) {
        wi->decoder.mode &= static_cast<uint8_t>(~RdPlainRGB);
        wi->decoder.phaseX = 1;
        wi->decoder.phaseY = 0;
        wi->decoder.interpolation = c.bayer == 1 ? 1 : 0;
      }
      CorrIter corr;
      if (c.calib != None)
        masters.Attach(corr, c.calib == Signed);
      const StackResult r = Stack(frames, align, std::move(wi), &corr);
      // A plain mean with a limit, the walk's other caller.
      WorkImage mean;
      mean.Allocate(kSize, kSize, c.scale);
      mean.Clear(false);
      for (size_t k = 0; k < frames.size(); ++k) {
        Arry copy;
        copy.Assign(frames[k], 0);
        ImageFileIter it(&copy);
        RejectionController none;
        EXPECT_TRUE(AddFrameCorrected(mean, it, align[k], corr, 15000, none));
      }
      FrameSampler::UseVectorKernels(true);
      std::vector<char> bytes;
      Append(bytes, r);
      Append(bytes, mean.Pixels(), mean.PixelCount() * sizeof(HiResPixel));
      // Every case adds something and rejects something.
      EXPECT_GT(r.rejected, 0);
      EXPECT_GT(mean.At(kSize / 2 * c.scale, kSize / 2 * c.scale).w, 0);
      return bytes;
    };
    const std::vector<char> scalar = run(false), vector = run(true);
    ASSERT_EQ(scalar.size(), vector.size());
    EXPECT_TRUE(std::memcmp(scalar.data(), vector.data(), scalar.size()) == 0);
  }
}

// Grey frames carried as one channel (grey planes, clipping sums of one channel) against the
// same frames as three equal channels into clipping sums of three: sums, clipping sums, spread,
// means, noisy pixels, rejection map, description and count of a two-pass sigma-clipped stack
// or of three passes with deviation limits, and a plain mean with a limit, bit for bit, on the
// scalar and on the vector walk. A frame with colour widens grey sums, keeping what they hold.
// Where the masters are not grey, or signs are kept, the frame goes the three-channel way
// (partly: the colour flat is grey but for one corner) and still gives the same bits.
TEST(Stacking, GreyPlanesGiveTheBitsOfThreeEqualChannels) {
  Series s = MakeSeries();
  std::vector<ImageAlignment> shifted = s.align;
  for (ImageAlignment &a : shifted)
    a.angle = 0;
  Masters masters;
  // Grey but for the top right corner, where blue is one higher.
  Arry colourFlat;
  colourFlat.Assign(masters.flat, 0);
  for (int32_t y = kSize / 2; y < kSize; ++y)
    for (int32_t x = kSize / 2; x < kSize; ++x) {
      char *p = PixelPtr(colourFlat, x, y);
      SetdRGB16Word(p, 2, static_cast<uint16_t>(dRGB16Word(p, 2) + 1));
    }
  enum Calib { None, Grey, ColourFlat, Signed };
  struct Case {
    const char *what;
    double scale;
    bool rotated;
    Calib calib;
    bool staysGrey;       // every frame given as a plane is added as one (the main sums too)
    int mode = 2;         // of the rejection
    int colourFrame = -1; // tinted in the second pass
    bool tintedFactors = false; // channel factors that differ: the result is not grey
  } cases[] = {
      {"rotated", 1.0, true, None, true},
      {"shifted", 1.0, false, None, true},
      {"drizzle, rotated", 2.0, true, None, true},
      {"drizzle, shifted", 2.0, false, None, true},
      {"half size, rotated", 0.5, true, None, true},
      {"calibrated, rotated", 1.0, true, Grey, true},
      {"calibrated, shifted", 1.0, false, Grey, true},
      {"calibrated with a colour flat corner, rotated", 1.0, true, ColourFlat, false},
      {"calibrated with signs, shifted", 1.0, false, Signed, false},
      {"deviation both sides, rotated", 1.0, true, None, true, 0},
      {"deviation upper, shifted", 1.0, false, None, true, 1},
      {"one frame with colour, rotated", 1.0, true, None, true, 2, 7},
      {"deviation, one frame with colour, shifted", 1.0, false, None, true, 0, 7},
      {"tinted channel factors, rotated", 1.0, true, None, true, 2, -1, true},
      {"deviation, tinted channel factors, shifted", 1.0, false, None, true, 0, -1, true},
  };
  const bool vectorWalk = FrameSampler::VectorKernels();
  for (const Case &c : cases)
    for (bool vector : {false, true}) {
      if (vector && !vectorWalk)
        continue;
      SCOPED_TRACE(std::string(c.what) + (vector ? ", vector walk" : ", scalar walk"));
      const std::vector<ImageAlignment> &align = c.rotated ? s.align : shifted;
      auto run = [&](bool planes, int &kept, bool &oneChannel, int &greySumsKept) {
        FrameSampler::UseVectorKernels(vector);
        auto wi = std::make_unique<WorkImage>();
        // Grey main sums with the planes, three channels from the start without.
        wi->greyStack = planes;
        wi->Allocate(kSize, kSize, c.scale);
        if (c.tintedFactors) {
          wi->decoder.factor0 = 70000;
          wi->decoder.factor1 = 50000;
        }
        if (!planes)
          wi->AllocateClipBuffer(static_cast<uint32_t>(wi->Width()),
                                 static_cast<uint32_t>(wi->Height()));
        CorrIter corr;
        if (c.calib != None)
          masters.Attach(corr, c.calib == Signed, c.calib == ColourFlat ? &colourFlat : nullptr);
        const StackResult r =
            Stack(s.dirty, align, std::move(wi), &corr, planes, c.mode, c.colourFrame);
        kept = r.planesKept;
        oneChannel = r.oneChannel;
        greySumsKept = r.greySumsKept;
        WorkImage mean;
        mean.greyStack = planes;
        mean.Allocate(kSize, kSize, c.scale);
        mean.Clear(false);
        for (size_t k = 0; k < s.dirty.size(); ++k) {
          LoadedFrame f(s.dirty[k], planes);
          RejectionController none;
          EXPECT_TRUE(AddFrameCorrected(mean, *f.it, align[k], corr, 15000, none));
        }
        FrameSampler::UseVectorKernels(true);
        // The plain mean keeps one channel as long as every frame comes grey.
        EXPECT_EQ(mean.GreySums(), planes && c.staysGrey);
        Arry meanImage;
        mean.StoreScaled(0, 1.0, &meanImage);
        std::vector<char> bytes;
        Append(bytes, r);
        Append(bytes, mean.Pixels(), mean.PixelCount() * sizeof(HiResPixel));
        Append(bytes, meanImage.Data(), mean.PixelCount() * 8);
        EXPECT_GT(r.rejected, 0);
        return bytes;
      };
      int keptByPlanes = 0, keptByArrays = 0, sumsByPlanes = 0, sumsByArrays = -1;
      bool greyByPlanes = false, greyByArrays = true;
      const std::vector<char> planes = run(true, keptByPlanes, greyByPlanes, sumsByPlanes),
                              channels = run(false, keptByArrays, greyByArrays, sumsByArrays);
      EXPECT_EQ(keptByArrays, 0);
      EXPECT_FALSE(greyByArrays); // three channels stay three
      EXPECT_EQ(sumsByArrays, 0);
      const int passes = c.mode == 2 ? 2 : 3, given = passes * kFrames - (c.colourFrame >= 0);
      EXPECT_EQ(keptByPlanes, c.staysGrey ? given : 0);
      EXPECT_EQ(greyByPlanes, c.staysGrey && c.colourFrame < 0);
      // The main sums stay one channel up to the tinted frame (all passes without one).
      EXPECT_EQ(sumsByPlanes, !c.staysGrey         ? 0
                              : c.colourFrame >= 0 ? kFrames + c.colourFrame
                                                   : passes * kFrames);
      ASSERT_EQ(planes.size(), channels.size());
      EXPECT_TRUE(std::memcmp(planes.data(), channels.data(), planes.size()) == 0);
    }
}

// A reference mean set into grey main sums: a grey one keeps them one channel, a tinted one or
// one under channel factors that differ widens them. The references and the limits made of them
// are those of three channels either way.
TEST(Stacking, ReferenceMeansOfGreySums) {
  const Arry grey = MakeImage(kSize, kSize, [](int32_t x, int32_t y) {
    return dRGB16::Grey(static_cast<uint16_t>(1000 + x * 7 + y * 3));
  });
  Arry tinted;
  tinted.Assign(grey, 0);
  char *p = PixelPtr(tinted, kSize - 1, kSize - 1);
  SetdRGB16Word(p, 2, static_cast<uint16_t>(dRGB16Word(p, 2) + 1));
  const struct {
    const char *what;
    const Arry *mean;
    int32_t factor0;
    bool staysGrey;
  } cases[] = {
      {"grey", &grey, 0, true},
      {"tinted in one pixel", &tinted, 0, false},
      {"grey under channel factors", &grey, 70000, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    WorkImage one, three;
    one.greyStack = 1;
    RejectionController a, b;
    for (auto [w, rc] : {std::pair{&one, &a}, std::pair{&three, &b}}) {
      w->AllocatePlain(kSize, kSize);
      w->decoder.factor0 = c.factor0;
      w->decoder.factor1 = c.factor0;
      rc->Attach(0, w, false);
      rc->SetDeviationLimits(0.15f, -0.15f);
      ASSERT_EQ(rc->SetReference(c.mean), nullptr);
    }
    EXPECT_EQ(one.GreySums(), c.staysGrey);
    EXPECT_EQ(one.greyClip != nullptr, c.staysGrey);
    a.StartNextPass();
    b.StartNextPass();
    EXPECT_EQ(one.GreySums(), c.staysGrey);
    ASSERT_FALSE(three.GreySums());
    EXPECT_EQ(std::memcmp(one.Pixels(), three.Pixels(), three.PixelCount() * sizeof(HiResPixel)),
              0);
  }
}
