/*
 * Checks how an untyped buffer grows, fills, searches and copies, and how the typed wrappers over
 * it behave. NMMgr gets the element size with the call, while NewMem<T> and NewList<T> take it
 * from T. Capacities count elements, not bytes. Reserve is given an index that must become usable,
 * whereas Grow is given an increment.
 */
#include "base/text/nm_mgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <new>
#include <utility>

TEST(NMMgr, ReserveAllocatesExactlyFirstThenDoublesOrJumps) {
  NMMgr m;
  struct Step {
    uint64_t index, capacity;
  };
  // The new capacity is the larger of index + 1 and twice the old one: index 2 at capacity 2 gives
  // max(3, 4) = 4, index 100 at capacity 4 gives max(101, 8) = 101. An index below the capacity,
  // such as 5 at 202, changes nothing.
  const Step steps[] = {{0, 1}, {1, 2}, {2, 4}, {3, 4}, {100, 101}, {101, 202}, {5, 202}};
  for (const Step &s : steps) {
    m.Reserve(s.index, 4);
    EXPECT_EQ(m.Capacity(), s.capacity) << "index " << s.index;
  }
}

TEST(NMMgr, ReserveKeepsTheContents) {
  NewMem<int> m;
  for (int i = 0; i < 1000; ++i) {
    m.Reserve(static_cast<uint64_t>(i));
    m[i] = i * 7;
  }
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(m[i], i * 7);
}

TEST(NMMgr, ReserveOfAnIndexNoBufferCanHoldThrows) {
  NMMgr m;
  m.Reserve(3, 8);
  // Index limit needs limit + 1 = 2^61 elements, and 2^61 * 8 bytes is 2^64, one more than 64 bits
  // can hold. In the second call index + 1 itself wraps to 0. Both must throw before the state
  // changes, hence the capacity of 4 afterwards.
  const uint64_t limit = std::numeric_limits<uint64_t>::max() / 8;
  EXPECT_THROW(m.Reserve(limit, 8), std::bad_alloc);
  EXPECT_THROW(m.Reserve(std::numeric_limits<uint64_t>::max(), 1), std::bad_alloc);
  EXPECT_EQ(m.Capacity(), 4u);
}

TEST(NMMgr, GrowStartsAt16AndDoubles) {
  NMMgr m;
  EXPECT_TRUE(m.Grow(0, 8));
  EXPECT_EQ(m.Capacity(), 16u);
  EXPECT_TRUE(m.Grow(0, 8));
  EXPECT_EQ(m.Capacity(), 32u);
  // A non-zero increment is added as given: 32 + 5 = 37. Zero asks for the default step, which is
  // 16 for an empty buffer and the present capacity after that.
  EXPECT_TRUE(m.Grow(5, 8));
  EXPECT_EQ(m.Capacity(), 37u);

  NMMgr n;
  EXPECT_TRUE(n.Grow(3, 2));
  EXPECT_EQ(n.Capacity(), 3u);
}

TEST(NMMgr, GrowFailsWhenTheByteSizeCannotBeRepresented) {
  // With 2^63-byte elements not even two fit in 64 bits: 16, 8, 4, 2 are too many, 1 is too
  // small an increment, so Grow gives up without allocating.
  NMMgr m;
  EXPECT_FALSE(m.Grow(0, size_t{1} << 63));
  EXPECT_EQ(m.Capacity(), 0u);
  EXPECT_EQ(m.Buffer(), nullptr);
  uint64_t value = 0;
  EXPECT_FALSE(m.GrowFill(0, size_t{1} << 63, &value));
}

TEST(NMMgr, GrowFillFillsOnlyTheNewElements) {
  NewMem<int16_t> m;
  EXPECT_TRUE(m.GrowFill(0, 7));
  EXPECT_TRUE(m.GrowFill(4, -2));
  ASSERT_EQ(m.Capacity(), 20u);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(m[i], 7);
  for (int i = 16; i < 20; ++i)
    EXPECT_EQ(m[i], -2);

  m.FillFrom(18, 5);
  EXPECT_EQ(m[17], -2);
  EXPECT_EQ(m[18], 5);
  EXPECT_EQ(m[19], 5);
  m.FillFrom(20, 9); // at the end: nothing to fill
}

