// The stacking set-up with a sum covering every frame: the total-size run reads the sizes and
// the set-up refuses a size beyond memory with its message instead of allocating a wrapped
// size, and a stack whose sums, clipping sums and frames together exceed the memory there is
// before it starts; a frame whose alignment is no number leaves the size alone.

#include "../align/align_fixture.h"

#include "stack/job/stack_job.h"
#include "support/memory_group.h"

#include <cstdio>
#include <limits>

namespace {

using namespace aligntest;

class TotalSizeSetupTest : public FramesWindowTest {
protected:
  BitmapView *WithFrames(Scratch &scratch, float dx) {
    BitmapView *v = FramesWindowTest::WithFrames(scratch, std::vector<Injected>(2), kW, kH, 20);
    if (!v)
      return nullptr;
    MarkFramesAligned(*v->List());
    v->List()->Entry(1)->alignment.dx = dx;
    Paint(*v);
    return v;
  }
  static constexpr int kW = 64, kH = 48;
};

} // namespace

TEST_F(TotalSizeSetupTest, SizeBeyondMemoryIsRefusedWithItsMessage) {
  uitest::Prompts prompts;
  prompts.AnswerMessageBox(IDOK, "Bildaddition abgebrochen: Nicht genug Speicher verfügbar!");
  Scratch scratch;
  // 2^40 pixels to the side: 32-bit extents would wrap to a small size.
  BitmapView *v = WithFrames(scratch, 256.0f * 1099511627776.0f);
  ASSERT_NE(v, nullptr);
  Arry image;
  image.Assign(*v->CurrentImage(), 0);
  EXPECT_EQ(v->StackSetup(image, StackOptTotalSize), nullptr);
  EXPECT_EQ(prompts.PendingAnswers(), 0u);
  EXPECT_EQ(v->CurrentStackJob(), nullptr);
  // The run read the sizes into the list.
  EXPECT_EQ(v->List()->Entry(1)->width, kW);
  EXPECT_EQ(v->List()->Entry(2)->height, kH);
}

TEST_F(TotalSizeSetupTest, AlignmentThatIsNoNumberLeavesTheSize) {
  uitest::Prompts prompts;
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, std::numeric_limits<float>::quiet_NaN());
  ASSERT_NE(v, nullptr);
  Arry image;
  image.Assign(*v->CurrentImage(), 0);
  BitmapView *result = v->StackSetup(image, StackOptTotalSize);
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result->CurrentStackJob(), nullptr);
  EXPECT_EQ(result->CurrentStackJob()->accumulator.Width(), kW);
  EXPECT_EQ(result->CurrentStackJob()->accumulator.Height(), kH);
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->RunningStackDialog() == nullptr; }, 20000));
}

TEST_F(TotalSizeSetupTest, AStackIsRefusedBeforeItStartsWhenAllItHoldsExceedsTheRoom) {
  // The second frame 100000 pixels off: a grey sum of 100064 x 48 pixels, whose sums take 73 MB
  // (as many as the sums of a colour stack); clipping with a map of the pixels clipped holds 110
  // MB together. In a control group that leaves 96 MB the stack that adds starts and ends; the one
  // that clips and keeps the map is refused before it starts, with both sizes.
  Scratch scratch;
  BitmapView *v = WithFrames(scratch, 256.0f * 100000.0f); // in 1/256 of a pixel
  ASSERT_NE(v, nullptr);
  testlimits::MemoryGroup group(uint64_t{4} << 30, (uint64_t{4} << 30) - (uint64_t{96} << 20));
  {
    uitest::Prompts prompts;
    prompts.AnswerMessageBox(IDOK, "Nicht ausreichend Speicher verfügbar!\nDas Bild braucht ");
    Arry image;
    image.Assign(*v->CurrentImage(), 0);
    DropKeptBlocks(); // they would count as room
    EXPECT_EQ(v->StackSetup(image, StackOptTotalSize | StackOptSigma | StackOptStartMean |
                                       StackOptRejectionMap),
              nullptr);
    EXPECT_EQ(prompts.PendingAnswers(), 0u);
    EXPECT_EQ(v->CurrentStackJob(), nullptr);
    unsigned long long need = 0, room = 0;
    ASSERT_FALSE(prompts.Records().empty());
    ASSERT_EQ(std::sscanf(prompts.Records().back().text.c_str(),
                          "Nicht ausreichend Speicher verfügbar!\nDas Bild braucht %llu MB, "
                          "verfügbar sind %llu MB.",
                          &need, &room),
              2);
    EXPECT_EQ(need, 110u);
    EXPECT_LE(room, 96u);
  }
  uitest::Prompts prompts;
  Arry image;
  image.Assign(*v->CurrentImage(), 0);
  BitmapView *result = v->StackSetup(image, StackOptTotalSize);
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result->CurrentStackJob(), nullptr);
  EXPECT_EQ(result->CurrentStackJob()->accumulator.Width(), 100064);
  ASSERT_TRUE(uitest::PumpUntil([&] { return result->RunningStackDialog() == nullptr; }, 20000));
}
