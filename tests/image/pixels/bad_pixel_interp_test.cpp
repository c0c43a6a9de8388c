#include "image/pixels/bad_pixel_interp.h"

#include "base/compute/progress_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingProgress : public ProgressInfo {
public:
  std::vector<std::string> formats;
  std::vector<int64_t> totals;
  int64_t updated = 0;
  bool abort = false;

  void SetFormat(const char *format, int64_t total) override {
    formats.emplace_back(format);
    totals.push_back(total);
  }
  void SetRange(int64_t, int64_t) override {}
  void Start() override {}
  void Update(int64_t n) override { updated += n; }
  bool Aborted() override { return abort; }
};

// A grey image whose pixel (x, y) is value(x, y).
template <class F> Arry GreyImage(int32_t w, int32_t h, F value) {
  Arry image;
  CreateRGB16Image(image, static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  Arr2DIter it;
  it.Init(&image);
  do {
    dRGB16::Grey(static_cast<uint16_t>(value(it.cursor[0].index, it.cursor[1].index)))
        .Store(it.address);
  } while (it.Next());
  return image;
}

uint16_t Word(const Arry &image, int32_t x, int32_t y, int c = 0) {
  Arr2DIter it;
  it.Init(&image);
  return dRGB16Word(it.Seek(x, y), c);
}

BadPixelRowList Block(int32_t x0, int32_t y0, int32_t n, uint16_t bits = 7) {
  BadPixelRowList list;
  for (int32_t y = y0; y < y0 + n; ++y)
    for (int32_t x = x0; x < x0 + n; ++x)
      list.entries.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y), bits});
  return list;
}

TEST(BadPixelInterpolation, WeightedMeansOfGoodNeighbours) {
  struct Case {
    const char *what;
    int32_t w, h, x, y;
    int (*value)(int, int);
    uint16_t expected;
  } cases[] = {
      {"all neighbours 1000", 3, 3, 1, 1, [](int, int) { return 1000; }, 1000},
      {"near 100, far 200", 3, 3, 1, 1, [](int x, int y) { return (x + y) % 2 ? 100 : 200; }, 140},
      // Corner: near (1,0) = 10 and (0,1) = 20, far (1,1) = 60: (90 + 120) / 8.
      {"corner", 3, 3, 0, 0, [](int x, int y) { return x == 1 && y == 1 ? 60 : 10 * (x + 2 * y); },
       26},
  };
  for (const Case &c : cases) {
    Arry image = GreyImage(c.w, c.h, c.value);
    BadPixelRowList list;
    list.entries.push_back({static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), 7});
    EXPECT_EQ(list.InterpolateRGB16(image, 8 + 2, nullptr), 0u) << c.what;
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_EQ(Word(image, c.x, c.y, ch), c.expected) << c.what;
    EXPECT_EQ(dRGB16Word(CheckedElem2D(image, c.x, c.y), 3), dRGB16PlainTag);
    EXPECT_TRUE(list.entries.empty());
  }
}

TEST(BadPixelInterpolation, OnlyListedChannelsChange) {
  Arry image = GreyImage(3, 3, [](int, int) { return 500; });
  SetdRGB16Word(CheckedElem2D(image, 1, 1), 0, 7);
  SetdRGB16Word(CheckedElem2D(image, 1, 1), 1, 9);
  BadPixelRowList list;
  list.entries.push_back({1, 1, 1}); // red only
  EXPECT_EQ(list.InterpolateRGB16(image, 2, nullptr), 0u);
  EXPECT_EQ(Word(image, 1, 1, 0), 500);
  EXPECT_EQ(Word(image, 1, 1, 1), 9);
}

TEST(BadPixelInterpolation, BlockFillsFromItsEdgesInTwoDeferredPasses) {
  // Outside the 3 x 3 block every pixel is 1000; the block holds 7.
  auto value = [](int x, int y) { return x >= 1 && x <= 3 && y >= 1 && y <= 3 ? 7 : 1000; };
  {
    // One deferred pass: the border is repaired from outside neighbours only.
    Arry image = GreyImage(5, 5, value);
    BadPixelRowList list = Block(1, 1, 3);
    EXPECT_EQ(list.InterpolateRGB16(image, 8, nullptr), 1u);
    EXPECT_EQ(Word(image, 2, 2), 7);
    EXPECT_EQ(Word(image, 1, 1), 1000);
    EXPECT_EQ(Word(image, 2, 1), 1000);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].x, 2);
    EXPECT_EQ(list.entries[0].bits, 7);
    EXPECT_EQ(list.toDo, 1u);
  }
  {
    Arry image = GreyImage(5, 5, value);
    BadPixelRowList list = Block(1, 1, 3);
    RecordingProgress progress;
    EXPECT_EQ(list.InterpolateRGB16(image, 8 + 2, &progress), 0u);
    EXPECT_EQ(Word(image, 2, 2), 1000);
    EXPECT_EQ(progress.formats,
              (std::vector<std::string>{"%%d von %d Pixeln interpoliert",
                                        "Durchgang 2: %%d von %d Pixeln interpoliert"}));
    EXPECT_EQ(progress.totals, (std::vector<int64_t>{9, 1}));
    EXPECT_TRUE(list.entries.empty());
  }
  {
    // Compaction only: repaired entries leave at once, so the centre is
    // repaired in the same pass from the border repaired before it.
    auto ramp = [&](int x, int y) { return value(x, y) == 7 ? 7 : 100 * x; };
    Arry image = GreyImage(5, 5, ramp);
    BadPixelRowList list = Block(1, 1, 3);
    RecordingProgress progress;
    EXPECT_EQ(list.InterpolateRGB16(image, 1, &progress), 0u);
    EXPECT_EQ(progress.formats.size(), 1u);
    EXPECT_NE(Word(image, 2, 2), 7);
  }
}

