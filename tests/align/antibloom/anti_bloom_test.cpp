#include "align/antibloom/anti_bloom.h"

#include "base/array/arr_iter.h"
#include "image/geometry/sub_field.h"
#include "image/pixels/drgb16.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A one-column-wide (or wider) grey image with the given rows, listed from the top down.
Arry Column(const std::vector<uint16_t> &topDown, uint32_t width = 1) {
  Arry image;
  const auto h = static_cast<uint32_t>(topDown.size());
  CreateRGB16Image(image, width, h);
  Arr2DIter it;
  it.Init(&image);
  for (uint32_t x = 0; x < width; ++x)
    for (uint32_t y = 0; y < h; ++y)
      dRGB16::Grey(topDown[h - 1 - y]).Store(it.Seek(int32_t(x), int32_t(y)));
  return image;
}

std::vector<uint16_t> Words(const Arry &image, int word, int32_t x = 0) {
  Arr2DIter it;
  it.Init(&image);
  const auto h = static_cast<int32_t>(it.cursor[1].count);
  std::vector<uint16_t> v;
  for (int32_t y = h - 1; y >= 0; --y)
    v.push_back(dRGB16::Load(it.Seek(x, y)).w[word]);
  return v;
}

AntiBloomArea Whole(const Arry &image) {
  AntiBloomArea a;
  EXPECT_TRUE(
      AntiBloomAreaOf(nullptr, int32_t(image.DimSize(0)), int32_t(image.DimSize(1)), false, a));
  return a;
}

} // namespace

TEST(AntiBloom, CorrectionAfterBrightRun) {
  struct Case {
    const char *what;
    AntiBloomSettings s;
    std::vector<uint16_t> in, out;
    int runs;
  };
  const Case cases[] = {
      {"decay 4, strength 100: +75, +50, +25, then the correction ends",
       {100, 4, 15, 0},
       {1000, 60000, 1000, 1000, 1000, 1000, 1000},
       {1000, 60000, 1075, 1050, 1025, 1000, 1000},
       1},
      {"no decay, strength -200: every following pixel lowered, clamped at 0",
       {-200, 0, 15, 0},
       {60000, 1000, 150, 5000},
       {60000, 800, 0, 4800},
       1},
      {"a new run restarts the fade",
       {100, 4, 15, 0},
       {60000, 1000, 60000, 1000},
       {60000, 1075, 60000, 1075},
       2},
      {"tolerance 0: nothing lies above the maximum",
       {100, 4, 0, 0},
       {1000, 60000, 1000},
       {1000, 60000, 1000},
       0},
  };
  for (const Case &c : cases) {
    Arry image = Column(c.in);
    const int runs = AntiBloomPlane(image, c.s, 1, false, Whole(image), nullptr);
    EXPECT_EQ(runs, c.runs) << c.what;
    EXPECT_EQ(Words(image, 1), c.out) << c.what;
    EXPECT_EQ(Words(image, 0), c.in) << c.what << ": other planes stay";
  }
}

TEST(AntiBloom, RectangleLowInTheImageTakesTheRunFromAbove) {
  // A star in the top row, the rectangle over the bottom three rows only.
  Arry image = Column({60000, 1000, 1000, 1000, 1000, 2000});
  SubField rect;
  rect.axis[0] = {0, 1, 1};
  rect.axis[1] = {0, 3, 1};
  AntiBloomArea area;
  ASSERT_TRUE(AntiBloomAreaOf(&rect, 1, 6, true, area));
  EXPECT_EQ(area.top, 5);
  EXPECT_EQ(area.statsTop, 2);
  // The rectangle's maximum (2000, itself bright) sets the level; the star above starts the
  // correction.
  const AntiBloomSettings s{100, 0, 15, 0};
  EXPECT_EQ(AntiBloomPlane(image, s, 0, false, area, nullptr), 2);
  EXPECT_EQ(Words(image, 0), (std::vector<uint16_t>{60000, 1100, 1100, 1100, 1100, 2000}));
}

TEST(AntiBloom, MosaicPlaneTouchesOnlyItsSites) {
  // 2 columns x 4 rows; plane 0 = even column, even row (rows counted from the bottom).
  Arry image = Column({1000, 1000, 60000, 60000}, 2);
  const AntiBloomSettings s{100, 0, 15, 0};
  // Plane 0 (column 0, rows 0 and 2): bright at row 0 only, which is walked last: no change.
  EXPECT_EQ(AntiBloomPlane(image, s, 0, true, Whole(image), nullptr), 1);
  EXPECT_EQ(Words(image, 0, 0), (std::vector<uint16_t>{1000, 1000, 60000, 60000}));
  // Turned over, plane 1 (column 1, even rows) is corrected below its bright site only.
  Arry turned = Column({60000, 60000, 1000, 1000}, 2);
  EXPECT_EQ(AntiBloomPlane(turned, s, 1, true, Whole(turned), nullptr), 1);
  EXPECT_EQ(Words(turned, 0, 1), (std::vector<uint16_t>{60000, 60000, 1000, 1100}));
  EXPECT_EQ(Words(turned, 2, 1), (std::vector<uint16_t>{60000, 60000, 1000, 1100}))
      << "a grey mosaic keeps its words equal";
  EXPECT_EQ(Words(turned, 0, 0), (std::vector<uint16_t>{60000, 60000, 1000, 1000}));
}

TEST(AntiBloom, FlatWeightsTheBrightnessTest) {
  // Without the flat the first pixel is the brightest; the flat halves it, so the second one
  // (weight 1) is bright and corrects the third.
  Arry image = Column({40000, 30000, 1000});
  Arry flat = Column({32768, 65535, 65535});
  const AntiBloomSettings s{100, 0, 15, 1};
  EXPECT_EQ(AntiBloomPlane(image, s, 0, false, Whole(image), &flat), 1);
  EXPECT_EQ(Words(image, 0), (std::vector<uint16_t>{40000, 30000, 1100}));
}

TEST(AntiBloom, TinyAndEmptyAreasReadNothingOutside) {
  Arry one = Column({500});
  EXPECT_EQ(AntiBloomPlane(one, {100, 4, 15, 0}, 0, false, Whole(one), nullptr), 1);
  EXPECT_EQ(Words(one, 0), (std::vector<uint16_t>{500}));
  Arry mosaic = Column({500});
  EXPECT_EQ(AntiBloomPlane(mosaic, {100, 4, 15, 0}, 3, true, Whole(mosaic), nullptr), 0);
  SubField outside;
  outside.axis[0] = {5, 3, 1};
  AntiBloomArea area;
  EXPECT_FALSE(AntiBloomAreaOf(&outside, 1, 1, false, area));
}
