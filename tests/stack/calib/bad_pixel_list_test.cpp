/*
 * Checks a bad pixel list from its source forms to its lookups: entries are merged, sorted and
 * packed into a one-dimensional array of 8-byte cells, which a view then reads back. The helpers
 * build a list and expose it either as decoded entries or as raw cells, so the tests can pin both
 * the meaning and the exact bytes. Lookups take y before x and move a cursor kept in the view, so
 * their results are also tested in a backward order. The remaining tests feed in damaged cells and
 * change the crop record directly in the array.
 */
#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "image/calib/bad_pixel_list.h"
#include "stack/calib/crop_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

namespace {

struct Built {
  Arry array;
  BadPixelList view;
};

// Takes the entries by value, so Build works on a copy and a test's table stays as written. A null
// crop and a height of 0 stand for a list without either.
Built BuildFrom(std::vector<BadPixelEntry> entries, const CropRecord *crop = nullptr,
                int32_t height = 0) {
  Built b;
  BadPixelList::Build(b.view, entries.data(), static_cast<uint32_t>(entries.size()), crop, height,
                      b.array);
  return b;
}

std::vector<std::tuple<int, int, int>> Entries(const BadPixelList &v) {
  std::vector<std::tuple<int, int, int>> out;
  for (uint32_t i = 0; i < v.count; ++i)
    out.emplace_back(v.EntryX(i), v.EntryY(i), v.EntryMask(i));
  return out;
}

// Copies the 8 bytes out instead of casting the pointer. There is no bounds check, so the array
// size must be known before calling.
double Cell(const Arry &a, int i) {
  double d;
  std::memcpy(&d, a.FirstElementPtr() + 8 * i, 8);
  return d;
}
// Packed records are compared as bytes because their cells hold small integers, not a meaningful
// double.
const unsigned char *CellBytes(const Arry &a, int i) {
  return reinterpret_cast<const unsigned char *>(a.FirstElementPtr()) + 8 * i;
}

} // namespace

TEST(BadPixelList, FileLinesMergeIntoSortedEntries) {
  // The first line names no channel and so covers all three; merging the red-only line for the
  // same pixel leaves 7.
  const BadPixelFileData file =
      ParseBadPixelText("10, 20\n10 20 r\n# a comment 1 2\ncrop 4 4 2 2\nheight 2000\n");
  Built b = BuildFrom(file.entries, file.crop ? &*file.crop : nullptr, file.height);
  using E = std::vector<std::tuple<int, int, int>>;
  EXPECT_EQ(Entries(b.view), (E{{10, 20, 7}}));
  EXPECT_EQ(b.view.Crop(), (CropRecord{4, 4, 2, 2}));
  EXPECT_EQ(b.view.height, 2000);
}

// A mask of 0 counts as all channels, not none: 0 and 2 merge to 7, where a plain OR would give 2.
// A whole-column entry absorbs its pixels even when its own mask is narrower, as 2 against 7 here.
TEST(BadPixelList, BuildDropsWhatWholeRowsAndColumnsCover) {
  struct Case {
    const char *name;
    std::vector<BadPixelEntry> in;
    std::vector<std::tuple<int, int, int>> out;
  } cases[] = {
      {"row covers pixel", {{12, 30, 7}, {-1, 30, 7}}, {{-1, 30, 7}}},
      {"column covers pixel", {{12, 40, 7}, {12, -1, 2}}, {{12, -1, 2}}},
      {"(-1,-1) means nothing", {{-1, -1, 7}, {3, 4, 1}}, {{3, 4, 1}}},
      {"masks merge", {{5, 7, 6}, {5, 7, 1}}, {{5, 7, 7}}},
      {"mask 0 merges to 7", {{5, 7, 0}, {5, 7, 2}}, {{5, 7, 7}}},
      {"sorted by x then y",
       {{7, 1, 1}, {2, 9, 1}, {2, 3, 1}, {-1, 5, 4}},
       {{-1, 5, 4}, {2, 3, 1}, {2, 9, 1}, {7, 1, 1}}},
  };
  for (const Case &c : cases) {
    Built b = BuildFrom(c.in);
    EXPECT_EQ(Entries(b.view), c.out) << c.name;
  }
}

