/*
 * Walks arrays and raw memory with the one-, two- and N-dimensional iterators and compares the
 * byte offsets they pass with offsets worked out by hand. Walk records a Visit before each step of
 * an Arr2DIter until the step reports the end; WalkRows and WalkColumns choose which cursor moves
 * fastest. A finished iterator has to be rewound, reset or bound again, or have its cursor 1 moved
 * or restricted, before it can walk once more. Element values matter only in the IntValue test;
 * elsewhere just addresses, indexes and flags are checked.
 */
#include "base/array/arr_iter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct Visit {
  int32_t i0, i1;
  int64_t offset;
  bool operator==(const Visit &) const = default;
};

// Walks from the current element to the end, recording cursor indexes and
// byte offsets from origin.
template <class Step> std::vector<Visit> Walk(Arr2DIter &it, const char *origin, Step step) {
  std::vector<Visit> seen;
  // The loop records before it steps, so an iterator already at its end has to be turned away
  // here.
  if (it.end)
    return seen;
  // The limit of 1000 visits makes an iterator that never ends fail the comparison instead of
  // hanging the test.
  do {
    seen.push_back({it.cursor[0].index, it.cursor[1].index, it.address - origin});
  } while (step(it) && seen.size() < 1000);
  return seen;
}

std::vector<Visit> WalkRows(Arr2DIter &it, const char *origin) {
  return Walk(it, origin, [](Arr2DIter &i) { return i.Next(); });
}
std::vector<Visit> WalkColumns(Arr2DIter &it, const char *origin) {
  return Walk(it, origin, [](Arr2DIter &i) { return i.NextColumnFirst(); });
}

// Former inner indexes visited along cursor 0 of a raw row of doubles.
std::vector<int64_t> InnerIndexes(Arr2DIter &it, const char *origin) {
  std::vector<int64_t> out;
  for (const Visit &v : WalkRows(it, origin))
    out.push_back(v.offset / 8);
  return out;
}

} // namespace

TEST(Arr2DIter, NextStepsCursorZeroFirst) {
  uint32_t counts[] = {3, 2};
  Arry a(ArrDouble, 2, counts);
  Arr2DIter it;
  EXPECT_EQ(it.Init(&a), a.Data());
  // Cursor 0 is the outer record (stride 16), cursor 1 the inner (stride 8).
  const std::vector<Visit> want = {{0, 0, 0}, {1, 0, 16}, {2, 0, 32},
                                   {0, 1, 8}, {1, 1, 24}, {2, 1, 40}};
  EXPECT_EQ(WalkRows(it, a.Data()), want);
  EXPECT_TRUE(it.end);
  // At the end cursor 0 has wrapped to 0 and cursor 1 stands at its count, one past the last
  // index. Further calls of Next return false until Rewind.
  EXPECT_EQ(it.cursor[0].index, 0);
  EXPECT_EQ(it.cursor[1].index, 2);
  EXPECT_FALSE(it.Next());
  it.Rewind();
  EXPECT_FALSE(it.end);
  EXPECT_EQ(it.address, a.Data());
  EXPECT_EQ(WalkRows(it, a.Data()), want);
}

TEST(Arr2DIter, NextColumnFirstStepsCursorOneFirst) {
  uint32_t counts[] = {3, 2};
  Arry a(ArrDouble, 2, counts);
  Arr2DIter it;
  it.Init(&a);
  // With the inner cursor fastest, the offsets rise evenly by 8, which is the order in memory.
  const std::vector<Visit> want = {{0, 0, 0},  {0, 1, 8},  {1, 0, 16},
                                   {1, 1, 24}, {2, 0, 32}, {2, 1, 40}};
  EXPECT_EQ(WalkColumns(it, a.Data()), want);
  EXPECT_TRUE(it.end);
  EXPECT_FALSE(it.NextColumnFirst());
}

