// Merging two stacks of different exposure and measuring their brightness ratio.

#include "stack/accum/work_image.h"
#include "stack/combine/combine_exposures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

struct Px {
  uint32_t r, g, b, w;
};

void Fill(WorkImage &wi, int32_t w, int32_t h, std::initializer_list<Px> px) {
  wi.AllocatePlain(w, h);
  size_t i = 0;
  for (const Px &p : px) {
    HiResPixel &o = wi.Pixels()[i++];
    o.r = static_cast<int32_t>(p.r);
    o.g = static_cast<int32_t>(p.g);
    o.b = static_cast<int32_t>(p.b);
    o.w = static_cast<int32_t>(p.w);
  }
}

void ExpectPixel(const HiResPixel &p, Px e, const char *what) {
  EXPECT_EQ(static_cast<uint32_t>(p.r), e.r) << what;
  EXPECT_EQ(static_cast<uint32_t>(p.g), e.g) << what;
  EXPECT_EQ(static_cast<uint32_t>(p.b), e.b) << what;
  EXPECT_EQ(static_cast<uint32_t>(p.w), e.w) << what;
}

} // namespace

TEST(ExposureRatio, InRangePairsWinWhenMoreThanAWidth) {
  // Ratio 2 inside [low, high], ratio 10 outside; a is 2 wide.
  const Px in = {60, 60, 60, 1}, inB = {30, 30, 30, 1};
  const Px out = {3000, 3000, 3000, 1}, outB = {300, 300, 300, 1};
  WorkImage a, b;
  Fill(a, 2, 3, {in, in, in, out, out, out});
  Fill(b, 2, 3, {inB, inB, inB, outB, outB, outB});
  EXPECT_DOUBLE_EQ(ExposureRatio(a, b, 10, 100), 2.0);
  // Two pairs in range are not more than the width: the mean over all pairs.
  Fill(a, 2, 3, {in, in, out, out, out, out});
  Fill(b, 2, 3, {inB, inB, outB, outB, outB, outB});
  EXPECT_DOUBLE_EQ(ExposureRatio(a, b, 10, 100), (2 * 2.0 + 4 * 10.0) / 6);
}

TEST(ExposureRatio, PairsWithoutDataOrZeroSumStayOut) {
  WorkImage a, b;
  // Weight 0 in either image, a zero sum in b (in range with a low limit of 0), a zero sum in a
  // outside the range: only the last pair counts.
  Fill(a, 4, 1, {{9, 9, 9, 0}, {9, 9, 9, 1}, {30, 30, 30, 1}, {8, 8, 8, 1}});
  Fill(b, 4, 1, {{3, 3, 3, 1}, {3, 3, 3, 0}, {0, 0, 0, 1}, {2, 2, 2, 1}});
  const double r = ExposureRatio(a, b, 0, 100);
  EXPECT_TRUE(std::isfinite(r));
  EXPECT_DOUBLE_EQ(r, 4.0);
  // No overlapping data at all, and images of different sizes, give 1.
  Fill(a, 2, 1, {{9, 9, 9, 1}, {9, 9, 9, 0}});
  Fill(b, 2, 1, {{3, 3, 3, 0}, {3, 3, 3, 1}});
  EXPECT_DOUBLE_EQ(ExposureRatio(a, b, 0, 100), 1.0);
  WorkImage c;
  Fill(c, 1, 1, {{3, 3, 3, 1}});
  EXPECT_DOUBLE_EQ(ExposureRatio(a, c, 0, 100), 1.0);
}

TEST(ExposureRatio, StackedSumsBeyond32BitsKeepTheirRatio) {
  WorkImage a, b;
  Fill(a, 1, 1, {{3000000000u, 3000000000u, 3000000000u, 1}});
  Fill(b, 1, 1, {{1000000000u, 1000000000u, 1000000000u, 1}});
  EXPECT_DOUBLE_EQ(ExposureRatio(a, b, 0, 65535), 3.0);
}