TEST(BadPixelList, StorageLayoutIsExact) {
  const CropRecord crop{1, 2, 3, 4};
  Built b = BuildFrom({{-1, 5, 4}, {2, 9, 1}, {2, 3, 3}, {7, -1, 7}}, &crop, 1234);
  // n + g + 5 cells: 4 entries, 3 groups.
  ASSERT_EQ(b.array.Rank(), 1);
  // 4 + 3 + 5 = 12. This must stop the test on failure, since the reads below go up to cell 11.
  ASSERT_EQ(b.array.DimSize(0), 12u);
  EXPECT_EQ(Cell(b.array, 0), 4.0);
  EXPECT_EQ(Cell(b.array, 1), 1.0);
  EXPECT_EQ(Cell(b.array, 2), 1234.0);
  const unsigned char cropBytes[8] = {1, 0, 2, 0, 3, 0, 4, 0};
  EXPECT_EQ(std::memcmp(CellBytes(b.array, 3), cropBytes, 8), 0);
  // Entries start at cell 4 as little-endian 16-bit x, y and mask, so x = -1 is stored as FF FF.
  const unsigned char first[8] = {0xFF, 0xFF, 5, 0, 4, 0, 0, 0};
  EXPECT_EQ(std::memcmp(CellBytes(b.array, 4), first, 8), 0);
  // The group count follows the entries, at cell 4 + 4 = 8.
  EXPECT_EQ(Cell(b.array, 8), 3.0);
  // One record per distinct x: the x, its number of entries, and the position of its first entry.
  // Column 2 has two entries starting at 1, so column 7 starts at 3.
  const unsigned char index[3][8] = {
      {0xFF, 0xFF, 1, 0, 0, 0, 0, 0}, {2, 0, 2, 0, 1, 0, 0, 0}, {7, 0, 1, 0, 3, 0, 0, 0}};
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(std::memcmp(CellBytes(b.array, 9 + k), index[k], 8), 0) << k;
}

TEST(BadPixelList, EmptyWithoutEntriesAndCrop) {
  // The only entry is dropped, so no array is created at all. A crop alone still needs the five
  // fixed cells.
  Built b = BuildFrom({{-1, -1, 7}});
  EXPECT_EQ(b.array.Rank(), 0);
  EXPECT_EQ(BadPixelCount(&b.array), 0);
  const CropRecord crop{0, 0, 6, 0};
  Built c = BuildFrom({}, &crop);
  ASSERT_EQ(c.array.Rank(), 1);
  EXPECT_EQ(c.array.DimSize(0), 5u);
  EXPECT_EQ(c.view.Crop(), crop);
}

