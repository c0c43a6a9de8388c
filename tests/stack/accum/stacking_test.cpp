// End-to-end: twenty synthetic frames with sub-pixel shifts, small rotations and outliers,
// stacked with sigma clipping, against the noiseless sky.

#include "accum_test_support.h"

#include "image/decode/load_context.h"
#include "stack/accum/rejection_controller.h"
#include "stack/accum/work_image.h"
#include "stack/calib/corr_iter.h"

#include <gtest/gtest.h>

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

// A sigma-clipped stack (k = 3) of the frames.
std::unique_ptr<WorkImage> Stack(std::vector<Arry> &frames, const std::vector<ImageAlignment> &a) {
  auto wi = std::make_unique<WorkImage>();
  wi->AllocatePlain(kSize, kSize);
  wi->Clear(false);
  wi->includeEdges = 1;
  RejectionController rc;
  rc.Attach(2, wi.get(), false);
  rc.SetSigmaFactor(3.0f);
  CorrIter none;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < frames.size(); ++k) {
      Arry copy;
      copy.Assign(frames[k], 0);
      ImageFileIter it(&copy);
      EXPECT_TRUE(AddFrameCorrected(*wi, it, a[k], none, 0, rc));
    }
    rc.FinishPass();
    if (pass == 0)
      rc.StartNextPass();
  }
  wi->Normalize(0, 1.0);
  return wi;
}

bool Background(const Sky &sky, int32_t x, int32_t y) {
  return x >= kMargin && y >= kMargin && x < kSize - kMargin && y < kSize - kMargin &&
         sky.At(x + 0.5, y + 0.5) - sky.background < 0.5;
}

} // namespace

TEST(Stacking, SigmaClippedStackMatchesTheSky) {
  Series s = MakeSeries();
  auto clean = Stack(s.clean, s.align);
  auto dirty = Stack(s.dirty, s.align);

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

  // How many frames put an outlier onto each working pixel: single-pass clipping removes one
  // outlier among twenty samples; pixels where outliers of several frames meet are left out.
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

  // The outliers leave no trace: on the sky background the stack with them differs from the one
  // without by less than three times the stack noise.
  double worst = 0;
  for (int32_t y = kMargin; y < kSize - kMargin; ++y)
    for (int32_t x = kMargin; x < kSize - kMargin; ++x)
      if (single(x, y) && Background(s.sky, x, y))
        worst = std::max(worst, std::fabs(double(dirty->At(x, y).r) - clean->At(x, y).r));
  EXPECT_LT(worst, 3 * expected);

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
