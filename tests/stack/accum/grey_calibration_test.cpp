// The calibration of a grey plane in place gives every pixel the value of the per-pixel rule,
// whichever way its rows are walked (eight at a time or one by one).

#include "accum_test_support.h"
#include "image/calib/corr_iter.h"
#include "image/calib/correction_rule.h"
#include "image/decode/load_context.h"
#include "stack/accum/frame_prep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace accum_test;

TEST(GreyCalibration, EveryPixelGetsThePerPixelRule) {
  // Widths with and without a tail of fewer than eight pixels and more than one tile; values
  // that clip at 0 and 65535; flat factors below and above 1, huge, zero and not a number.
  std::vector<float> table(kFlatTableSize);
  for (int v = 0; v < kFlatTableSize; ++v)
    table[v] = v == 7   ? std::numeric_limits<float>::quiet_NaN()
               : v == 9 ? 0.0f
               : v > 0  ? 24000.0f / static_cast<float>(v)
                        : 1.0f;
  for (int mode : {int(CorrDark), int(CorrFlat), int(CorrDarkFlat)})
    for (int32_t w : {5, 37, 70, 131}) {
      const int32_t h = 67;
      std::mt19937 rng(static_cast<uint32_t>(mode * 1000 + w));
      const auto word = [&](uint32_t lo, uint32_t hi) {
        return static_cast<uint16_t>(lo + rng() % (hi - lo + 1));
      };
      Arry dark = MakeImage(w, h, [&](int32_t, int32_t) {
        return dRGB16::Grey(rng() % 5 ? word(0, 3000) : word(0, 65535));
      });
      Arry flat = MakeImage(w, h, [&](int32_t x, int32_t) {
        return dRGB16::Grey(x % 11 == 3 ? word(7, 9)
                            : rng() % 7 ? word(8000, 40000)
                                        : word(1, 400));
      });
      std::vector<uint16_t> samples(size_t(w) * h);
      for (uint16_t &s : samples)
        s = rng() % 6 ? word(0, 40000) : word(60000, 65535);
      ImageFileIter frame(nullptr, nullptr);
      uint16_t *plane = frame.PrepareGreyPlane(w, h);
      ASSERT_NE(plane, nullptr);
      std::copy(samples.begin(), samples.end(), plane);
      CorrIter corr;
      corr.SetDark(&dark, nullptr);
      corr.SetFlat(&flat, nullptr);
      corr.SetFlatTable(table.data());
      corr.meanPedestal = corr.pedestal[0] = corr.pedestal[1] = corr.pedestal[2] = 1024;
      corr.SetMode(mode);
      const std::string what = "mode " + std::to_string(mode) + ", width " + std::to_string(w);
      ASSERT_EQ(CalibrateGreyPlane(frame, corr), GreyCalibration::Done) << what;
      int32_t pw = 0, ph = 0;
      const uint16_t *out = frame.GreyPlane(pw, ph);
      ASSERT_EQ(out, plane) << what;
      int wrong = 0;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const size_t i = size_t(y) * w + x;
          const int32_t d = (mode & CorrDark) ? Word(dark, x, y, 0) : 0;
          const float f = (mode & CorrFlat) ? table[Word(flat, x, y, 0)] : 1.0f;
          const uint16_t expected = CorrectValue16(mode, samples[i], d, f, 1024);
          if (out[i] != expected && wrong++ < 5)
            ADD_FAILURE() << what << " at " << x << "," << y << ": " << out[i] << " instead of "
                          << expected;
        }
      EXPECT_EQ(wrong, 0) << what;
    }
}
