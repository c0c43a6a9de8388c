/*
 * Tests converting 3D data sets between coordinate lists and grids, spacing points evenly along
 * one coordinate, and sorting arrays together with the data that belongs to them. In a grid, X and
 * Y are the axes and Z is a matrix whose first dimension follows X. MakeGrid and MakeLine report
 * refusal by a returned message, with nullptr for success, while the sorting and resampling
 * functions throw. Refused calls must leave their inputs as they were. The last test runs partly
 * under a memory limit.
 */
#include "base/compute/dset_sort.h"
#include "base/compute/grids.h"
#include "base/compute/resample.h"

#include "base/array/arry_test_util.h"
#include "base/array/dset_views.h"
#include "base/array/memory_room.h"
#include "support/child_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace arrytest;
using V = std::vector<double>;

namespace {
const double kNan = std::numeric_limits<double>::quiet_NaN();
// The returned messages are compared by content, so these two texts must match the library's
// wording exactly.
const char *const kNotAList = "Der Datensatz hat nicht die Form einer 3D Koordinatenliste!";
const char *const kNotAGrid = "Der Datensatz hat nicht die Form eines 3D-Rasters!";

Arry Vec(const V &v, ArryType t = ArrDouble) {
  return Make(t, {static_cast<uint32_t>(v.size())}, v);
}

// The arrays hold one point per index. Clearing noZ marks Z as part of the set, which MakeGrid
// requires.
void SetCloud(d2DSet &ds, const V &x, const V &y, const V &z) {
  ds.X = Vec(x);
  ds.Y = Vec(y);
  ds.Z = Vec(z);
  ds.noZ = 0;
}

void ExpectValues(const Arry &a, const V &expected, const char *what) {
  const V got = Values(a);
  // A failed ASSERT leaves only this helper, not the calling test; here it keeps the loop from
  // indexing past the shorter array.
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    // NaN never compares equal, not even to itself, so an expected NaN has to be tested with
    // isnan.
    if (std::isnan(expected[i]))
      EXPECT_TRUE(std::isnan(got[i])) << what << " at " << i;
    else
      EXPECT_DOUBLE_EQ(got[i], expected[i]) << what << " at " << i;
  }
}
} // namespace

TEST(MakeGrid, CoordinateListsToGrids) {
  // A null message means success, with gx, gy, rows, cols and gz as the expected grid; otherwise
  // the set must stay as given. A NaN in Y becomes a last axis value of its own, but the point
  // that carried it fills no node, so its whole column is NaN.
  struct Case {
    const char *what;
    V x, y, z;
    const char *message;
    V gx, gy;
    uint32_t rows, cols;
    V gz; // row-major over (X index, Y index)
  } cases[] = {
      {"complete grid in any order",
       {1, 0, 0, 1, 0, 1},
       {2, 0, 2, 0, 1, 1},
       {12, 0, 2, 10, 1, 11},
       nullptr,
       {0, 1},
       {0, 1, 2},
       2,
       3,
       {0, 1, 2, 10, 11, 12}},
      {"one column with X all 0",
       {0, 0, 0},
       {2, 0, 1},
       {7, 5, 6},
       nullptr,
       {0},
       {0, 1, 2},
       1,
       3,
       {5, 6, 7}},
      {"irregular points: NaN where none is",
       {0, 0, 1, 1, 2},
       {0, 1, 0, 1, 0},
       {1, 2, 3, 4, 5},
       nullptr,
       {0, 1, 2},
       {0, 1},
       3,
       2,
       {1, 2, 3, 4, 5, kNan}},
      {"irregular: the first point listed wins a node",
       {0, 1, 0, 2, 0},
       {0, 0, 0, 0, 1},
       {1, 2, 3, 4, 5},
       nullptr,
       {0, 1, 2},
       {0, 1},
       3,
       2,
       {1, 5, 2, kNan, 4, kNan}},
      {"a point with NaN in Y lands nowhere",
       {0, 0, 1, 1, 2},
       {0, 1, 0, kNan, 0},
       {1, 2, 3, 4, 5},
       nullptr,
       {0, 1, 2},
       {0, 1, kNan},
       3,
       3,
       {1, 2, kNan, 3, kNan, kNan, 5, kNan, kNan}},
      {"a count that divides but no grid: gridded as irregular points",
       {0, 0, 1, 2},
       {0, 1, 0, 5},
       {1, 2, 3, 4},
       nullptr,
       {0, 1, 2},
       {0, 1, 5},
       3,
       3,
       {1, 2, kNan, 3, kNan, kNan, kNan, kNan, 4}},
      {"groups with different Y: gridded as irregular points",
       {0, 0, 1, 1},
       {0, 1, 0, 2},
       {1, 2, 3, 4},
       nullptr,
       {0, 1},
       {0, 1, 2},
       2,
       3,
       {1, 2, kNan, 3, kNan, 4}},
      {"only NaN in Y", {0, 1}, {kNan, kNan}, {1, 2}, kNotAList, {}, {}, 0, 0, {}},
  };
  for (const Case &c : cases) {
    d2DSet ds;
    SetCloud(ds, c.x, c.y, c.z);
    // The conversion replaces the arrays inside ds, while c keeps the originals for comparison.
    const char *msg = MakeGrid(ds);
    if (c.message) {
      EXPECT_STREQ(msg, c.message) << c.what;
      ExpectValues(ds.X, c.x, c.what); // unchanged
      ExpectValues(ds.Y, c.y, c.what);
      ExpectValues(ds.Z, c.z, c.what);
      continue;
    }
    ASSERT_EQ(msg, nullptr) << c.what;
    ExpectValues(ds.X, c.gx, c.what);
    ExpectValues(ds.Y, c.gy, c.what);
    // The rank is asserted first because the second dimension exists only in a matrix.
    ASSERT_EQ(ds.Z.Rank(), 2) << c.what;
    EXPECT_EQ(ds.Z.DimSize(0), c.rows) << c.what;
    EXPECT_EQ(ds.Z.DimSize(1), c.cols) << c.what;
    ExpectValues(ds.Z, c.gz, c.what);
  }
}

