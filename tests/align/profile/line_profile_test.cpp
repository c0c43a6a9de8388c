/*
 * Checks how line profiles are summed, averaged and normalised, on records small enough to work
 * out by hand. LineProfileIter walks the image once per profile: Init sizes the profiles, Select
 * picks rows or columns, Rewind goes to the first pixel, and Add and Next alternate until Next
 * returns false. LineProfile then turns sums and counts into averages or into factors around a
 * mean, for the channels enabled in ChannelSelect. A value whose count is 0 must stay untouched.
 */
#include "align/profile/line_profile.h"

#include "image/pixels/drgb16.h"

#include <gtest/gtest.h>

namespace {

LineProfileRecord Rec(int32_t r, int32_t g, int32_t b, uint32_t cr, uint32_t cg, uint32_t cb) {
  LineProfileRecord rec;
  rec.value[0] = r, rec.value[1] = g, rec.value[2] = b;
  rec.count[0] = cr, rec.count[1] = cg, rec.count[2] = cb;
  return rec;
}

} // namespace

TEST(LineProfile, IteratorSumsPerRowAndPerColumn) {
  // 3 columns, 2 rows: each pixel contributes x + 10 y to red.
  Arry image;
  CreateRGB16Image(image, 3, 2);
  LineProfileIter it;
  ASSERT_TRUE(it.Init(&image));
  ASSERT_EQ(it.profiles[0].Length(), 2u);
  ASSERT_EQ(it.profiles[1].Length(), 3u);
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(it.Select(k));
    it.Rewind();
    // The cursor already stands on a pixel after Rewind; testing Next first would skip it.
    do
      it.Add(0, it.cursor[0].index + 10 * it.cursor[1].index);
    while (it.Next());
  }
  EXPECT_EQ(it.profiles[0].records[0].value[0], 0 + 1 + 2);
  // Row 1 adds 10 + 11 + 12 = 33; below, column 2 adds 2 + 12 = 14.
  EXPECT_EQ(it.profiles[0].records[1].value[0], 30 + 3);
  EXPECT_EQ(it.profiles[0].records[1].count[0], 3u);
  EXPECT_EQ(it.profiles[1].records[2].value[0], 2 + 12);
  EXPECT_EQ(it.profiles[1].records[2].count[0], 2u);
  // Add was called for channel 0 only, so green has no counts.
  EXPECT_EQ(it.profiles[1].records[0].count[1], 0u);

  LineProfileIter rowsOnly(LineProfileIter::kRows);
  ASSERT_TRUE(rowsOnly.Init(&image));
  EXPECT_TRUE(rowsOnly.Select(0));
  EXPECT_FALSE(rowsOnly.Select(1));
  EXPECT_EQ(rowsOnly.profiles[1].Length(), 0u);
}

TEST(LineProfile, AverageKeepsRecordsWithCountZeroOrOne) {
  LineProfile p;
  p.records = {Rec(7, 5, -7, 0, 1, 2), Rec(9, 10, 11, 3, 3, 3)};
  p.Average();
  EXPECT_EQ(p.records[0].value[0], 7);
  EXPECT_EQ(p.records[0].value[1], 5);
  EXPECT_EQ(p.records[0].value[2], -3); // signed division truncates toward zero
  EXPECT_EQ(p.records[1].value[1], 3);
}

TEST(LineProfile, MinimumNeverAboveZeroAndOnlyOverEnabledData) {
  LineProfile p;
  p.records = {Rec(5, 6, 7, 1, 1, 1), Rec(8, -40, 9, 1, 1, 1), Rec(-99, 4, 4, 0, 1, 1)};
  ChannelSelect s;
  EXPECT_EQ(p.Minimum(s), -40); // red -99 has no count
  // With green off the −40 drops out, and the values left with a count, 5, 8, 7, 9 and 4, are all
  // above 0.
  s.enabled[1] = 0;
  EXPECT_EQ(p.Minimum(s), 0); // all enabled values positive
  s.enabled[0] = s.enabled[2] = 0;
  EXPECT_EQ(p.Minimum(s), 0);
}

TEST(LineProfile, NormaliseDividesByTheMean) {
  LineProfile p;
  // Sums of two values per row; the green channel has no data at all.
  p.records = {Rec(2 * 4096, 0, 100, 2, 0, 1), Rec(2 * 4200, 0, 300, 2, 0, 1),
               Rec(2 * 3992, 0, 0, 2, 0, 0)};
  ChannelSelect s;
  float mean = 0;
  s.channel = 1;
  EXPECT_FALSE(p.Mean(s, mean));
  // Red averages 4096, 4200 and 3992 per row, with mean 4096, so row 1 becomes 4200 / 4096 =
  // 1.0254. Blue has the mean 200 of 100 and 300, as its row without a count is left out.
  p.Normalise(s);
  EXPECT_FLOAT_EQ(p.records[0].Factor(0), 1.0f);
  EXPECT_NEAR(p.records[1].Factor(0), 1.0254, 1e-4);
  EXPECT_NEAR(p.records[2].Factor(0), 0.9746, 1e-4);
  EXPECT_FLOAT_EQ(p.records[0].Factor(2), 0.5f);
  EXPECT_FLOAT_EQ(p.records[1].Factor(2), 1.5f);
  EXPECT_EQ(p.records[2].value[2], 0); // no count: untouched
  EXPECT_EQ(p.records[0].value[1], 0); // channel without data skipped
}

TEST(LineProfile, TogetherPoolsTheEnabledChannels) {
  LineProfile p;
  p.records = {Rec(100, 300, 1000, 1, 1, 1), Rec(100, 300, 1000, 1, 1, 1)};
  ChannelSelect s;
  s.together = 1;
  s.enabled[2] = 0;
  float mean = 0;
  // Red 100 and green 300 pool to 200; counting the disabled blue as well would give about 467.
  ASSERT_TRUE(p.Mean(s, mean));
  EXPECT_FLOAT_EQ(mean, 200.0f);
  p.Normalise(s);
  EXPECT_FLOAT_EQ(p.records[0].Factor(0), 0.5f);
  EXPECT_FLOAT_EQ(p.records[1].Factor(1), 1.5f);
  EXPECT_EQ(p.records[0].value[2], 1000); // not enabled

  LineProfile empty;
  empty.records = {Rec(5, 5, 5, 0, 0, 0)};
  // No counts means no mean to divide by, so the value must survive.
  empty.Normalise(s);
  EXPECT_EQ(empty.records[0].value[0], 5);
}
