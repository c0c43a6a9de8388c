/*
 * Checks a rectangular selection of start, count and step per axis: its undefined state, the
 * offset of its centre from the image centre, and its 24-byte record. RoundToSubPixel() is tested
 * beside it, as both work in 256ths of a pixel.
 */
#include "image/geometry/sub_field.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SubField, ResetAndDefinedAxes) {
  SubField f;
  f.axis[0] = {5, 10, 2};
  f.axis[1] = {1, 0, 3};
  EXPECT_TRUE(f.axis[0].IsDefined());
  EXPECT_FALSE(f.axis[1].IsDefined()); // count 0
  f.Reset();
  for (const SubFieldAxis &a : f.axis) {
    EXPECT_EQ(a.start, 0);
    EXPECT_EQ(a.count, 0xFFFFFFFFu);
    EXPECT_EQ(a.step, 1);
    EXPECT_FALSE(a.IsDefined()); // −1 as a signed number
  }
}

// The result is (2 * start + count - size) * 128. For start 10, count 100 and size 200 that is -80
// * 128 = -10240, or 40 pixels left of the centre. An undefined axis gives 0.
TEST(SubField, CentreShift) {
  SubField f;
  f.Reset();
  EXPECT_EQ(f.CentreShift(0, 200), 0);
  f.axis[0] = {10, 100, 1};
  f.axis[1] = {50, 100, 1};
  EXPECT_EQ(f.CentreShift(0, 200), -10240);
  EXPECT_EQ(f.CentreShift(1, 200), 0); // centred
  EXPECT_EQ(f.CentreShift(1, 100), (100 + 100 - 100) * 128);
}

TEST(SubField, RoundToSubPixel) {
  // Halves round down: the offset added is (c − 1)/2, truncated.
  struct Case {
    // b sets the grid step 256 >> b. With b = 2 the step is 64 and the offset 31, so 96 gives 127
    // and drops to 64, while 97 gives 128. Negative values go down too: -300 + 63 = -237 becomes
    // -256.
    int32_t v;
    int b;
    int32_t out;
  } cases[] = {
      {300, 1, 256}, {300, 8, 300},   {300, 0, 256},  {383, 0, 256}, {384, 0, 256},
      {385, 0, 512}, {-300, 1, -256}, {100, 2, 128},  {96, 2, 64},   {97, 2, 128},
      {94, 2, 64},   {300, 9, 300},   {300, -1, 256},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RoundToSubPixel(c.v, c.b), c.out) << c.v << " " << c.b;
}

TEST(SubField, RecordLayout) {
  SubField f;
  f.axis[0] = {-2, 0xFFFFFFFFu, 1};
  f.axis[1] = {0x01020304, 640, 2};
  unsigned char b[SubField::kRecordSize];
  f.Store(b);
  const unsigned char expect[24] = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0,
                                    4,    3,    2,    1,    0x80, 2,    0,    0,    2, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(b, expect, sizeof b));
  SubField back;
  back.Load(b);
  EXPECT_EQ(back.axis[0].start, -2);
  EXPECT_EQ(back.axis[0].count, 0xFFFFFFFFu);
  EXPECT_EQ(back.axis[1].start, 0x01020304);
  EXPECT_EQ(back.axis[1].count, 640u);
  EXPECT_EQ(back.axis[1].step, 2);
}
