// What a stack holds together, told before it is allocated: the sums, the second accumulator of
// clipping, the map of the pixels clipped, and the frames in hand and read ahead.

#include "stack/job/total_size.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

} // namespace

TEST(StackMemory, AllTheStackHoldsIsCounted) {
  // A 24-MP sum (6000 x 4000): 16 bytes a pixel of sums, 24 more of clipping sums, 8 of a map;
  // a grey stack that clips, 8 and 8; frames of 250 MB, the one in hand and one ahead.
  const uint64_t pixels = 6000 * 4000, frame = 250 * kMiB;
  const struct {
    const char *what;
    StackHolds holds;
    double scale;
    uint64_t bytes;
  } cases[] = {
      {"sums alone", {}, 1.0, pixels * 16},
      {"clipping", {.clipping = true}, 1.0, pixels * 40},
      {"clipping, grey", {.greySums = true, .clipping = true}, 1.0, pixels * 16},
      {"clipping and a map", {.clipping = true, .rejectionMap = true}, 1.0, pixels * 48},
      {"frames", {.frameBytes = frame}, 1.0, pixels * 16 + 2 * frame},
      {"twice the scale", {.clipping = true}, 2.0, pixels * 4 * 40},
  };
  for (const auto &c : cases)
    EXPECT_EQ(StackBytes(6000, 4000, c.scale, c.holds), c.bytes) << c.what;
  EXPECT_EQ(StackBytes(0, 4000, 1.0, {}), UINT64_MAX);
  EXPECT_EQ(StackBytes(6000, 4000, 0.0, {}), UINT64_MAX);

  // The frames read ahead take what the room leaves beside the stack, the budget at most; the two
  // frames the stack counts are theirs as well.
  const uint64_t stack = StackBytes(6000, 4000, 1.0, {.clipping = true, .frameBytes = frame});
  EXPECT_EQ(StackReadAheadBytes(768 * kMiB, stack + 4096 * kMiB, stack, frame), 768 * kMiB);
  EXPECT_EQ(StackReadAheadBytes(768 * kMiB, stack + 100 * kMiB, stack, frame), 600 * kMiB);
  EXPECT_EQ(StackReadAheadBytes(768 * kMiB, stack, stack, frame), 500 * kMiB);
}
