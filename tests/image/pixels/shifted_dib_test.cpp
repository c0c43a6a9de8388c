#include "image/pixels/area_skip.h"
#include "image/pixels/shifted_dib.h"

#include "image/pixels/image_iters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// 4 x 3 bitmap whose pixel (x, y) has B = 10x + 1, G = 100 + y, R = 200.
std::unique_ptr<Dib> Ramp() {
  auto dib = CreateDib24(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t *p = dib->Row(y) + 3 * x;
      p[0] = static_cast<uint8_t>(10 * x + 1);
      p[1] = static_cast<uint8_t>(100 + y);
      p[2] = 200;
    }
  return dib;
}

std::vector<int> Blues(ShiftedDibIter &it) {
  std::vector<int> b;
  do
    b.push_back(it.Pixel()[0]);
  while (it.Next() && b.size() < 100);
  return b;
}

TEST(ShiftedDibIter, WindowsPartlyAndWhollyOutside) {
  auto dib = Ramp();
  ShiftedDibIter it;
  ASSERT_TRUE(it.Attach(dib.get()));
  struct Case {
    ArryRange x, y;
    std::vector<int> blues;
  } cases[] = {
      {{-3, 6, 1}, {0, 1, 1}, {0, 0, 0, 1, 11, 21}},
      {{-5, 2, 1}, {0, 2, 1}, {0, 0, 0, 0}},    // wholly left: zero, 4 steps
      {{1, 2, 1}, {1, 2, 1}, {11, 21, 11, 21}}, // wholly inside
      {{2, 4, 1}, {2, 1, 1}, {21, 31, 0, 0}},   // leaves on the right
      {{0, 2, 1}, {-1, 2, 1}, {0, 0, 1, 11}},   // enters from below
      {{0, 1, 1}, {3, 2, 1}, {0, 0}},           // wholly above
  };
  for (const Case &c : cases) {
    it.SetWindow(c.x, c.y);
    EXPECT_EQ(Blues(it), c.blues) << c.x.start << "," << c.y.start;
  }
}

TEST(ShiftedDibIter, FractionsBlendWithRightAndUpperNeighbours) {
  auto dib = Ramp();
  ShiftedDibIter it;
  it.Attach(dib.get());
  it.SetWindow({0, 2, 1}, {0, 2, 1});
  it.SetFraction(0x180, 0); // low byte 0x80: half a pixel in x
  // B: (11 x 128 + 1 x 128) >> 8 = 6.
  EXPECT_EQ(it.Pixel()[0], 6);
  EXPECT_EQ(it.Pixel()[1], 100);
  it.SetFraction(64, 128);
  // Both: ((1 x 128 + 1 x 128) x 192 >> 16) + ((11 x 128 + 11 x 128) x 64 >> 16) = 0 + 2;
  // G: ((100 x 128 + 101 x 128) x 192 >> 16) + ((100 x 128 + 101 x 128) x 64 >> 16) = 75 + 25.
  EXPECT_EQ(it.Pixel()[0], 2);
  EXPECT_EQ(it.Pixel()[1], 100);
  // At the bitmap's last column there is no right neighbour.
  it.SetWindow({3, 1, 1}, {2, 1, 1});
  it.SetFraction(128, 128);
  EXPECT_EQ(it.Pixel()[0], 31);
}

TEST(AreaSkipIter, SkipsRectangleOrRegions) {
  Arry image;
  CreateRGB16Image(image, 4, 3);
  Arr2DIter it;
  it.Init(&image);
  AreaSkipIter skip(it);
  const int32_t rect[4] = {0, 2, 0, 1}; // x 0..1 of row 0
  skip.SetRect(rect);
  ASSERT_TRUE(skip.SkipExcluded());
  EXPECT_EQ(it.cursor[0].index, 2);

  // Regions in image coordinates, tested with the sub-field's origin.
  const uint32_t counts[2] = {4, 2};
  Arry regions(ArrDouble, 2, counts);
  const double r[2][4] = {{1, 1, 1, 1}, {2, 2, 1, 2}}; // (1,1) 1x1 and (2,1) 2x2
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 4; ++k)
      std::memcpy(CheckedElem2D(regions, k, i), &r[i][k], 8);
  it.Init(&image);
  const ArryRange sub[2] = {{1, 3, 1}, {1, 2, 1}};
  skip.SetRegions(&regions, sub);
  // (0, 0) of the sub-field is image (1, 1): excluded, so are (2..3, 1..2).
  ASSERT_TRUE(skip.SkipExcluded());
  EXPECT_EQ(it.cursor[0].index, 0);
  EXPECT_EQ(it.cursor[1].index, 1);
  it.Next();
  ASSERT_TRUE(skip.SkipExcluded() == false); // the rest of the sub-field is excluded
}

} // namespace
