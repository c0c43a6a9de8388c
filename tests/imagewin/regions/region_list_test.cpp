#include "imagewin/regions/region_list.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "image/geometry/image_alignment.h"
#include "image/geometry/sub_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace regions;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A 4 x n array of doubles from the values of its regions, region after region. The last
// dimension is the contiguous one: the n values of one field follow each other in memory.
Arry Table(const std::vector<double> &v) {
  const uint32_t n = static_cast<uint32_t>(v.size() / 4);
  const uint32_t counts[2] = {4, n};
  Arry a(ArrDouble, 2, counts);
  double *d = reinterpret_cast<double *>(a.Data());
  for (uint32_t j = 0; j < n; ++j)
    for (uint32_t i = 0; i < 4; ++i)
      d[i * n + j] = v[4 * j + i];
  return a;
}

// The values of a 4 x n array, region after region.
std::vector<double> ValuesOf(const Arry &a) {
  const uint32_t n = a.Count() / 4;
  const double *d = reinterpret_cast<const double *>(a.Data());
  std::vector<double> v(a.Count());
  for (uint32_t j = 0; j < n; ++j)
    for (uint32_t i = 0; i < 4; ++i)
      v[4 * j + i] = d[i * n + j];
  return v;
}

SubField Area(int32_t x, int32_t w, int32_t y, int32_t h) {
  SubField a;
  a.axis[0] = {x, static_cast<uint32_t>(w), 1};
  a.axis[1] = {y, static_cast<uint32_t>(h), 1};
  return a;
}

} // namespace

TEST(RegionList, ValuesBecomeIntegersOnlyAfterTheRangeCheck) {
  const struct {
    double in;
    int32_t out;
  } cases[] = {{0, 0},
               {12.9, 12},
               {-12.9, -12},
               {2147483647.0, INT32_MAX},
               {2147483647.9, INT32_MAX},
               {-2147483648.9, INT32_MIN},
               {2147483648.0, INT32_MIN},
               {-2147483649.0, INT32_MIN},
               {1e300, INT32_MIN},
               {kNaN, INT32_MIN},
               {kInf, INT32_MIN},
               {-kInf, INT32_MIN}};
  for (const auto &c : cases)
    EXPECT_EQ(RegionValue(c.in), c.out) << c.in;
}

TEST(RegionList, IndexedOperationsChangeNothingOutOfRange) {
  Arry list;
  SubField a;
  EXPECT_EQ(RegionCount(list), 0u);
  EXPECT_FALSE(GetRegion(list, 0, a));
  EXPECT_FALSE(RemoveRegion(list, 0));
  EXPECT_FALSE(SetRegion(list, 0, Area(1, 2, 3, 4)));
  EXPECT_FALSE(RegionListContains(list, 0, 0));

  AddRegionToList(list, Area(1, 2, 3, 4));
  AddRegionToList(list, Area(10, 5, 20, 6));
  ASSERT_EQ(RegionCount(list), 2u);
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{1, 2, 3, 4, 10, 5, 20, 6}));
  ASSERT_TRUE(GetRegion(list, 1, a));
  EXPECT_EQ(a.axis[0].start, 10);
  EXPECT_EQ(a.axis[0].count, 5u);
  EXPECT_EQ(a.axis[1].start, 20);
  EXPECT_EQ(a.axis[1].count, 6u);
  EXPECT_EQ(a.axis[0].step, 1);

  EXPECT_FALSE(SetRegion(list, 2, Area(0, 0, 0, 0)));
  EXPECT_FALSE(RemoveRegion(list, 2));
  EXPECT_TRUE(SetRegion(list, 0, Area(7, 8, 9, 10)));
  EXPECT_TRUE(RegionListContains(list, 7, 9));
  EXPECT_TRUE(RegionListContains(list, 14, 18));
  EXPECT_FALSE(RegionListContains(list, 15, 18));
  EXPECT_FALSE(RegionListContains(list, 14, 19));
  EXPECT_TRUE(RemoveRegion(list, 0));
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{10, 5, 20, 6}));
  EXPECT_TRUE(RemoveRegion(list, 0)); // the last region empties the list
  EXPECT_EQ(RegionCount(list), 0u);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(RegionList, ContainsIsSafeForHostileValues) {
  // a width that would overflow 32 bits past the start, and NaN values (INT32_MIN)
  Arry list = Table({2147483600, 2147483647, 0, 10, kNaN, kNaN, kNaN, kNaN});
  EXPECT_TRUE(RegionListContains(list, 2147483646, 5));
  EXPECT_FALSE(RegionListContains(list, 0, 5));
  EXPECT_FALSE(RegionListContains(list, INT32_MIN, INT32_MIN));
}