TEST(Arr2DIter, BindsTheTwoInnermostVisibleDimensions) {
  // Outer dimensions stand at their first element.
  uint32_t counts[] = {2, 3, 4};
  Arry a(ArrInt, 3, counts);
  Arr2DIter it;
  it.Init(&a);
  // The dimension of 2 is left out: 3 rows of 4 ints, 16 bytes apart, give 12 visits and not 24.
  EXPECT_EQ(it.cursor[0].count, 3u);
  EXPECT_EQ(it.cursor[0].step, 16);
  EXPECT_EQ(it.cursor[1].count, 4u);
  EXPECT_EQ(WalkRows(it, a.Data()).size(), 12u);

  // A one-dimensional array: cursor 1 is all zero, one run.
  Arry b(ArrDouble, 4u);
  it.Init(&b);
  EXPECT_EQ(it.cursor[1].count, 0u);
  EXPECT_EQ(it.cursor[1].step, 0);
  const std::vector<Visit> want = {{0, 0, 0}, {1, 0, 8}, {2, 0, 16}, {3, 0, 24}};
  EXPECT_EQ(WalkRows(it, b.Data()), want);
  it.Rewind();
  // Cursor 1 has nothing to step through, so each step passes straight on to cursor 0 and both
  // walks agree.
  EXPECT_EQ(WalkColumns(it, b.Data()), want);

  // Binding to null leaves a finished iterator without an address, so stepping it is harmless and
  // returns false.
  EXPECT_EQ(it.Init(nullptr), nullptr);
  EXPECT_TRUE(it.end);
  EXPECT_EQ(it.address, nullptr);
  EXPECT_FALSE(it.Next());
}

TEST(Arr2DIter, RawMemory) {
  double raw[12] = {};
  const char *origin = reinterpret_cast<char *>(raw);
  Arr2DIter it;
  // Three rows of four doubles.
  it.InitRaw(reinterpret_cast<char *>(raw), 4, 3, 8, 32);
  std::vector<Visit> seen = WalkRows(it, origin);
  ASSERT_EQ(seen.size(), 12u);
  for (size_t k = 0; k < seen.size(); ++k)
    EXPECT_EQ(seen[k].offset, static_cast<int64_t>(k * 8));
  // Count 1 = 0 walks one row and ends.
  it.InitRaw(reinterpret_cast<char *>(raw), 4, 0, 8, 32);
  // The step of 32 passed in is dropped when the count is 0.
  EXPECT_EQ(it.cursor[1].step, 0);
  EXPECT_EQ(WalkRows(it, origin).size(), 4u);
  EXPECT_TRUE(it.end);
  EXPECT_EQ(it.InitRaw(nullptr, 4, 3, 8, 32), nullptr);
  EXPECT_TRUE(it.end);
  EXPECT_EQ(it.cursor[0].count, 0u);
}

TEST(Arr2DIter, RestrictDimTakesStartCountAndStep) {
  double raw[7] = {};
  const char *origin = reinterpret_cast<char *>(raw);
  // Ranges are start, count and step over seven elements. The count is cut to what fits: from 2 in
  // steps of 3 only 2 and 5 lie below 7, although 100 were asked for.
  struct Case {
    ArryRange range;
    std::vector<int64_t> indexes;
  } cases[] = {
      {{1, 3, 2}, {1, 3, 5}},
      {{1, 0, 2}, {1}}, // a count of 0 leaves one element
      {{0, 100, 1}, {0, 1, 2, 3, 4, 5, 6}},
      {{9, 3, 1}, {6}},  // a start beyond the count: the last element
      {{-1, 3, 1}, {6}}, // compared unsigned
      {{2, 100, 3}, {2, 5}},
  };
  for (const Case &c : cases) {
    Arr2DIter it;
    it.InitRaw(reinterpret_cast<char *>(raw), 7, 0, 8, 0);
    it.Next(); // relative to the present cursor: index goes back to 0 first
    it.RestrictDim(c.range, 0);
    EXPECT_EQ(it.cursor[0].index, 0);
    EXPECT_EQ(InnerIndexes(it, origin), c.indexes) << c.range.start << "," << c.range.count;
  }
}

