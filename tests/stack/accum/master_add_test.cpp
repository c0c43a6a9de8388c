// Master adding of three-colour frames: every layout and rule setting gives the sums of the
// per-pixel rule (kept when the colours less the dark sum to at most three times the mean limit
// and not all of them exceed their limits; a kept sample adds its undarkened values and 1).

#include "accum_test_support.h"

#include "image/decode/load_context.h"
#include "stack/accum/frame_prep.h"
#include "stack/accum/work_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace accum_test;

namespace {

// 131 x 67: partial tiles at the right and a last strip of three rows, so an odd row is left.
constexpr int32_t kW = 131, kH = 67;

// Values around the limits below (multiples of 256 near 100..300 << 8), now and then a hot
// colour, a saturated one or zero; the fourth word is random so it must be ignored.
Arry RandomFrame(uint32_t seed, bool stepped) {
  std::mt19937 rng(seed);
  auto value = [&rng]() -> uint16_t {
    switch (rng() % 8) {
    case 0:
      return 0;
    case 1:
      return 65535;
    case 2:
      return static_cast<uint16_t>(40000 + rng() % 20000);
    default:
      return static_cast<uint16_t>((rng() % 400) << 8 | (rng() & 0xFF));
    }
  };
  // A stepped frame is every second row of one twice as high: its columns are not contiguous.
  Arry a = MakeImage(kW, stepped ? 2 * kH : kH, [&](int32_t, int32_t) {
    const uint16_t r = value(), g = value(), b = value();
    return dRGB16::Make(r, g, b, static_cast<uint16_t>(rng()));
  });
  if (stepped)
    a.SubRangeDim(0, kH, 2, 1);
  return a;
}

struct Expected {
  std::vector<HiResPixel> sum = std::vector<HiResPixel>(size_t{kW} * kH);
};

void AddByRule(Expected &e, Arry &frame, Arry *dark, const uint32_t limit[3], int32_t limitMode) {
  const int64_t A = 3 * int64_t{limitMode};
  const bool meanOnly = std::max({limit[0], limit[1], limit[2]}) > 65279;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      int64_t v[3], s = 0;
      int over = 0;
      for (int c = 0; c < 3; ++c) {
        v[c] = Word(frame, x, y, c);
        const int64_t d = v[c] - (dark ? Word(*dark, x, y, c) : 0);
        s += d;
        over += d > int64_t{limit[c]};
      }
      if (limitMode != 0 && (s > A || (!meanOnly && over == 3)))
        continue;
      HiResPixel &p = e.sum[size_t(y) * kW + x];
      p.r += static_cast<int32_t>(v[0]);
      p.g += static_cast<int32_t>(v[1]);
      p.b += static_cast<int32_t>(v[2]);
      p.w += 1;
    }
}

} // namespace

TEST(MasterAdding, ThreeColourSumsFollowThePixelRule) {
  struct Case {
    const char *what;
    uint32_t limit[3];
    int32_t limitMode; // 0: no cut-out
    bool dark;
    bool keepsAll;
  } cases[] = {
      {"cut-out", {200 << 8, 200 << 8, 200 << 8}, 150 << 8, false, false},
      {"cut-out less a dark", {200 << 8, 200 << 8, 200 << 8}, 150 << 8, true, false},
      {"own limit per colour", {100 << 8, 200 << 8, 300 << 8}, 200 << 8, true, false},
      {"zero limits", {0, 0, 0}, 100 << 8, true, false},
      {"mean only above 65279", {100 << 8, 65280, 100 << 8}, 120 << 8, false, false},
      // Three times the mean limit is beyond 31 bits: everything is kept.
      {"limits beyond 31 bits", {0xFFFFFFFFu, 0x80000000u, 5}, 1 << 30, true, true},
      {"negative mean limit", {200 << 8, 200 << 8, 200 << 8}, -(20 << 8), true, false},
      {"no cut-out", {0, 0, 0}, 0, false, true},
  };
  Arry dark = RandomFrame(99, false), steppedDark = RandomFrame(99, true);
  for (const Case &c : cases)
    for (bool stepped : {false, true}) {
      const std::string what = std::string(c.what) + (stepped ? ", stepped frames" : "");
      WorkImage wi;
      wi.lastChannel = 2;
      std::copy(c.limit, c.limit + 3, wi.limit);
      wi.limitMode = c.limitMode;
      Arry *d = c.dark ? (stepped ? &steppedDark : &dark) : nullptr;
      wi.reference = d;
      Expected e;
      for (uint32_t k = 0; k < 3; ++k) {
        Arry frame = RandomFrame(k, stepped);
        PixelGrid g;
        g.Init(&frame);
        ASSERT_EQ(g.s1 == 8, !stepped) << what;
        ImageFileIter it(&frame);
        ASSERT_EQ(wi.AddForMaster(it), nullptr) << what;
        AddByRule(e, frame, d, c.limit, c.limitMode);
      }
      EXPECT_EQ(wi.frames, 3u) << what;
      int wrong = 0, kept = 0;
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          const HiResPixel &p = wi.At(x, y), &q = e.sum[size_t(y) * kW + x];
          kept += q.w;
          if (p.r != q.r || p.g != q.g || p.b != q.b || p.w != q.w) {
            if (++wrong == 1)
              ADD_FAILURE() << what << ": first difference at " << x << "," << y << ": " << p.r
                            << " " << p.g << " " << p.b << " " << p.w << " for " << q.r << " "
                            << q.g << " " << q.b << " " << q.w;
          }
        }
      EXPECT_EQ(wrong, 0) << what;
      // Each case keeps some samples and drops some where it should.
      EXPECT_GT(kept, 0) << what;
      EXPECT_EQ(kept == 3 * kW * kH, c.keepsAll) << what;
    }
}