TEST(BadPixelInterpolation, PixelsWithoutGoodNeighboursStay) {
  Arry image = GreyImage(1, 1, [](int, int) { return 42; });
  BadPixelRowList list;
  list.entries.push_back({0, 0, 7});
  EXPECT_EQ(list.InterpolateRGB16(image, 8 + 2, nullptr), 1u);
  EXPECT_EQ(Word(image, 0, 0), 42);
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_EQ(list.entries[0].bits, 7);

  // Mode 0: one pass, the list stays as it was.
  BadPixelRowList plain;
  plain.entries = {{0, 0, 7}, {5, 0, 1}};
  EXPECT_EQ(plain.InterpolateRGB16(image, 0, nullptr), 2u);
  EXPECT_EQ(plain.entries.size(), 2u);

  // Entries beyond the image are never written.
  Arry wide = GreyImage(4, 2, [](int, int) { return 9; });
  BadPixelRowList outside;
  outside.entries = {{4, 0, 7}, {65535, 1, 7}, {0, 65535, 7}};
  EXPECT_EQ(outside.InterpolateRGB16(wide, 8 + 2, nullptr), 3u);
}

TEST(BadPixelInterpolation, RequirementDescendsOnePerPass) {
  // Only the three right-hand neighbours are good.
  Arry image = GreyImage(3, 3, [](int x, int) { return x == 2 ? 300 : 1; });
  BadPixelRowList list;
  for (int y = 0; y < 3; ++y)
    list.entries.push_back({0, static_cast<uint16_t>(y), 1});
  list.entries.push_back({1, 0, 1});
  list.entries.push_back({1, 2, 1});
  list.entries.insert(list.entries.begin() + 2, {1, 1, 1});
  // Sorted by row, then column.
  std::sort(list.entries.begin(), list.entries.end(),
            [](auto &a, auto &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  RecordingProgress progress;
  EXPECT_EQ(list.InterpolateRGB16(image, 4 + 8, &progress), 0u);
  // The centre (1, 1) has 3 good neighbours: repaired when 3 are required.
  EXPECT_GE(progress.formats.size(), 6u);
  EXPECT_EQ(progress.formats[5], "Durchgang 6: %%d von %d Pixeln interpoliert");
  EXPECT_EQ(Word(image, 1, 1), 300);
}

TEST(BadPixelInterpolation, AbortReturnsAnEstimate) {
  // Every other column of 50 rows: each pixel has good neighbours.
  Arry image = GreyImage(100, 50, [](int, int) { return 5; });
  BadPixelRowList list;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; x += 2)
      list.entries.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y), 7});
  RecordingProgress progress;
  progress.abort = true;
  EXPECT_EQ(list.InterpolateRGB16(image, 8 + 2, &progress), 2500u - 1000u);
  EXPECT_EQ(progress.updated, 1000);
}

std::vector<HiResPixel> Buffer(int32_t w, int32_t h, int32_t fill, int32_t weight = 1) {
  return std::vector<HiResPixel>(static_cast<size_t>(w) * h, HiResPixel{fill, fill, fill, weight});
}