TEST(NMMgr, FindComparesWordsAndRecords) {
  NewMem<uint64_t> words;
  words.Alloc(4);
  const uint64_t values[] = {1, 0x123456789ABCDEF0ull, 3, 0x123456789ABCDEF0ull};
  words.Assign(values, 4);
  EXPECT_EQ(words.Find(0x123456789ABCDEF0ull, 4), 1);
  EXPECT_EQ(words.Find(0x123456789ABCDEF1ull, 4), -1);
  EXPECT_EQ(words.Find(3ull, 2), -1);  // only the first n elements count
  EXPECT_EQ(words.Find(3ull, 100), 2); // n beyond the capacity is cut to it

  NMMgr records; // 3-byte records, compared bytewise
  const unsigned char raw[] = {1, 2, 3, 4, 5, 6, 4, 5, 7};
  records.Assign(raw, 3, 3);
  const unsigned char wanted[] = {4, 5, 7};
  EXPECT_EQ(records.Find(3, wanted, 3), 2);
  // The bytes 2, 3, 4 do occur in raw, but across the border of the first two records, so a search
  // stepping by bytes would report a false hit.
  const unsigned char absent[] = {2, 3, 4};
  EXPECT_EQ(records.Find(3, absent, 3), -1);

  NewMem<char> bytes;
  bytes.Assign("abcb", 4);
  EXPECT_EQ(bytes.Find('b', 4), 1);
  NewMem<uint16_t> halves;
  const uint16_t h[] = {0x0102, 0x0201};
  halves.Assign(h, 2);
  EXPECT_EQ(halves.Find(uint16_t{0x0201}, 2), 1);
  NewMem<float> floats;
  const float f[] = {1.0f, 2.5f};
  floats.Assign(f, 2);
  EXPECT_EQ(floats.Find(2.5f, 2), 1);

  NMMgr empty;
  EXPECT_EQ(empty.Find(4, values, 10), -1);
}

TEST(NMMgr, AssignReplacesASmallBufferAndIgnoresNothingToCopy) {
  NewMem<int> m;
  const int a[] = {1, 2, 3};
  m.Assign(a, 3);
  EXPECT_EQ(m.Capacity(), 3u);
  const int b[] = {9, 8};
  m.Assign(b, 2); // fits: the buffer stays
  EXPECT_EQ(m.Capacity(), 3u);
  EXPECT_EQ(m[0], 9);
  EXPECT_EQ(m[1], 8);
  EXPECT_EQ(m[2], 3);
  m.Assign(nullptr, 2);
  m.Assign(a, 0);
  EXPECT_EQ(m[0], 9);
  const int c[] = {4, 5, 6, 7, 8};
  m.Assign(c, 5);
  EXPECT_EQ(m.Capacity(), 5u);
  EXPECT_EQ(std::memcmp(m.Data(), c, sizeof c), 0);
}

TEST(NMMgr, AssignFromItsOwnBuffer) {
  NewMem<int> m;
  const int a[] = {1, 2, 3, 4};
  m.Assign(a, 4);
  // Source and target overlap by two elements, so the copy must behave like memmove. Element 3
  // lies past the copied range and keeps its 4.
  m.Assign(m.Data() + 1, 3); // overlapping
  EXPECT_EQ(m[0], 2);
  EXPECT_EQ(m[2], 4);
  EXPECT_EQ(m[3], 4);
}

TEST(NMMgr, AllocGivesAFreshBufferOfExactlyN) {
  NewMem<double> m;
  double *p = m.Alloc(10);
  EXPECT_EQ(p, m.Data());
  EXPECT_EQ(m.Capacity(), 10u);
  m.Alloc(3); // the old buffer is freed, not leaked (the sanitizer build checks)
  EXPECT_EQ(m.Capacity(), 3u);
}

TEST(NMMgr, MovesHandOverTheBuffer) {
  NewList<int> a;
  a.Reserve(9);
  a[0] = 5;
  // Reserve changes the capacity only; the count of used elements is set by hand and has to travel
  // with the buffer in the move.
  a.count = 1;
  NewList<int> b(std::move(a));
  EXPECT_EQ(a.Capacity(), 0u);
  EXPECT_EQ(a.Buffer(), nullptr);
  EXPECT_EQ(a.count, 0u);
  EXPECT_EQ(b.Capacity(), 10u);
  EXPECT_EQ(b.count, 1u);
  EXPECT_EQ(b[0], 5);
  NewList<int> c;
  c.Reserve(2);
  c = std::move(b);
  EXPECT_EQ(c.Capacity(), 10u);
  EXPECT_EQ(c[0], 5);
}