TEST(BadPixelList, ChannelsAtRowsColumnsAndPixels) {
  Built b = BuildFrom({{-1, 8, 2}, {3, -1, 4}, {5, 2, 1}, {5, 6, 3}, {9, 9, 7}, {20, 1, 5}});
  // Not const, because a lookup updates the cursor.
  BadPixelList &v = b.view;
  struct Case {
    int y, x, mask;
  } cases[] = {
      {8, 0, 2}, {8, 100, 2}, // whole row
      {0, 3, 4}, {500, 3, 4}, // whole column
      {2, 5, 1}, {6, 5, 3},   {4, 5, 0}, {9, 9, 7}, {1, 20, 5}, {1, 21, 0}, {0, 0, 0}, {9, 8, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(v.ChannelsAt(c.y, c.x), c.mask) << c.x << "," << c.y;
}

TEST(BadPixelList, ChannelsAtSearchesBackwardsFromTheCursor) {
  Built b = BuildFrom({{2, 2, 1}, {4, 4, 2}, {6, 6, 4}, {8, 8, 1}});
  BadPixelList &v = b.view;
  EXPECT_EQ(v.ChannelsAt(8, 8), 1);
  // Four groups, so x = 8 is index 3. The next lookup has to walk back to index 0, and a search
  // that only moved forward would miss it.
  EXPECT_EQ(v.indexCursor, 3u);
  EXPECT_EQ(v.ChannelsAt(2, 2), 1);
  EXPECT_EQ(v.indexCursor, 0u);
  EXPECT_EQ(v.ChannelsAt(6, 6), 4);
  EXPECT_EQ(v.ChannelsAt(4, 4), 2);
  EXPECT_EQ(v.ChannelsAt(4, 3), 0);
  EXPECT_EQ(v.ChannelsAt(4, 1), 0); // before the first group
  EXPECT_EQ(v.ChannelsAt(4, 9), 0); // past the last group
}

TEST(BadPixelList, DamagedStorageGivesAnEmptyView) {
  // Copies the cells bit for bit, so a packed record placed among the doubles reaches the array
  // unchanged.
  auto make = [](std::vector<double> cells) {
    Arry a(ArrDouble, static_cast<uint32_t>(cells.size()));
    std::memcpy(a.FirstElementPtr(), cells.data(), cells.size() * 8);
    return a;
  };
  unsigned char rec[8] = {3, 0, 9, 0, 0, 0, 0, 0}; // 9 entries claimed in a list of 1
  double badRecord;
  std::memcpy(&badRecord, rec, 8);
  const std::vector<std::vector<double>> damaged = {
      {1e300, 1, 0, 0, 0},           // entry count far beyond the array
      {-1, 1, 0, 0, 0},              // negative count
      {0.5, 1, 0, 0, 0},             // fractional count
      {0, 1, 0, 0, 7},               // group count beyond the array
      {1, 1, 0, 0, 0, 1, badRecord}, // index run outside the entries
      {0, 1e9, 0, 0, 0},             // extra header beyond the array
  };
  for (const auto &cells : damaged) {
    Arry a = make(cells);
    BadPixelList v;
    BadPixelList::Parse(v, &a);
    EXPECT_EQ(v.count, 0u);
    // Column 3 is the one the bad index record names, so this lookup would follow its run if the
    // record were accepted.
    EXPECT_EQ(v.ChannelsAt(0, 3), 0);
  }
  // A wrong rank is reported by an exception, unlike bad cell contents, which give an empty view.
  Arry twoD(ArrDouble, 2, std::vector<uint32_t>{5, 2}.data());
  EXPECT_THROW(BadPixelCount(&twoD), ArryError);
}

TEST(BadPixelList, SetCropRecordOnTheListArray) {
  Arry none;
  // The result tells whether the array changed: clearing an empty one, or storing the same record
  // twice, returns false.
  EXPECT_FALSE(SetListCropRecord(CropRecord{}, none));
  EXPECT_TRUE(SetListCropRecord(CropRecord{2, 0, 0, 0}, none));
  CropRecord got;
  EXPECT_TRUE(GetListCropRecord(none, got));
  EXPECT_EQ(got, (CropRecord{2, 0, 0, 0}));
  EXPECT_FALSE(SetListCropRecord(CropRecord{2, 0, 0, 0}, none));
  // All zero on a list without entries clears it.
  EXPECT_TRUE(SetListCropRecord(CropRecord{}, none));
  EXPECT_EQ(none.Rank(), 0);

  const CropRecord crop{1, 1, 1, 1};
  Built b = BuildFrom({{4, 4, 7}}, &crop, 100);
  EXPECT_TRUE(SetListCropRecord(CropRecord{1, 3, 1, 1}, b.array));
  BadPixelList v;
  // Parsed again from the array, so the check reads what was stored and not the view made before
  // the change.
  BadPixelList::Parse(v, &b.array);
  EXPECT_EQ(v.Crop(), (CropRecord{1, 3, 1, 1}));
  EXPECT_EQ(v.count, 1u);
  EXPECT_EQ(v.height, 100);
  // All zero on a list with entries keeps the entries.
  EXPECT_TRUE(SetListCropRecord(CropRecord{}, b.array));
  BadPixelList::Parse(v, &b.array);
  EXPECT_EQ(v.cropWord, 0u);
  EXPECT_EQ(v.ChannelsAt(4, 4), 7);
  EXPECT_FALSE(SetListCropRecord(CropRecord{}, b.array));
}