TEST(BadPixelInterpolation, MosaicSitesTakeSameColourNeighbours) {
  // RGGB, one channel: only the named neighbours hold small values.
  struct Case {
    int32_t x, y;
    std::vector<std::pair<int, int>> nearSites, farSites;
  } cases[] = {
      {0, 0, {{2, 0}, {0, 2}}, {{2, 2}}},         // red site
      {1, 0, {{0, 1}, {2, 1}}, {{3, 0}, {1, 2}}}, // green site
  };
  for (const Case &c : cases) {
    std::vector<HiResPixel> pixels = Buffer(4, 4, 1000000);
    for (auto [x, y] : c.nearSites)
      pixels[y * 4 + x].r = 30;
    for (auto [x, y] : c.farSites)
      pixels[y * 4 + x].r = 80;
    BadPixelRowList list;
    list.entries.push_back({static_cast<uint16_t>(c.x), static_cast<uint16_t>(c.y), 1});
    HiResBuffer buffer{pixels.data(), 4, 4, 0};
    EXPECT_EQ(list.InterpolateHiRes(buffer, 2, 8 + 2, nullptr), 0u);
    const int64_t nn = static_cast<int64_t>(c.nearSites.size());
    const int64_t nf = static_cast<int64_t>(c.farSites.size());
    EXPECT_EQ(pixels[c.y * 4 + c.x].r, (3 * 30 * nn + 2 * 80 * nf) / (3 * nn + 2 * nf))
        << c.x << "," << c.y;
  }
  // Ignoring the parity keeps the step of 2: the green site takes (3, 0), (1, 2).
  std::vector<HiResPixel> pixels = Buffer(4, 4, 1000000);
  pixels[0 * 4 + 3].r = 30;
  pixels[2 * 4 + 1].r = 30;
  pixels[2 * 4 + 3].r = 50;
  BadPixelRowList list;
  list.entries.push_back({1, 0, 1});
  EXPECT_EQ(list.InterpolateHiRes(HiResBuffer{pixels.data(), 4, 4, 0}, 2, 0x100 + 8 + 2, nullptr),
            0u);
  EXPECT_EQ(pixels[1].r, (3 * 60 + 2 * 50) / 8);
}

TEST(BadPixelInterpolation, HiResWeightsAndTruncation) {
  // Near neighbours weight 4, far weight 2: w = (3 x 16 + 2 x 8) / 20 = 3.
  std::vector<HiResPixel> pixels = Buffer(3, 3, 0, 2);
  for (int i : {1, 3, 5, 7})
    pixels[i].w = 4;
  // Near values sum to -2, far to 0: -6 / 20 truncates toward zero to 0 (a
  // shift would give -1).
  pixels[1].g = -1;
  pixels[3].g = -1;
  pixels[4] = {7, 7, 7, 9};
  BadPixelRowList list;
  list.entries.push_back({1, 1, 7});
  EXPECT_EQ(list.InterpolateHiRes(HiResBuffer{pixels.data(), 3, 3, 2}, -1, 8 + 2, nullptr), 0u);
  EXPECT_EQ(pixels[4].w, 3);
  EXPECT_EQ(pixels[4].g, 0);
  EXPECT_EQ(pixels[4].r, 0);

  // A listed channel beyond the highest channel is skipped and the weight
  // stays as it was.
  pixels[4] = {7, 7, 7, 9};
  list.entries = {{1, 1, 4}};
  EXPECT_EQ(list.InterpolateHiRes(HiResBuffer{pixels.data(), 3, 3, 0}, -1, 8 + 2, nullptr), 0u);
  EXPECT_EQ(pixels[4].w, 9);
  EXPECT_EQ(pixels[4].b, 7);
}

TEST(BadPixelInterpolation, ByWeightIgnoresTheList) {
  std::vector<HiResPixel> pixels = Buffer(3, 3, 100, 1);
  pixels[1] = {400, 0, 0, 0}; // no weight: not a neighbour though unlisted
  pixels[4] = {0, 0, 0, 0};
  BadPixelRowList list;
  list.entries = {{1, 1, 1}, {0, 2, 1}}; // (0, 2) listed but weighted: counts
  pixels[6].r = 100;
  EXPECT_EQ(list.InterpolateHiRes(HiResBuffer{pixels.data(), 3, 3, 0}, -1, 0x80 + 8, nullptr), 0u);
  EXPECT_EQ(pixels[4].r, 100);
  EXPECT_EQ(pixels[4].w, 1);
}

TEST(BadPixelRowList, IsListedSearchesAroundTheCursor) {
  BadPixelRowList list;
  list.entries = {{1, 0, 1}, {3, 0, 1}, {4, 2, 1}, {5, 3, 2}, {2, 4, 6}, {7, 6, 1}, {9, 9, 1}};
  list.cursor = 4; // processing (5, 3)
  list.outputCount = 3;
  list.window = 1;
  EXPECT_EQ(list.IsListed(4, 2, 0), 1);
  // The search stops after the first written entry below row 3 - 1.
  EXPECT_EQ(list.IsListed(3, 0, 0), 1);
  EXPECT_EQ(list.IsListed(1, 0, 0), 0);
  EXPECT_EQ(list.IsListed(2, 4, 1), 1);
  EXPECT_EQ(list.IsListed(2, 4, 0), 0);
  // ... and forwards after the first entry beyond row 3 + 2.
  EXPECT_EQ(list.IsListed(7, 6, 0), 1);
  EXPECT_EQ(list.IsListed(9, 9, 0), 0);
  // Entries between the output count and the cursor were repaired: good.
  list.outputCount = 2;
  EXPECT_EQ(list.IsListed(4, 2, 0), 0);
}

} // namespace
