/*
 * Steps iterators over separate coordinate arrays in lockstep or nested order and compares cursor
 * indexes and addresses with hand-worked positions. The surface case pairs a 3 x 2 z array with x
 * and y, so z's first cursor follows x and its second follows y. Rewind has to come between two
 * walks, because a finished walk leaves the iterator invalid.
 */
#include "base/array/arr_xy_iter.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ArrXYIter, CursorsStopOneStepPastTheirEnd) {
  Arry x(ArrDouble, 3u), y(ArrDouble, 5u);
  ArrXYIter it;
  it.cursor[0].Init(&x);
  it.cursor[1].Init(&y);
  EXPECT_TRUE(it.IsValid());
  EXPECT_TRUE(it.Next());
  EXPECT_TRUE(it.Next());
  EXPECT_EQ(it.ElementAt(0), x.Data() + 16);
  EXPECT_EQ(it.ElementAt(1), y.Data() + 16);
  EXPECT_FALSE(it.Next());
  // The shorter x runs out first: index 3 gives address 3 * 8 = 24, one element past the data.
  // That address may be compared but not read.
  EXPECT_EQ(it.cursor[0].index, 3);
  EXPECT_EQ(it.ElementAt(0), x.Data() + 24);
  EXPECT_FALSE(it.Next());
  EXPECT_EQ(it.cursor[0].index, 3); // stays past its end
  EXPECT_EQ(it.cursor[1].index, 4);
  EXPECT_EQ(it.ElementAt(2), nullptr);
  EXPECT_EQ(it.ElementAt(-1), nullptr);
}

namespace {
struct Pos {
  int32_t x, y, z0, z1;
  bool operator==(const Pos &) const = default;
};

// Records the position before stepping, so the list begins with the start position and leaves out
// the one reached by the failing step. The limit of 100 ends a walk whose step would keep
// returning true.
template <class Step> std::vector<Pos> Walk(ArrXYZIter &it, Step step) {
  std::vector<Pos> seen;
  do {
    seen.push_back({it.x.index, it.y.index, it.z.cursor[0].index, it.z.cursor[1].index});
  } while (step(it) && seen.size() < 100);
  return seen;
}
} // namespace

TEST(ArrXYZIter, PointCloudAdvancesAllThree) {
  Arry x(ArrDouble, 4u), y(ArrDouble, 4u), z(ArrDouble, 4u);
  ArrXYZIter it;
  it.Init(&x, &y, &z);
  const std::vector<Pos> want = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}};
  EXPECT_EQ(Walk(it, [](ArrXYZIter &i) { return i.Next(); }), want);
  EXPECT_FALSE(it.IsValid());
  it.Rewind();
  EXPECT_TRUE(it.IsValid());
  EXPECT_EQ(it.x.address, x.Data());
  EXPECT_EQ(it.z.address, z.Data());
  EXPECT_EQ(Walk(it, [](ArrXYZIter &i) { return i.NextColumnFirst(); }), want);
}

TEST(ArrXYZIter, SurfaceWalksXForEveryY) {
  Arry x(ArrDouble, 3u), y(ArrDouble, 2u);
  uint32_t counts[] = {3, 2};
  Arry z(ArrDouble, 2, counts);
  ArrXYZIter it;
  it.Init(&x, &y, &z);
  const std::vector<Pos> rows = {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0},
                                 {0, 1, 0, 1}, {1, 1, 1, 1}, {2, 1, 2, 1}};
  EXPECT_EQ(Walk(it, [](ArrXYZIter &i) { return i.Next(); }), rows);
  EXPECT_FALSE(it.IsValid());
  EXPECT_FALSE(it.Next());
  it.Rewind();
  const std::vector<Pos> columns = {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0},
                                    {1, 1, 1, 1}, {2, 0, 2, 0}, {2, 1, 2, 1}};
  EXPECT_EQ(Walk(it, [](ArrXYZIter &i) { return i.NextColumnFirst(); }), columns);
  // The label addresses follow the indexes.
  it.Rewind();
  // Three row steps from the start wrap x back to 0 and move y to 1. The z address is then 0 * 16
  // + 1 * 8 = 8.
  it.Next();
  it.Next();
  it.Next();
  EXPECT_EQ(it.x.address, x.Data());
  EXPECT_EQ(it.y.address, y.Data() + 8);
  EXPECT_EQ(it.z.address, z.Data() + 8);
}

TEST(ArrXYZIter, MissingArraysGiveEmptyCursors) {
  Arry x(ArrDouble, 3u);
  ArrXYZIter it;
  it.Init(&x, nullptr, nullptr);
  EXPECT_EQ(it.y.count, 0u);
  EXPECT_TRUE(it.z.end);
  EXPECT_FALSE(it.IsValid());
  EXPECT_FALSE(it.Next());
}
