// The drizzle kernel on raw photosites: each of the four sites around a sample goes into its
// own colour with its area weight; the two green sites of the square both count.

#include "accum_test_support.h"

#include "stack/accum/frame_sampler.h"

#include <gtest/gtest.h>

using namespace accum_test;

TEST(BayerSample, EveryGreenSiteOfTheSquareCounts) {
  // Photosites of one word each; with phases (1, 0) the square at (0, 0) holds blue at (0, 0),
  // green at (1, 0) and (0, 1), red at (1, 1); the next square to the right has its greens on
  // the diagonal. The two greens differ, so a lost one shows in the mean.
  Arry f = MakeImage(4, 4, [](int32_t x, int32_t y) {
    const bool green = ((x ^ 1) & 1) == (y & 1);
    const uint16_t v = green ? static_cast<uint16_t>(y == 0 ? 100 : 300)
                             : static_cast<uint16_t>((y & 1) ? 2000 : 4000);
    return dRGB16::Grey(v);
  });
  struct Case {
    int x;             // working column: square r = 1 or r = 0 (greens on the diagonal)
    int32_t greenMean; // sum / weight x 256
  } cases[] = {{0, 200}, {1, 200}};
  for (const Case &c : cases) {
    ImageAlignment a;
    FrameSampler fs;
    fs.Setup(a, 1.0, true);
    fs.frame.Init(&f);
    // Half a pixel on both axes: all four sites weigh 64.
    fs.SetFramePosition(0.5, 0.5);
    fs.SetWorkingCentre(2, 2, true);
    ASSERT_GT(fs.Position(c.x, 0), 0) << c.x;
    ASSERT_EQ(fs.pos.x.fraction, 128);
    ASSERT_EQ(fs.pos.y.fraction, 128);
    int32_t out[6];
    fs.SampleBayer(out, 1, 0);
    EXPECT_EQ(out[4], 128) << c.x;
    EXPECT_EQ(out[1] * 256 / out[4], c.greenMean) << c.x;
    EXPECT_EQ(out[3], 64) << c.x;
    EXPECT_EQ(out[5], 64) << c.x;
  }
}