TEST(MakeGrid, RefusesOtherShapesAndKeepsTypes) {
  d2DSet ds;
  ds.X = Vec({0, 1});
  ds.Y = Vec({0, 1});
  // Without a Z the set is not a coordinate list, even though X and Y match in length. The second
  // attempt has a Z, but three values for two points.
  ds.noZ = 1;
  EXPECT_STREQ(MakeGrid(ds), kNotAList);
  ds.Z = Vec({1, 2, 3});
  ds.noZ = 0;
  EXPECT_STREQ(MakeGrid(ds), kNotAList);

  // A complete grid keeps the element types of its arrays.
  ds.X = Vec({1, 0, 1, 0}, ArrInt);
  ds.Y = Vec({0, 0, 1, 1}, ArrFloat);
  ds.Z = Vec({3, 1, 4, 2}, ArrInt);
  // The points (X, Y) = (1,0), (0,0), (1,1), (0,1) carry 3, 1, 4, 2. Sorted by X and then Y they
  // read 1, 2, 3, 4.
  ASSERT_EQ(MakeGrid(ds), nullptr);
  EXPECT_EQ(ds.X.Type(), ArrInt);
  EXPECT_EQ(ds.Y.Type(), ArrFloat);
  EXPECT_EQ(ds.Z.Type(), ArrInt);
  ExpectValues(ds.Z, {1, 2, 3, 4}, "typed grid");
}

TEST(MakeLine, GridToListAndBack) {
  for (bool xFastest : {true, false}) {
    d2DSet ds;
    ds.X = Vec({0, 1, 2});
    ds.Y = Vec({10, 20});
    ds.Z = Make(ArrDouble, {3, 2}, V{1, 2, 3, 4, kNan, 6});
    ds.noZ = 0;
    // Z has the rows {1, 2}, {3, 4}, {NaN, 6}, one per X. With X fastest the list walks down the
    // columns, 1, 3, NaN, then 2, 4, 6; with Y fastest it keeps the storage order.
    ASSERT_EQ(MakeLine(ds, xFastest), nullptr);
    if (xFastest) {
      ExpectValues(ds.X, {0, 1, 2, 0, 1, 2}, "x fastest");
      ExpectValues(ds.Y, {10, 10, 10, 20, 20, 20}, "x fastest");
      ExpectValues(ds.Z, {1, 3, kNan, 2, 4, 6}, "x fastest");
    } else {
      ExpectValues(ds.X, {0, 0, 1, 1, 2, 2}, "y fastest");
      ExpectValues(ds.Y, {10, 20, 10, 20, 10, 20}, "y fastest");
      ExpectValues(ds.Z, {1, 2, 3, 4, kNan, 6}, "y fastest");
    }
    // Both list orders must lead back to the same grid. The NaN node was written out as a point
    // like the others, so the list is still complete.
    ASSERT_EQ(MakeGrid(ds), nullptr);
    ExpectValues(ds.X, {0, 1, 2}, "round trip");
    ExpectValues(ds.Y, {10, 20}, "round trip");
    ExpectValues(ds.Z, {1, 2, 3, 4, kNan, 6}, "round trip");
  }

  d2DSet cloud;
  SetCloud(cloud, {0, 1}, {0, 1}, {0, 1});
  // A list has a one-dimensional Z, so there is no grid to unroll.
  EXPECT_STREQ(MakeLine(cloud, true), kNotAGrid);
  ExpectValues(cloud.X, {0, 1}, "unchanged");
}

