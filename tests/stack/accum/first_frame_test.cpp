// The master's fast path into the sums (SetFirstFrame) against adding the same frame through
// the corrections by whole pixels: the same values for every pixel, through dark and flat, with
// and without signs kept, on a frame whose size cuts the tiles of the walk.

#include "accum_test_support.h"

#include "image/decode/load_context.h"
#include "stack/accum/rejection_controller.h"
#include "stack/accum/work_image.h"
#include "image/calib/corr_iter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace accum_test;

TEST(WorkImage, FirstFrameEqualsTheFrameAddedThroughTheCorrections) {
  constexpr int32_t W = 131, H = 70;
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> u(0, 60000);
  Arry frame = MakeImage(W, H, [&](int32_t, int32_t) {
    return dRGB16::Make(static_cast<uint16_t>(u(rng)), static_cast<uint16_t>(u(rng)),
                        static_cast<uint16_t>(u(rng)), dRGB16PlainTag);
  });
  Arry dark = MakeImage(W, H, [&](int32_t x, int32_t y) {
    return dRGB16::Grey(static_cast<uint16_t>(200 + (x * 13 + y * 7) % 900));
  });
  Arry flat = MakeImage(W, H, [&](int32_t x, int32_t y) {
    return dRGB16::Grey(static_cast<uint16_t>(20000 + (x * 31 + y * 17) % 9000));
  });
  std::vector<float> table(kFlatTableSize);
  for (int v = 0; v < kFlatTableSize; ++v)
    table[v] = v > 0 ? 21000.0f / static_cast<float>(v) : 1.0f;

  for (const bool keepSign : {false, true}) {
    SCOPED_TRACE(keepSign ? "signs kept" : "unsigned");
    CorrIter corr;
    corr.SetDark(&dark, nullptr);
    corr.SetFlat(&flat, nullptr);
    corr.SetFlatTable(table.data());
    corr.SetMode(3);
    corr.keepSign = keepSign ? 1 : 0;
    corr.pedestal[1] = 150;

    WorkImage first, added;
    first.AllocatePlain(W, H);
    added.AllocatePlain(W, H);
    added.Clear(false);
    Arr2DIter it;
    it.Init(&frame);
    first.SetFirstFrame(it, corr);
    ImageFileIter loaded(&frame);
    RejectionController rc;
    ASSERT_TRUE(AddFrameCorrected(added, loaded, ImageAlignment(), corr, 0, rc));
    int differing = 0;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const HiResPixel &a = first.At(x, y), &b = added.At(x, y);
        differing += a.r != b.r || a.g != b.g || a.b != b.b || a.w != 1;
      }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(first.frames, 1u);
  }
}