TEST(CombineExposures, ChoosesDarkBrightOrBlend) {
  // e = 0.5: b is the darker image, a the brighter one scaled by 0.5. low 100, high 1000:
  // lowSum 300, zone width (3000 - 300) * 0.5 = 1350.
  WorkImage a, b;
  Fill(a, 5, 1,
       {{400, 600, 800, 2},    // b below the low limit: a scaled
        {500, 500, 500, 2},    // b in the zone: blend
        {1200, 1100, 1001, 2}, // a saturated in every channel: b even where b is dark
        {500, 500, 500, 2},    // b beyond the zone: b
        {700, 700, 700, 3}});  // b without data: a scaled
  Fill(b, 5, 1,
       {{50, 50, 50, 4}, {200, 200, 200, 4}, {10, 10, 10, 4}, {600, 600, 600, 4}, {9, 9, 9, 0}});
  ASSERT_TRUE(CombineExposures(a, b, {100, 1000, 0.5}, false));
  ExpectPixel(a.Pixels()[0], {200, 300, 400, 2}, "below low");
  // t = (300 << 13) / 1350 = 1820, v = 6372: (200 t + 250 v) >> 13, (2 v + 4 t) >> 13.
  ExpectPixel(a.Pixels()[1], {238, 238, 238, 2}, "blend");
  ExpectPixel(a.Pixels()[2], {10, 10, 10, 4}, "saturated");
  ExpectPixel(a.Pixels()[3], {600, 600, 600, 4}, "beyond zone");
  ExpectPixel(a.Pixels()[4], {350, 350, 350, 3}, "no dark data");
}

TEST(CombineExposures, RatioAboveOneMakesTheFirstImageTheDarker) {
  // e = 1: b is darker by rule, a taken unchanged below the low limit. e = 4: a is darker, b
  // scaled by 1/4; a pixel of a beyond the zone stays, one with neither image's data stays too.
  WorkImage a, b;
  Fill(a, 1, 1, {{70, 80, 90, 5}});
  Fill(b, 1, 1, {{1, 1, 1, 1}});
  ASSERT_TRUE(CombineExposures(a, b, {100, 1000, 1.0}, false));
  ExpectPixel(a.Pixels()[0], {70, 80, 90, 5}, "e = 1");

  Fill(a, 3, 1, {{10, 10, 10, 1}, {5000, 5000, 5000, 7}, {1, 2, 3, 0}});
  Fill(b, 3, 1, {{400, 800, 1200, 2}, {100, 100, 100, 2}, {4, 4, 4, 0}});
  ASSERT_TRUE(CombineExposures(a, b, {100, 1000, 4.0}, false));
  ExpectPixel(a.Pixels()[0], {100, 200, 300, 2}, "b scaled");
  ExpectPixel(a.Pixels()[1], {5000, 5000, 5000, 7}, "a kept");
  ExpectPixel(a.Pixels()[2], {1, 2, 3, 0}, "no data kept");
}

TEST(CombineExposures, TestImageAndNarrowZone) {
  // high = low: the zone is 20 wide. s - lowSum = 2 gives t = 819, a blend shown green.
  WorkImage a, b;
  Fill(a, 2, 1, {{100, 100, 100, 1}, {100, 100, 100, 1}});
  Fill(b, 2, 1, {{101, 101, 100, 1}, {107, 107, 106, 1}});
  ASSERT_TRUE(CombineExposures(a, b, {100, 100, 1.0}, true));
  // (101 * 819 + 100 * 7373) >> 13 = 100, g blended, r and b zero.
  ExpectPixel(a.Pixels()[0], {0, 100, 0, 1}, "zone");
  ExpectPixel(a.Pixels()[1], {107, 107, 106, 1}, "beyond the 20-wide zone");
}

TEST(CombineExposures, StackedSumsBeyond32Bits) {
  WorkImage a, b;
  // Shifting s - lowSum = 2^19 + 1 left by 13 wraps in 32 bits to a blend; it is far beyond the
  // zone. A brighter channel of 3e9 times the blend weight overflows an int.
  Fill(a, 2, 1, {{10, 10, 10, 1}, {3000000000u, 100, 100, 1}});
  Fill(b, 2, 1, {{524289, 0, 0, 1}, {500, 500, 500, 1}});
  ASSERT_TRUE(CombineExposures(a, b, {0, 1000, 1.0}, false));
  ExpectPixel(a.Pixels()[0], {524289, 0, 0, 1}, "far beyond the zone");
  // t = (1500 << 13) / 3000 = 4096, v = 4096: (500 t + 3e9 v) >> 13.
  EXPECT_EQ(static_cast<uint32_t>(a.Pixels()[1].r), 1500000250u);
  EXPECT_EQ(static_cast<uint32_t>(a.Pixels()[1].g), 300u);
}

TEST(CombineExposures, RefusesImagesOfDifferentSizes) {
  WorkImage a, b;
  Fill(a, 2, 1, {{1, 2, 3, 1}, {4, 5, 6, 1}});
  Fill(b, 1, 2, {{9, 9, 9, 1}, {9, 9, 9, 1}});
  EXPECT_FALSE(CombineExposures(a, b, {100, 1000, 1.0}, false));
  ExpectPixel(a.Pixels()[0], {1, 2, 3, 1}, "untouched");
}