TEST(ResampleEquidistant, SpreadsOneCoordinateEvenly) {
  struct Case {
    const char *what;
    V x, y;
    int coordinate;
    bool sorted;
    int count;
    V ex, ey;
  } cases[] = {
      {"two values keep the extremes", {0.1, 0.35, 0.7}, {1, 2, 3}, 0, true, 2, {0.1, 0.7}, {1, 3}},
      {"unsorted X", {4, 0, 2}, {40, 0, 20}, 0, false, 5, {0, 1, 2, 3, 4}, {0, 10, 20, 30, 40}},
      {"along Y", {0, 2, 4}, {0, 10, 20}, 1, true, 3, {0, 2, 4}, {0, 10, 20}},
      {"coordinate 3 does nothing", {1, 0}, {1, 0}, 3, false, 5, {1, 0}, {1, 0}},
  };
  for (const Case &c : cases) {
    Arry x = Vec(c.x), y = Vec(c.y);
    // The flag says whether the chosen coordinate is already ascending; the unsorted case passes
    // false, and its points must first be ordered as 0, 2, 4. Five even steps then give 0 to 4,
    // with Y interpolated linearly: 10 at X = 1, halfway between 0 and 20.
    ResampleEquidistant(&x, &y, nullptr, c.coordinate, c.sorted, c.count);
    ExpectValues(x, c.ex, c.what);
    ExpectValues(y, c.ey, c.what);
  }

  // Z follows X; arrays of another length are refused before anything changes.
  Arry x = Vec({0, 2}), y = Vec({5, 7}), z = Vec({1, 3});
  // The middle point X = 1 lies halfway between 0 and 2, so Z there is (1 + 3) / 2 = 2.
  ResampleEquidistant(&x, &y, &z, 0, false, 3);
  ExpectValues(z, {1, 2, 3}, "z resampled");
  Arry shortY = Vec({1});
  // x now has three elements from the call above and shortY only one. The later check on x shows
  // that lengths are compared before resampling starts.
  ExpectArryError([&] { ResampleEquidistant(&x, &shortY, nullptr, 0, false, 4); }, 5, 1);
  ExpectValues(x, {0, 1, 2}, "unchanged after the error");
}

