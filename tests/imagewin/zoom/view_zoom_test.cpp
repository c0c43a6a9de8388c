#include "imagewin/zoom/view_zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace viewzoom;

TEST(ViewZoom, StepsThroughTheTable) {
  struct Case {
    int32_t zoom;
    int step;
    int32_t expected;
  };
  const Case cases[] = {
      {256, 1, 320},
      {256, -1, 192},
      {192, -1, 160},
      {160, -1, 128},
      {300, 1, 384},
      {300, -1, 256},
      {320, 1, 384},
      {384, 1, 512},
      {512, 1, 640},
      {640, 1, 768},
      {768, 1, 1024},
      {400, 1, 576},
      {128, -1, 96},
      {96, -1, 80},
      {80, -1, 64},
      {32768, 1, 32768},
      {2, -1, 2},
      {4, -1, 3},
      // The smallest zooms, where a table step rounds to the same number, still step up.
      {1, 1, 2},
      {2, 1, 3},
      {3, 1, 4},
      {1, -1, 1},
      {1000, 0, 256},
      {512, 1000, 2000},
      {4000, 512, 4096},
      {256, -3, 16},
      {20, 2, 16},
      // the top of the u16 range cannot step past it
      {65535, 1, 65535},
      {0, -1, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SteppedZoom(c.zoom, c.step), c.expected) << c.zoom << " step " << c.step;
}

TEST(ViewZoom, StepReportsWhetherTheZoomChanged) {
  uint16_t zoom = 256;
  EXPECT_FALSE(ZoomStep(zoom, 0));
  EXPECT_TRUE(ZoomStep(zoom, 1));
  EXPECT_EQ(zoom, 320);
  zoom = 32768;
  EXPECT_FALSE(ZoomStep(zoom, 1));
  EXPECT_EQ(zoom, 32768);
  // Capture at 1:1 steps from the zoom the live picture fills the client with: 640 x 480 in a
  // 320 x 240 client is 64 + 64 = 128.
  const Extent client{320, 240}, image{640, 480};
  zoom = 256;
  EXPECT_TRUE(ZoomStep(zoom, 1, &client, &image));
  EXPECT_EQ(zoom, 160);
  const Extent empty{0, 0};
  zoom = 256;
  EXPECT_TRUE(ZoomStep(zoom, -1, &client, &empty)); // no image: plain 1:1
  EXPECT_EQ(zoom, 192);
  EXPECT_EQ(CaptureZoom({1, 1}, {100000, 100000}), 8);
  EXPECT_EQ(CaptureZoom({100000, 100000}, {1, 1}), 8192);
}

TEST(ViewZoom, FitsDownToATableStepButNeverEnlargesPastOneToOne) {
  const double f = FitFactor({4000, 3000}, {1000, 750});
  EXPECT_DOUBLE_EQ(f, 4.0);
  EXPECT_EQ(FitZoom(256, f), 64);
  EXPECT_EQ(FitZoom(4096, f), 64);
  // a small image: up to 1:1 from below, only down from above
  EXPECT_EQ(FitZoom(64, 0.5), 256);
  EXPECT_EQ(FitZoom(256, 0.5), 256);
  EXPECT_EQ(FitZoom(1024, 0.5), 512);
  EXPECT_EQ(FitZoom(1024, 0.4), 640);
  // scales that stop the fit or sit at the limits
  EXPECT_EQ(FitZoom(300, 0), 300);
  EXPECT_EQ(FitZoom(300, -2), 300);
  EXPECT_EQ(FitZoom(300, std::nan("")), 300);
  EXPECT_EQ(FitZoom(65535, 1e-300), 65535);
  EXPECT_EQ(FitZoom(256, 1e-300), 256);
  // down-steps end at 3 (mantissa 384, exponent -7)
  EXPECT_EQ(FitZoom(256, std::numeric_limits<double>::infinity()), 3);
  EXPECT_EQ(FitZoom(256, 1e300), 3);
  // 1 and 2, where the table steps truncate to the same number, still fit up to 1:1
  EXPECT_EQ(FitZoom(2, 1.0), 256);
  EXPECT_EQ(FitZoom(1, 1.0), 256);
  EXPECT_EQ(FitZoom(0, 1.0), 256);
}

TEST(ViewZoom, FitFactorNeedsAClientAreaAndAnImage) {
  EXPECT_EQ(FitFactor({100, 100}, {0, 500}), 0);
  EXPECT_EQ(FitFactor({100, 100}, {500, -1}), 0);
  EXPECT_EQ(FitFactor({0, 0}, {500, 500}), 0);
  EXPECT_DOUBLE_EQ(FitFactor({1, 1}, {500, 250}), 1.0 / 250);
  EXPECT_DOUBLE_EQ(FitFactor({1000, 10}, {500, 500}), 2.0);
  // refitting after a sub-field only reduces
  EXPECT_TRUE(NeedsRefit(256, 1.5));
  EXPECT_FALSE(NeedsRefit(128, 2.0));
  EXPECT_FALSE(NeedsRefit(256, std::nan("")));
}

TEST(ViewZoom, ZoomedSizesAreComputedIn64Bits) {
  EXPECT_EQ(ZoomedExtent(256, 1), 1);
  EXPECT_EQ(ZoomedExtent(1, 1), 0);
  EXPECT_EQ(ZoomedExtent(65535, 0x7FFFFFFF), (int64_t{65535} * 0x7FFFFFFF) >> 8);
  EXPECT_EQ(ZoomedExtent(65535, 4294967295LL), (int64_t{65535} * 4294967295LL) >> 8);
  EXPECT_EQ(ZoomedExtent(512, -5), 0);
  const Extent small = CaptureDisplaySize(16, {1, 31});
  EXPECT_EQ(small.width, 1);
  EXPECT_EQ(small.height, 1);
  const Extent big = CaptureDisplaySize(512, {640, 480});
  EXPECT_EQ(big.width, 1280);
  EXPECT_EQ(big.height, 960);
}

TEST(ViewZoom, ScrollLineSizeFollowsTheIntegerFactor) {
  EXPECT_EQ(ScrollLineSize(128, false), 1);
  EXPECT_EQ(ScrollLineSize(768, false), 3);
  EXPECT_EQ(ScrollLineSize(128, true), 2);
  EXPECT_EQ(ScrollLineSize(768, true), 4);
  EXPECT_EQ(ScrollLineSize(1024, true), 4);
  EXPECT_EQ(ScrollLineSize(65535, true), 256);
}

TEST(ViewZoom, ApplyingAZoomUpdatesTheViewFlags) {
  EXPECT_EQ(ViewFlagsAfterZoom(0x13, 512, false), 0x02);
  EXPECT_EQ(ViewFlagsAfterZoom(0x12, 512, true), 0x01);
  EXPECT_EQ(ViewFlagsAfterZoom(0x12, 256, true), 0x12);
  EXPECT_EQ(ViewFlagsAfterZoom(0xFF40, 128, true), 0xFF41);
}