TEST(RegionList, MergeTakesOnlyFourValueArraysOfRankOneOrTwo) {
  Arry list = Table({1, 2, 3, 4});
  const uint32_t one[1] = {4};
  Arry single(ArrDouble, 1, one);
  const double v[4] = {5, 6, 7, 8};
  std::memcpy(single.Data(), v, sizeof v);
  EXPECT_TRUE(MergeRegions(list, single, true));
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(MergeRegions(list, single, false));
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{5, 6, 7, 8}));

  const uint32_t three[2] = {3, 2};
  const uint32_t cube[3] = {4, 1, 1};
  const uint32_t five[1] = {5};
  const Arry wrong[] = {Arry(ArrDouble, 2, three), Arry(ArrDouble, 3, cube),
                        Arry(ArrDouble, 1, five), Arry()};
  for (const Arry &w : wrong)
    EXPECT_FALSE(MergeRegions(list, w, false));
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{5, 6, 7, 8}));

  // an integer array is read as doubles
  const uint32_t ints[2] = {4, 1};
  Arry i32(ArrLong, 2, ints);
  const int32_t iv[4] = {-1, 2, -3, 4};
  std::memcpy(i32.Data(), iv, sizeof iv);
  EXPECT_TRUE(MergeRegions(list, i32, true));
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{5, 6, 7, 8, -1, 2, -3, 4}));
}

TEST(RegionList, ImportAndExportRoundTripThroughTheTableForm) {
  const ImageExtent image{200, 100};
  Arry list;
  // left, top, width, height
  EXPECT_EQ(ImportRegionTable(list, Table({5, 0, 20, 10, 7, 150, 3, 10}), image, false), 0);
  // top 0, height 10 gives y 90; a top of 150 clamps to the bottom row with height 1
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{5, 20, 90, 10, 7, 3, 0, 1}));
  Arry table;
  ASSERT_TRUE(ExportRegionTable(list, table, &image));
  EXPECT_EQ(ValuesOf(table), (std::vector<double>{5, 0, 20, 10, 7, 99, 3, 1}));

  // without an image to measure against the table is a copy of the list
  ASSERT_TRUE(ExportRegionTable(list, table, nullptr));
  EXPECT_EQ(ValuesOf(table), ValuesOf(list));
  const ImageExtent flat{200, 0};
  ASSERT_TRUE(ExportRegionTable(list, table, &flat));
  EXPECT_EQ(ValuesOf(table), ValuesOf(list));
  Arry empty;
  EXPECT_FALSE(ExportRegionTable(empty, table, &image));
}

TEST(RegionList, ExportLimitsExtentsAsUnsignedValues) {
  const ImageExtent image{100, 50};
  // a region reaching past the right and top edges; one starting beyond the image keeps its
  // stored extent; one with a negative start keeps its extent against the larger rest
  Arry list = Table({90, 30, 40, 30, 150, 10, 60, 5, -10, 20, -5, 8});
  Arry table;
  ASSERT_TRUE(ExportRegionTable(list, table, &image));
  EXPECT_EQ(ValuesOf(table), (std::vector<double>{90, 0, 10, 10, 150, -15, 10, 5, -10, 47, 20, 8}));
}

TEST(RegionList, ImportClampsEveryValueIntoTheImage) {
  const ImageExtent image{200, 100};
  struct Case {
    std::vector<double> row;    // left, top, width, height
    std::vector<double> stored; // x, width, y, height
  } cases[] = {
      {{-5, -5, 10, 10}, {0, 10, 90, 10}},
      {{500, 0, 10, 10}, {199, 1, 90, 10}},
      {{10, 0, -1, 10}, {10, 190, 90, 10}}, // negative width: to the right edge
      {{10, 0, 1000, 1000}, {10, 190, 0, 100}},
      {{10, 0, 5, 0}, {10, 5, 99, 1}}, // height at least 1
      {{kNaN, kNaN, kNaN, kNaN}, {0, 200, 99, 1}},
      {{kInf, -kInf, kInf, -kInf}, {0, 200, 99, 1}},
      {{1e300, 1e300, 1e300, 1e300}, {0, 200, 99, 1}},
      {{2147483647, 2147483647, 2147483647, 2147483647}, {199, 1, 0, 1}},
  };
  for (const Case &c : cases) {
    Arry list;
    ASSERT_EQ(ImportRegionTable(list, Table(c.row), image, false), 0);
    EXPECT_EQ(ValuesOf(list), c.stored) << c.row[0] << " " << c.row[1];
  }
}

TEST(RegionList, ImportRefusesWhatItCannotPlace) {
  Arry list = Table({1, 2, 3, 4});
  const Arry table = Table({0, 0, 5, 5});
  EXPECT_EQ(ImportRegionTable(list, table, {100, 0}, false), -1);
  EXPECT_EQ(ImportRegionTable(list, table, {0, 100}, false), -1);
  EXPECT_EQ(ImportRegionTable(list, Arry(), {100, 100}, false), -1);
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{1, 2, 3, 4}));

  const uint32_t n[1] = {4};
  Arry oneD(ArrDouble, 1, n);
  EXPECT_THROW(ImportRegionTable(list, oneD, {100, 100}, false), ArryError);
  const uint32_t three[2] = {3, 2};
  EXPECT_THROW(ImportRegionTable(list, Arry(ArrDouble, 2, three), {100, 100}, false), ArryError);
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{1, 2, 3, 4}));
}

