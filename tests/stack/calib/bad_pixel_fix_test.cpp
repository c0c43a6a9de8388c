#include "base/array/arry.h"
#include "image/calib/bad_pixel_fix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

using Offsets = std::set<std::pair<int, int>>;

Offsets Ring(const BadPixelRings &r, size_t ring) {
  Offsets out;
  const uint32_t begin = ring == 0 ? 0 : r.ringEnd[ring - 1];
  for (uint32_t k = begin; k < r.ringEnd[ring]; ++k)
    out.emplace(r.dx[k], r.dy[k]);
  return out;
}

// A width x height image of 8-byte pixels, rows bottom-up; y counts from the top.
struct Image {
  Arry array;
  int width, height;
  Image(int w, int h) : width(w), height(h) {
    const uint32_t counts[2] = {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    array.Create(ArrDouble, 2, counts);
  }
  uint16_t *At(int x, int y) const {
    return reinterpret_cast<uint16_t *>(array.FirstElementPtr() + x * array.Dim(0).ByteStep() +
                                        (height - 1 - y) * array.Dim(1).ByteStep());
  }
  void Fill(uint16_t r, uint16_t g, uint16_t b) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint16_t *p = At(x, y);
        p[0] = r, p[1] = g, p[2] = b, p[3] = 0xBF8D;
      }
  }
};

struct List {
  Arry array;
  BadPixelList view;
  explicit List(std::vector<BadPixelEntry> e, int32_t height = 0) {
    BadPixelList::Build(view, e.data(), static_cast<uint32_t>(e.size()), nullptr, height, array);
  }
};

} // namespace

