/*
 * Checks how one image axis is cut into overlapping tiles and how two axes combine into a walk
 * over an image. Fit turns a requested size, stride and margin into the values really used, and
 * the iterator then steps through both axes until Next returns false. The walk is judged by its
 * effect: tiles stay inside the image, no pixel is left out, and Count agrees with the tiles
 * visited.
 */
#include "image/surface/tile_iter.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

TEST(TileGrid, FitStretchesTheStrideSoTheLastTileEndsAtTheEdge) {
  TileAxis a;
  // size 100, stride 80 (overlap 20), margin 10 over 1000: 12 full strides do not reach, so 13
  // tiles with stride 76, size 96 and margin 96 x 10 / 100
  a.Fit(100, 80, 10, 1000);
  EXPECT_EQ(a.step, 76);
  EXPECT_EQ(a.size, 96);
  EXPECT_EQ(a.overlap, 9);
  EXPECT_EQ(a.count, 13);
  EXPECT_EQ(a.count, (1000 - a.size + a.step - 1) / a.step + 1);
  a.Seek(12);
  // Thirteen tiles at stride 76 would end at 12 x 76 + 96 = 1008, so the last start has to move
  // back to 904.
  EXPECT_EQ(a.start + a.size, 1000);
  EXPECT_EQ(a.HalfWidth(), 96 - 9 - 48);

  // one tile: no margin
  a.Fit(100, 80, 10, 150);
  EXPECT_EQ(a.count, 2);
  a.Fit(100, 10, 10, 101);
  EXPECT_EQ(a.count, 2);
  a.Fit(100, 100, 30, 199);
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.size, 100);
  a.Fit(100, 100, 30, 100);
  EXPECT_EQ(a.count, 1);
  EXPECT_EQ(a.overlap, 0);

  // the stacking proportions
  TileAxis b;
  // Adjust has to match a Fit with stride 5/8 and margin 1/8 of the size: 125 and 25 for 200.
  a.Adjust(200, 1000);
  b.Fit(200, 125, 25, 1000);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.step, b.step);
  EXPECT_EQ(a.overlap, b.overlap);
  EXPECT_EQ(a.count, b.count);
}

TEST(TileGrid, WalkCoversTheImageForAnyRequest) {
  struct Case {
    int32_t size, stride, margin, width, height;
  } cases[] = {
      {64, 48, 8, 1000, 700}, {64, 48, 8, 1, 1},       {0, 0, 0, 3, 2},
      {1, 1, 0, 5, 1},        {INT32_MAX, 1, 1, 9, 9}, {50, 0, -5, 200, 120},
      {50, -7, 500, 200, 51}, {50, 90, 0, 200, 120},   {2, 1, 1, 7, 3},
  };
  for (const Case &c : cases) {
    TileIter it;
    it.x.Fit(c.size, c.stride, c.margin, c.width);
    it.y.Fit(c.size, c.stride, c.margin, c.height);
    std::vector<int> covered(static_cast<size_t>(c.width) * c.height, 0);
    int64_t tiles = 0;
    // Fit leaves both axes on their first tile, so the body must run before Next.
    do {
      ++tiles;
      ASSERT_GE(it.x.start, 0);
      ASSERT_GE(it.y.start, 0);
      ASSERT_LE(it.x.start + it.x.size, c.width);
      ASSERT_LE(it.y.start + it.y.size, c.height);
      ASSERT_GE(it.x.overlap, 0);
      ASSERT_GE(it.x.HalfWidth(), 0);
      for (int32_t x = it.x.start; x < it.x.start + it.x.size; ++x)
        for (int32_t y = it.y.start; y < it.y.start + it.y.size; ++y)
          covered[static_cast<size_t>(x) * c.height + y] = 1;
      if (it.x.IsLast()) {
        EXPECT_EQ(it.x.start + it.x.size, c.width);
      }
    } while (it.Next());
    EXPECT_EQ(tiles, it.Count()) << c.size << " " << c.stride;
    for (int v : covered)
      ASSERT_EQ(v, 1) << c.size << " " << c.stride;
  }
}

TEST(TileGrid, CountDoesNotWrap) {
  TileIter it;
  it.Init(1, 100000, 100000);
  // 100000 x 100000 tiles do not fit in 32 bits.
  EXPECT_EQ(it.Count(), 10000000000LL);
  it.Init(8, 0, 100);
  EXPECT_EQ(it.Count(), 0);
}