TEST(RegionList, ExtendingSkipsRegionsAlreadyInTheList) {
  const ImageExtent image{1, 1}; // the smallest image
  Arry list;
  EXPECT_EQ(ImportRegionTable(list, Table({0, 0, 1, 1}), image, false), 0);
  EXPECT_EQ(ImportRegionTable(list, Table({0, 0, 1, 1, 5, 5, 5, 5, 0, 0, 0, 1}), image, true), 1);
  // the second row clamps to the same region as the first; only the zero-width one is new
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{0, 1, 0, 1, 0, 0, 0, 1}));
  // replacing does not deduplicate
  EXPECT_EQ(ImportRegionTable(list, Table({0, 0, 1, 1, 0, 0, 1, 1}), image, false), 0);
  EXPECT_EQ(RegionCount(list), 2u);
}

TEST(RegionList, ScriptCoordinatesCountFromTheRightAndTopEdges) {
  const ImageExtent image{1000, 500};
  Arry list = Table({1, 2, 3, 4});
  // x -50 width 40 starts at 910; y 10 height 20 is 10 below the top: 470; y -7 is 7
  EXPECT_EQ(AddScriptRegions(list, Table({-50, 40, 10, 20, 5, 6, -7, 8}), true, image), 1);
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{1, 2, 3, 4, 910, 40, 470, 20, 5, 6, 7, 8}));
  EXPECT_EQ(AddScriptRegions(list, Table({kNaN, kNaN, kNaN, kNaN}), false, image), 0);
  // NaN counts as INT32_MIN: x = W - w + x and y = -y are clamped into 32 bits
  EXPECT_EQ(ValuesOf(list),
            (std::vector<double>{1000, -2147483648.0, 2147483647.0, -2147483648.0}));
  const uint32_t bad[2] = {2, 2};
  EXPECT_EQ(AddScriptRegions(list, Arry(ArrDouble, 2, bad), true, image), -1);
  EXPECT_EQ(RegionCount(list), 1u);
}

TEST(RegionList, TextAndTitle) {
  const ImageExtent image{200, 100};
  const Arry list = Table({5, 20, 90, 10, 7, 3, 0, 1});
  EXPECT_EQ(RegionListText(list, &image, "\r\n"), "5,0  20x10\r\n7,99  3x1\r\n");
  EXPECT_EQ(RegionListText(list, &image, nullptr), "5,0  20x107,99  3x1");
  const ImageExtent flat{200, 0};
  EXPECT_EQ(RegionListText(list, &flat, ";"), "");
  EXPECT_EQ(RegionListText(list, nullptr, ";"), "");

  EXPECT_EQ(RegionListTitle("M 42"), "Bereichsliste M 42");
  const std::string exact(80 - 14, 'a');
  EXPECT_EQ(RegionListTitle(exact).size(), 80u);
  const std::string title = RegionListTitle(std::string(100, 'b'));
  EXPECT_EQ(title.size(), 79u);
  EXPECT_EQ(title.substr(0, 14), "Bereichsliste ");
  EXPECT_EQ(title.substr(76), "...");
}

TEST(RegionList, ScaleOffsetAndTransformEveryRegion) {
  Arry list = Table({10, 21, -3, 5});
  ScaleRegions(list, 1.0);
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{10, 21, -3, 5}));
  ScaleRegions(list, 0.5);
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{5, 11, -1, 3}));
  OffsetRegions(list, 2, -4);
  EXPECT_EQ(ValuesOf(list), (std::vector<double>{3, 11, 3, 3}));
  ScaleRegions(list, kNaN);
  EXPECT_EQ(ValuesOf(list), (std::vector<double>(4, -2147483648.0)));
  OffsetRegions(list, 1, 1); // stays inside 32 bits
  EXPECT_EQ(ValuesOf(list)[0], -2147483648.0);
  ScaleRegions(list, 1e300);
  EXPECT_EQ(ValuesOf(list)[0], -2147483648.0);

  // a shift of 2.5 pixels right and 3 down moves the centres by whole pixels: 2 and -3;
  // a start that would become negative stops at 0
  ImageAlignment shift;
  shift.dx = 2.5f * 256;
  shift.dy = -3.0f * 256;
  Arry moved = Table({10, 4, 20, 6, 1, 2, 1, 2});
  const ImageExtent image{100, 100};
  TransformRegions(moved, shift, &image);
  EXPECT_EQ(ValuesOf(moved), (std::vector<double>{12, 4, 17, 6, 3, 2, 0, 2}));
  Arry plain = Table({10, 4, 20, 6});
  TransformRegions(plain, shift, nullptr);
  EXPECT_EQ(ValuesOf(plain), (std::vector<double>{12, 4, 17, 6}));
}