TEST(Arr2DIter, RestrictBothCursorsAndComposeRestrictions) {
  // 7 columns x 5 rows of doubles, row-major.
  double raw[35] = {};
  const char *origin = reinterpret_cast<char *>(raw);
  Arr2DIter it;
  it.InitRaw(reinterpret_cast<char *>(raw), 7, 5, 8, 56);
  while (it.Next()) {
  }
  ASSERT_TRUE(it.end);
  // The first range is for cursor 0 and picks columns 1 and 4, the second picks rows 2 and 4.
  const ArryRange ranges[2] = {{1, 2, 3}, {2, 2, 2}};
  it.Restrict(ranges);
  EXPECT_FALSE(it.end); // restricting cursor 1 clears the end flag
  std::vector<int64_t> seen;
  for (const Visit &v : WalkRows(it, origin))
    seen.push_back(v.offset / 8);
  EXPECT_EQ(seen, (std::vector<int64_t>{2 * 7 + 1, 2 * 7 + 4, 4 * 7 + 1, 4 * 7 + 4}));
  // A second restriction is relative to the first.
  it.Rewind();
  // Cursor 0 now has only columns 1 and 4, so start 1 means column 4, and the count of 5 shrinks
  // to one.
  it.RestrictDim({1, 5, 1}, 0);
  seen.clear();
  for (const Visit &v : WalkRows(it, origin))
    seen.push_back(v.offset / 8);
  EXPECT_EQ(seen, (std::vector<int64_t>{2 * 7 + 4, 4 * 7 + 4}));

  uint32_t counts[] = {4, 3};
  Arry a(ArrDouble, 2, counts);
  const ArryRange r2[2] = {{1, 2, 1}, {1, 1, 1}};
  // The ranges start at row 1, column 1: 24 + 8 = 32 bytes. Two rows of one column remain.
  EXPECT_EQ(it.InitRange(&a, r2), a.Data() + 32);
  EXPECT_EQ(WalkRows(it, a.Data()).size(), 2u);
}

TEST(Arr2DIter, SeekMovesOnlyWhatIsInRange) {
  uint32_t counts[] = {3, 2};
  Arry a(ArrDouble, 2, counts);
  Arr2DIter it;
  it.Init(&a);
  // Two rows of 16 bytes plus one element of 8 give 40.
  EXPECT_EQ(it.Seek(2, 1), a.Data() + 40);
  // Cursor 0 is sought first and keeps its new place when cursor 1 fails, so a null result does
  // not mean that nothing changed. The address is then 16 + 8 = 24.
  EXPECT_EQ(it.Seek(1, 2), nullptr); // x moved, y not
  EXPECT_EQ(it.cursor[0].index, 1);
  EXPECT_EQ(it.cursor[1].index, 1);
  EXPECT_EQ(it.address, a.Data() + 24);
  // Here cursor 0 fails first, and the valid 0 for cursor 1 is not applied either.
  EXPECT_EQ(it.Seek(3, 0), nullptr); // nothing moved
  EXPECT_EQ(it.address, a.Data() + 24);
  EXPECT_EQ(it.SeekInner(-1), nullptr);
  EXPECT_EQ(it.SeekInner(0), a.Data() + 8);
  // At the end, seeking cursor 1 makes the iterator usable again.
  while (it.Next()) {
  }
  // Seeking cursor 0 succeeds but leaves the end flag, since cursor 1 still stands past its last
  // index.
  EXPECT_TRUE(it.SeekDim(0, 2));
  EXPECT_TRUE(it.end);
  EXPECT_FALSE(it.SeekDim(1, 2));
  EXPECT_TRUE(it.SeekDim(1, 0));
  EXPECT_FALSE(it.end);
  // Both seeks count: row 2 from the first, column 0 from the second.
  EXPECT_EQ(it.address, a.Data() + 32);
  EXPECT_FALSE(it.SeekDim(2, 0));
}

TEST(Arr2DIter, MirrorInnerReversesTheRun) {
  double raw[5] = {};
  char *origin = reinterpret_cast<char *>(raw);
  Arr2DIter it;
  it.InitRaw(origin, 5, 0, 8, 0);
  it.Next();
  // The index stays 1 but now counts from the far end, so it means element 3 instead of element 1.
  // The call returns that distance, 2 * 8 bytes, and leaves it to the caller to add it to the
  // address.
  EXPECT_EQ(it.MirrorInner(), 16);
  EXPECT_EQ(it.cursor[0].step, -8);
  EXPECT_EQ(it.cursor[0].index, 1);
  it.address += 16;
  std::vector<int64_t> seen;
  for (const Visit &v : WalkRows(it, origin))
    seen.push_back(v.offset / 8);
  // Four of the five elements follow, because the mirrored run was already at index 1.
  EXPECT_EQ(seen, (std::vector<int64_t>{3, 2, 1, 0}));
}