TEST(SortDataSets, ArraysKeysAndMatrixLines) {
  Arry a = Vec({3, 1, 2}, ArrInt);
  SortArray(a, false);
  ExpectValues(a, {3, 2, 1}, "descending");
  EXPECT_EQ(a.Type(), ArrInt);

  Arry x = Vec({3, 1, 2}), y = Vec({30, 10, 20}), z = Vec({0.3, 0.1, 0.2});
  // Coordinate 0 makes x the key, and the same reordering is applied to y and z, so each point
  // stays together.
  SortXYZ(&x, &y, &z, 0, true);
  ExpectValues(y, {10, 20, 30}, "y follows x");
  ExpectValues(z, {0.1, 0.2, 0.3}, "z follows x");
  SortXYZ(&x, &y, nullptr, 5, false);
  ExpectValues(x, {1, 2, 3}, "coordinate 5 does nothing");

  // Descending X of a grid: X reversed and the dimension-0 lines of Z with it.
  Arry gx = Vec({2, 1, 0}), gy = Vec({5, 6}), gz = Make(ArrDouble, {3, 2}, V{20, 21, 10, 11, 0, 1});
  // Reversing X has to move whole rows of Z: the row {0, 1} belonging to X = 0 comes from last to
  // first. gy is already ascending and stays.
  SortGrid(gx, gy, gz, true);
  ExpectValues(gx, {0, 1, 2}, "grid X");
  ExpectValues(gz, {0, 1, 10, 11, 20, 21}, "grid Z");

  Arry key = Vec({2, 0, 1}), m = Make(ArrDouble, {2, 3}, V{0.2, 0, 0.1, 1.2, 1, 1.1});
  // The key has one entry per column. Sorting it to 0, 1, 2 takes the columns in the order 1, 2,
  // 0, in both rows alike.
  SortAndReorder(key, m, 1, true);
  ExpectValues(m, {0, 0.1, 0.2, 1, 1.1, 1.2}, "lines along dimension 1");

  Arry idx = Vec({2.6, -4, kNan});
  Arry r = Make(ArrDouble, {3, 2}, V{0, 1, 10, 11, 20, 21});
  // The indices select rows 2, 0 and 0: -4 is raised to the first row, and NaN ends up there as
  // well. Row 0 may be used twice, so the index need not be a permutation.
  ReorderByIndex(r, idx, 0);
  ExpectValues(r, {20, 21, 0, 1, 0, 1}, "clamped index");

  Arry grid = Make(ArrDouble, {2, 2}, V{0, 1, 2, 3});
  // A matrix cannot serve as a coordinate column and is refused.
  ExpectArryError([&] { SortXYZ(&grid, &y, nullptr, 0, true); }, 7, 2);
  Arry shortKey = Vec({1, 0});
  // Two keys cannot order three columns; the mismatch must be found before the key itself is
  // sorted.
  ExpectArryError([&] { SortAndReorder(shortKey, m, 1, true); }, 5, 3);
  ExpectValues(shortKey, {1, 0}, "key unchanged after the error");
}

// Scattered points with distinct X and Y make a grid of n^2 nodes, bounded by the memory the
// process can obtain and by no count of nodes a point: 1001 points make their 8 MB grid, and
// 4001 their 128 MB one, where 200 MB can be obtained; 16007 points (a 200 KB list) would make
// 2 GB of nearly empty nodes and are refused with both sizes before anything is allocated, the
// set unchanged.
TEST(MakeGrid, ScatteredPointsMakeGridsThatFitInMemory) {
  auto scatter = [](d2DSet &ds, uint32_t n) {
    V x(n), y(n), z(n);
    for (uint32_t i = 0; i < n; ++i) {
      x[i] = i;
      // 7919 is prime and divides none of the point counts used, so the products modulo n hit each
      // value once. The largest product, 16006 * 7919, still fits in 32 bits.
      y[i] = (i * 7919u) % n; // every Y once, in no order
      z[i] = i * 0.5;
    }
    SetCloud(ds, x, y, z);
  };
  d2DSet small;
  scatter(small, 1001);
  ASSERT_EQ(MakeGrid(small), nullptr);
  EXPECT_EQ(small.Z.DimSize(0), 1001u);
  EXPECT_EQ(small.Z.DimSize(1), 1001u);
  // The extra parentheses around the lambda shield the commas in its body, which the preprocessor
  // would otherwise take as separators between macro arguments.
  EXPECT_IN_LIMITED_CHILD(
      testlimits::Memory(200u << 20), ([&] {
        {
          // The inner block releases this 128 MB grid before the next one is tried, so it does not
          // count against the room reported there.
          d2DSet fits;
          scatter(fits, 4001);
          if (MakeGrid(fits) != nullptr || fits.Z.DimSize(0) != 4001u)
            return false;
        }
        d2DSet ds;
        scatter(ds, 16007);
        const char *error = MakeGrid(ds);
        unsigned long long need = 0, room = 0;
        // 16007 * 16007 nodes of 8 bytes are about 1954.8 MB of 2^20 bytes, reported as 1955. Z
        // still having rank 1 shows that the list was not converted.
        return error &&
               std::sscanf(error, "Das Raster braucht %llu MB, verfügbar sind %llu MB!", &need,
                           &room) == 2 &&
               need == 1955 && room <= 200 && ds.Z.Rank() == 1 && ds.X.Length() == 16007;
      }));
}