TEST(BadPixelRings, FirstRingsOfEachLayout) {
  const BadPixelRings plain = BadPixelRings::Make(1, false, false);
  EXPECT_EQ(Ring(plain, 0), (Offsets{{1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}));
  EXPECT_EQ(Ring(plain, 1), (Offsets{{2, 0},
                                     {-2, 0},
                                     {2, 1},
                                     {2, -1},
                                     {-2, 1},
                                     {-2, -1},
                                     {1, 2},
                                     {1, -2},
                                     {-1, 2},
                                     {-1, -2},
                                     {0, 2},
                                     {0, -2}}));
  const BadPixelRings redBlue = BadPixelRings::Make(2, false, false);
  EXPECT_EQ(Ring(redBlue, 0), (Offsets{{2, 0}, {-2, 0}, {0, 2}, {0, -2}}));
  EXPECT_EQ(Ring(redBlue, 1),
            (Offsets{{4, 0}, {-4, 0}, {2, 2}, {2, -2}, {-2, 2}, {-2, -2}, {0, 4}, {0, -4}}));
  const BadPixelRings green = BadPixelRings::Make(1, true, false);
  EXPECT_EQ(Ring(green, 0), (Offsets{{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}));
  // Starting one ring further out skips the first ring.
  EXPECT_EQ(Ring(BadPixelRings::Make(1, false, true), 0), Ring(plain, 1));
}

TEST(BadPixelRings, RingsCoverTheDiscOnceUpToTheLastRadius) {
  for (int step : {1, 2}) {
    const BadPixelRings r = BadPixelRings::Make(step, step == 1, false);
    std::set<std::pair<int, int>> seen;
    for (size_t k = 0; k < r.dx.size(); ++k) {
      EXPECT_TRUE(seen.emplace(r.dx[k], r.dy[k]).second) << "twice: " << r.dx[k] << "," << r.dy[k];
      EXPECT_EQ((r.dx[k] + r.dy[k]) % 2, 0);
    }
    // The last ring lies beyond radius 50 (51 or 52), none before it does.
    EXPECT_EQ(r.ringEnd.size(), static_cast<size_t>(51 / step + (step == 2 ? 1 : 0)));
    const int odd = step == 1 ? 1 : 0; // green sites keep dx + dy even
    EXPECT_TRUE(seen.count({50 + step, odd}));
    EXPECT_FALSE(seen.count({50 + 2 * step, odd}));
  }
}

TEST(BadPixelFix, RgbPixelTakesItsSixRingOneNeighbours) {
  Image img(7, 7);
  img.Fill(100, 200, 300);
  const int vals[6][3] = {{2, 3, 10}, {4, 3, 20}, {2, 2, 30}, {4, 2, 40}, {2, 4, 50}, {4, 4, 60}};
  for (auto &v : vals)
    img.At(v[0], v[1])[0] = static_cast<uint16_t>(v[2]);
  img.At(3, 2)[0] = 9999; // straight above and below are not in ring 1
  img.At(3, 4)[0] = 9999;
  img.At(3, 3)[0] = 7;
  List list({{3, 3, 7}});
  EXPECT_TRUE(list.view.InterpolateImage(img.array, -1));
  EXPECT_EQ(img.At(3, 3)[0], (10 + 20 + 30 + 40 + 50 + 60) / 6);
  EXPECT_EQ(img.At(3, 3)[1], 200);
  EXPECT_EQ(img.At(3, 3)[3], 0xBF8D);
}

TEST(BadPixelFix, ChannelsSearchOnSeparately) {
  Image img(9, 9);
  img.Fill(500, 600, 700);
  // Ring 1 of (4, 4) is bad in red only; ring 2 has good red.
  std::vector<BadPixelEntry> e = {{4, 4, 3}};
  for (auto [dx, dy] :
       std::vector<std::pair<int, int>>{{1, 0}, {-1, 0}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}) {
    e.push_back({static_cast<int16_t>(4 + dx), static_cast<int16_t>(4 + dy), 1});
    img.At(4 + dx, 4 + dy)[0] = 1; // bad red values that must not be used
    img.At(4 + dx, 4 + dy)[1] = 610;
  }
  img.At(4, 4)[0] = img.At(4, 4)[1] = 0;
  List list(e);
  list.view.InterpolateImage(img.array, -1);
  EXPECT_EQ(img.At(4, 4)[1], 610); // green from ring 1
  EXPECT_EQ(img.At(4, 4)[0], 500); // red from ring 2
  EXPECT_EQ(img.At(4, 4)[2], 700); // blue was not listed
}

TEST(BadPixelFix, WholeColumnFromLeftAndRight) {
  Image img(5, 4);
  img.Fill(0, 0, 0);
  for (int y = 0; y < 4; ++y) {
    img.At(1, y)[0] = 100;
    img.At(3, y)[0] = 300;
    img.At(2, y)[0] = 60000;
  }
  List list({{2, -1, 7}});
  list.view.InterpolateImage(img.array, -1);
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(img.At(2, y)[0], 200) << y;
}

TEST(BadPixelFix, MosaicRedSiteUsesRedSitesTwoAway) {
  Image img(8, 8);
  img.Fill(50, 50, 50);
  // Code 0: red and blue where x and the stored row r have different parity.
  const int x = 3, y = 3; // stored row 4: x odd, r even -> red or blue
  const int r = 8 - 1 - y;
  ASSERT_NE(x % 2, r % 2);
  img.At(x + 2, y)[0] = 100;
  img.At(x - 2, y)[0] = 200;
  img.At(x, y + 2)[0] = 300;
  img.At(x, y - 2)[0] = 400;
  img.At(x + 1, y + 1)[0] = 9000; // green diagonals must not count
  img.At(x, y)[0] = 1;
  List list({{static_cast<int16_t>(x), static_cast<int16_t>(y), 7}});
  list.view.InterpolateImage(img.array, 0);
  EXPECT_EQ(img.At(x, y)[0], 250);
  // A green site takes its diagonals.
  Image g(6, 6);
  g.Fill(0, 0, 0);
  const int gx = 2, gy = 2; // stored row 3: x even, r odd -> different... pick a green one
  const int gr = 6 - 1 - gy;
  ASSERT_NE(gx % 2, gr % 2); // red/blue under code 0; code 1 flips it to green
  g.At(gx + 1, gy + 1)[0] = 10;
  g.At(gx - 1, gy + 1)[0] = 20;
  g.At(gx + 1, gy - 1)[0] = 30;
  g.At(gx - 1, gy - 1)[0] = 40;
  g.At(gx + 1, gy)[0] = 9000;
  List gl({{gx, gy, 7}});
  gl.view.InterpolateImage(g.array, 1);
  EXPECT_EQ(g.At(gx, gy)[0], 25);
}

TEST(BadPixelFix, PreparedFlatWritesTheSiteWord) {
  Image img(8, 8);
  img.Fill(1000, 2000, 3000);
  img.At(4, 4)[1] = 7; // code 0, x even, stored row 3 odd: red/blue site
  img.At(4, 4)[0] = 7;
  List list({{4, 4, 7}});
  list.view.InterpolateImage(img.array, 4);
  // (code bit 1 + r) odd: word 0.
  EXPECT_EQ(img.At(4, 4)[0], 1000);
  EXPECT_EQ(img.At(4, 4)[1], 7);
}

TEST(BadPixelFix, ListOneRowTallerShiftsRows) {
  Image img(5, 6);
  img.Fill(10, 10, 10);
  img.At(2, 2)[0] = 999; // data row 2 = list row 3 of a list recorded for height 7
  List list({{2, 3, 1}}, 7);
  list.view.InterpolateImage(img.array, -1);
  EXPECT_EQ(img.At(2, 2)[0], 10);
  // Recorded height two rows off: no shift, list row 3 is data row 3.
  Image other(5, 6);
  other.Fill(10, 10, 10);
  other.At(2, 2)[0] = 999;
  List far({{2, 3, 1}}, 8);
  far.view.InterpolateImage(other.array, -1);
  EXPECT_EQ(other.At(2, 2)[0], 999);
}

TEST(BadPixelFix, NothingGoodWithinReachStaysAsItIs) {
  Image img(120, 3);
  img.Fill(5, 5, 5);
  img.At(60, 1)[0] = 4321;
  List list({{-1, 0, 7}, {-1, 1, 7}, {-1, 2, 7}});
  EXPECT_TRUE(list.view.InterpolateImage(img.array, -1));
  EXPECT_EQ(img.At(60, 1)[0], 4321);
  List none({});
  EXPECT_FALSE(none.view.InterpolateImage(img.array, -1));
}

TEST(BadPixelFix, RawRowsInBothRowOrders) {
  for (bool topDown : {true, false}) {
    const int w = 6, h = 6;
    std::vector<uint16_t> s(w * h, 100);
    RawSampleRows rows{s.data(), w, h, w, topDown, 0};
    // List row 2 (from the top), column 2: with code 0 a green site (2 + 2 even).
    const int r = topDown ? 2 : h - 1 - 2;
    auto at = [&](int x, int row) -> uint16_t & { return s[row * w + x]; };
    at(2, r) = 7;
    at(1, r - 1) = 200;
    at(3, r + 1) = 200;
    at(1, r) = 5000; // other colour
    List list({{2, 2, 7}});
    EXPECT_TRUE(list.view.InterpolateRows(rows, false));
    EXPECT_EQ(at(2, r), 150) << topDown;
    // Mono ignores colours: the horizontal neighbours count too.
    at(2, r) = 7;
    EXPECT_TRUE(list.view.InterpolateRows(rows, true));
    EXPECT_EQ(at(2, r), (200 + 200 + 5000 + 100 + 100 + 100) / 6) << topDown;
  }
}

TEST(BadPixelFix, RawRowNeighboursAreCheckedInListRows) {
  // A bad neighbour one row below in the picture must be skipped for either stored order.
  for (bool topDown : {true, false}) {
    const int w = 5, h = 5;
    std::vector<uint16_t> s(w * h, 100);
    RawSampleRows rows{s.data(), w, h, w, topDown, 0};
    auto rowOf = [&](int listRow) { return topDown ? listRow : h - 1 - listRow; };
    s[rowOf(3) * w + 1] = 9000; // listed too, below-left of (2, 2)
    s[rowOf(2) * w + 2] = 0;
    List list({{2, 2, 7}, {1, 3, 7}});
    list.view.InterpolateRows(rows, true);
    EXPECT_EQ(s[rowOf(2) * w + 2], 100) << topDown;
  }
}