TEST(Arr2DIter, SwapCursorsAndReset) {
  uint32_t counts[] = {3, 2};
  Arry a(ArrDouble, 2, counts);
  Arr2DIter it;
  it.Init(&a);
  it.Next();
  // Swapping also goes back to the start, undoing the step before it. Next then follows the inner
  // dimension and visits the elements in memory order.
  it.SwapCursors();
  EXPECT_EQ(it.address, a.Data());
  EXPECT_EQ(it.cursor[0].count, 2u);
  std::vector<int64_t> seen;
  for (const Visit &v : WalkRows(it, a.Data()))
    seen.push_back(v.offset / 8);
  EXPECT_EQ(seen, (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));

  // Reset sets a new start address and clears the end flag, but keeps the swapped counts and
  // steps.
  it.Reset(a.Data() + 8);
  EXPECT_FALSE(it.end);
  EXPECT_EQ(it.cursor[0].index, 0);
  EXPECT_EQ(it.cursor[1].count, 3u);
  it.Reset(nullptr);
  EXPECT_TRUE(it.end);
}

TEST(ArrNDIter, CursorZeroMovesFastest) {
  uint32_t counts[] = {2, 2, 2};
  Arry a(ArrDouble, 3, counts);
  ArrNDIter it;
  EXPECT_EQ(it.Init(&a), a.Data());
  EXPECT_EQ(it.count, 3);
  std::vector<int64_t> seen;
  do {
    seen.push_back((it.address - a.Data()) / 8);
  } while (it.Next() && seen.size() < 100);
  // Cursor 0 is the outermost dimension. The strides are 4, 2 and 1 elements, so the walk goes 0,
  // 4, then 2, 6, and so on.
  EXPECT_EQ(seen, (std::vector<int64_t>{0, 4, 2, 6, 1, 5, 3, 7}));
  EXPECT_TRUE(it.end);
  EXPECT_FALSE(it.Next());

  Arry b(ArrInt, 5u); // rebinding frees the old cursors
  it.Init(&b);
  // Init already stands on the first element, so counting starts at 1.
  int n = 1;
  while (it.Next())
    ++n;
  EXPECT_EQ(n, 5);
  EXPECT_EQ(it.Init(nullptr), nullptr);
  EXPECT_TRUE(it.end);
  EXPECT_FALSE(it.Next());
}

TEST(Arr1DIter, InitSeekAndRewind) {
  uint32_t counts[] = {3, 4};
  Arry a(ArrDouble, 2, counts);
  Arr1DIter it;
  EXPECT_EQ(it.Init(&a), a.Data());
  // Only the innermost dimension is bound: the four elements of the first row.
  EXPECT_EQ(it.count, 4u);
  EXPECT_EQ(it.step, 8);
  EXPECT_EQ(it.Seek(3), a.Data() + 24);
  EXPECT_EQ(it.Seek(4), nullptr);
  EXPECT_EQ(it.Seek(-1), nullptr);
  // The failed seeks to 4 and -1 left the index where the last good one put it.
  EXPECT_EQ(it.index, 3);
  it.Rewind();
  EXPECT_EQ(it.address, a.Data());
  EXPECT_EQ(it.Init(nullptr), nullptr);
  EXPECT_EQ(it.count, 0u);
  EXPECT_FALSE(it.IsValid());
}

TEST(Arr1DIter, IntValueReadsEveryType) {
  unsigned char buf[16];
  Arr1DIter it;
  // Setting the address is enough, as the element type is passed with each call.
  it.address = reinterpret_cast<char *>(buf);
  auto put = [&](auto v) { std::memcpy(buf, &v, sizeof v); };
  put(int8_t{-5});
  EXPECT_EQ(it.IntValue(ArrChar), -5);
  put(int32_t{-70000});
  EXPECT_EQ(it.IntValue(ArrInt), -70000);
  // Only four bytes were written, so ArrLong is read as 32 bits, like ArrInt.
  EXPECT_EQ(it.IntValue(ArrLong), -70000);
  put(-2.75f);
  // Fractions are cut towards zero: -2.75 gives -2, not -3.
  EXPECT_EQ(it.IntValue(ArrFloat), -2);
  put(3.99);
  EXPECT_EQ(it.IntValue(ArrDouble), 3);
  // The same eight bytes give the same result, so ArrLongDouble is read as a plain double.
  EXPECT_EQ(it.IntValue(ArrLongDouble), 3);
  put(std::pair<double, double>{-7.5, 9.0});
  // Only the real part counts; the 9.0 is ignored.
  EXPECT_EQ(it.IntValue(ArrComplex), -7);
  // An unknown type gives 0 instead of reading the buffer as something else.
  EXPECT_EQ(it.IntValue(7), 0);
  put(std::nan(""));
  // C++ leaves the conversion of NaN to an integer undefined, so callers rely on this fixed
  // result.
  EXPECT_EQ(it.IntValue(ArrDouble), INT32_MIN);
}
