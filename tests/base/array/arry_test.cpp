/*
 * Pins down the array class from the layout of its dimension records to the life of its
 * reference-counted data block. Expected addresses are worked out from byte strides, with the last
 * dimension innermost, and failures are checked by error code and value. Views and shared arrays
 * hold references to one block, so many tests read the reference count to see who still owns it.
 * Large freed blocks go to a store that other arrays and pooled buffers draw from; tests that
 * count its contents empty it first, since earlier tests may have left blocks there.
 */
#include "base/array/arry.h"

#include "base/array/arry_shape.h"
#include "base/array/large_buffer.h"
#include "base/text/any_error.h"
#include "support/child_limits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Gives the tests the collapse that the slicing operations will make.
struct TestArry : Arry {
  using Arry::Arry;
  // Stores the byte offset of the chosen element plus one, so a collapse at offset 0 still differs
  // from the 0 of a free record. Index 2 of the first dimension of a 3 x 4 double array gives (0 +
  // 2 * 1) * 32 + 1 = 65. The record stays in place and only the visible rank drops.
  void Collapse(int record, uint32_t i) {
    ArryDim &d = records[record];
    d.collapse = (d.start + i * d.step) * d.stride + 1;
    --rank;
  }
};

// Both the code and the value must match. An exception of another type is not caught here and
// fails the calling test.
void ExpectArryError(const std::function<void()> &f, int code, int value) {
  try {
    f();
    ADD_FAILURE() << "no ArryError, expected code " << code;
  } catch (const ArryError &e) {
    EXPECT_EQ(e.Code(), code);
    EXPECT_EQ(e.Value(), value);
  }
}

// As doubles this shape has strides of 32 and 8 bytes and a block of 96 bytes, the numbers behind
// many expectations below.
uint32_t Counts2[] = {3, 4};

} // namespace

TEST(Arry, EmptyArrayHasNoRecordsAndDoesNotValidate) {
  Arry a;
  EXPECT_EQ(a.Rank(), 0);
  EXPECT_EQ(a.Type(), ArrDouble);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(a.Dims(), nullptr);
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(a.AllocatedCount(), 0u);
  ExpectArryError([&] { a.Validate(); }, 3, 0);
}

TEST(Arry, ConstructionFailuresCarryCodeAndValue) {
  uint32_t zero[] = {3, 0};
  uint32_t many[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // A product that wraps to a value above the old one must still be caught.
  uint32_t wraps[] = {3, 0x80000001u};
  DimSpec eleven;
  eleven.count = 11;
  double v = 1;
  // Code 2 carries the refused rank, while code 4 comes with value 0. 0x20000000 doubles need
  // exactly 2^32 bytes, one more than 32 bits can hold. In the wrapping case 3 * 0x80000001 is
  // 0x180000003, which leaves 0x80000003 in 32 bits, so testing whether the product shrank would
  // miss it.
  struct Case {
    const char *what;
    std::function<void()> make;
    int code, value;
  } cases[] = {
      {"n = 0", [] { Arry a(ArrDouble, 0u); }, 4, 0},
      {"bytes beyond 32 bits", [] { Arry a(ArrDouble, 0x20000000u); }, 4, 0},
      {"zero count", [&] { Arry a(ArrInt, 2, zero); }, 4, 0},
      {"rank 0", [&] { Arry a(ArrInt, 0, Counts2); }, 4, 0},
      {"rank 11", [&] { Arry a(ArrInt, 11, many); }, 2, 11},
      {"wrapping size", [&] { Arry a(ArrChar, 2, wraps); }, 4, 0},
      {"spec of 11", [&] { Arry a(ArrInt, eleven); }, 2, 11},
      {"value rank 0", [&] { Arry a(ArrDouble, 0, static_cast<const void *>(&v)); }, 4, 0},
      {"value rank 11", [&] { Arry a(ArrDouble, 11, static_cast<const void *>(&v)); }, 2, 11},
      {"unknown type", [] { Arry a(static_cast<ArryType>(9), 4u); }, 4, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ExpectArryError(c.make, c.code, c.value);
  }
}

TEST(Arry, BlockSizeFollowsElementSize) {
  Arry c(ArrChar, 5u);
  // The size is the payload asked for, without rounding up to the 64-byte alignment: 5 chars stay
  // 5 bytes, and 3 complex values take 3 * 16 = 48.
  EXPECT_EQ(BlockSize(c.Data()), 5u);
  Arry z(ArrComplex, 3u);
  EXPECT_EQ(BlockSize(z.Data()), 48u);
  EXPECT_EQ(BlockRefCount(z.Data()), 1);
  // Payloads are aligned for vector loops.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c.Data()) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(z.Data()) % 64, 0u);
}

TEST(Arry, LayoutPutsTheLastDimensionInnermost) {
  Arry a(ArrDouble, 2, Counts2);
  EXPECT_EQ(a.Validate(), 2);
  EXPECT_EQ(a.Dims()[0].stride, 32u);
  EXPECT_EQ(a.Dims()[1].stride, 8u);
  EXPECT_EQ(BlockSize(a.Data()), 96u);
  int32_t idx[] = {2, 1};
  // The second argument is the last dimension that takes an index, not a count, so 1 uses both
  // entries: 2 * 32 + 1 * 8 = 72.
  EXPECT_EQ(a.ElementPtr(idx, 1), a.Data() + 72);
  // Dimensions after n are taken at the first element of their view.
  EXPECT_EQ(a.ElementPtr(idx, 0), a.Data() + 64);
  int64_t step = 0;
  const ArryDim *rec = nullptr;
  EXPECT_EQ(a.FirstElementPtr(&step, &rec), a.Data());
  EXPECT_EQ(step, 8);
  EXPECT_EQ(rec, &a.Dims()[1]);
  // The last element is at 2 * 32 + 3 * 8 = 88, the address of the element itself and not the end
  // of the block.
  EXPECT_EQ(a.LastElementPtr(), a.Data() + 88);
  EXPECT_EQ(a.Count(), 12u);
  EXPECT_EQ(a.AllocatedCount(), 12u);
  uint32_t counts[2] = {};
  EXPECT_EQ(a.GetCounts(counts), 2);
  EXPECT_EQ(counts[0], 3u);
  EXPECT_EQ(counts[1], 4u);
}

TEST(Arry, QueryAndAddressingErrors) {
  Arry a(ArrDouble, 2, Counts2);
  int32_t atCount[] = {3, 0};
  int32_t negative[] = {0, -1};
  // Code 1 carries the offending index, and code 2 below carries a dimension number or a rank.
  ExpectArryError([&] { a.ElementPtr(atCount, 1); }, 1, 3);
  ExpectArryError([&] { a.ElementPtr(negative, 1); }, 1, -1);
  // The dimension number is checked before the indexes: the first index, 3, is out of range as
  // well, yet code 2 is reported. The index array has only two entries, so a third must not be
  // read.
  ExpectArryError([&] { a.ElementPtr(atCount, 2); }, 2, 2);
  // Length is meant for one visible dimension; the value 2 here is the array's rank.
  ExpectArryError([&] { a.Length(); }, 2, 2);
  ExpectArryError([&] { a.Dim(2); }, 2, 2);
  ExpectArryError([&] { a.Dim(-1); }, 2, -1);
  ExpectArryError([&] { a.DimRecord(2, true); }, 2, 2);
  Arry b(ArrInt, 7u);
  EXPECT_EQ(b.Length(), 7u);
}

TEST(Arry, FixedFirstDimension) {
  TestArry a(ArrDouble, 2, Counts2);
  a.Collapse(0, 2);
  EXPECT_EQ(a.Validate(), 1);
  EXPECT_EQ(a.FixedCount(), 1);
  EXPECT_EQ(a.FirstElementPtr(), a.Data() + 64);
  int fixed = 0;
  // BasePtr adds the offsets of the leading collapsed records and reports how many it passed, here
  // one with 2 * 32 = 64 bytes.
  EXPECT_EQ(a.BasePtr(&fixed), a.Data() + 64);
  EXPECT_EQ(fixed, 1);
  EXPECT_EQ(&a.Dim(0), &a.Dims()[1]);
  EXPECT_EQ(a.Length(), 4u);
  EXPECT_EQ(a.Count(), 4u);
  EXPECT_EQ(a.AllocatedCount(), 12u);
  int32_t i[] = {3};
  // Indexes count visible dimensions only, so this one applies to the second record: 64 + 3 * 8 =
  // 88.
  EXPECT_EQ(a.ElementPtr(i, 0), a.Data() + 88);
  EXPECT_EQ(a.LastElementPtr(), a.Data() + 88);
  // The record after the first n visible dimensions may be collapsed.
  EXPECT_EQ(&a.DimRecord(0, false), &a.Dims()[0]);
  // With false, the record directly after the first n visible dimensions is returned even if it is
  // collapsed. For n = 1 nothing follows the only visible record here; in the next test the
  // collapsed inner record does.
  ExpectArryError([&] { a.DimRecord(1, false); }, 2, 1);
  int32_t free[2];
  // This fills one entry for every record, not for every visible dimension, and marks the fixed
  // one with -1. The full lengths below ignore the collapse.
  EXPECT_EQ(a.GetFreeLengths(free), 2);
  EXPECT_EQ(free[0], -1);
  EXPECT_EQ(free[1], 4);
  uint32_t full[2];
  EXPECT_EQ(a.GetFullLengths(full), 2);
  EXPECT_EQ(full[0], 3u);
}

TEST(Arry, FixedInnerDimensionIsAddedToEveryAddress) {
  TestArry a(ArrDouble, 2, Counts2);
  a.Collapse(1, 3);
  EXPECT_EQ(a.Rank(), 1);
  int fixed = -1;
  // A collapsed record behind a visible one is not part of the base, so the count is 0 and the
  // address is the block start. Its 3 * 8 = 24 bytes are added by the element functions, and the
  // walking step becomes the outer stride of 32.
  EXPECT_EQ(a.BasePtr(&fixed), a.Data());
  EXPECT_EQ(fixed, 0);
  int32_t i[] = {1};
  EXPECT_EQ(a.ElementPtr(i, 0), a.Data() + 32 + 24);
  int64_t step = 0;
  EXPECT_EQ(a.FirstElementPtr(&step), a.Data() + 24);
  EXPECT_EQ(step, 32);
  EXPECT_EQ(&a.DimRecord(1, false), &a.Dims()[1]);
}

TEST(Arry, SubrangedDimension) {
  Arry a(ArrDouble, 10u);
  ArryDim &d = a.Dim(0);
  // View indexes 0, 1 and 2 now stand for full indexes 2, 5 and 8. That puts the first element at
  // 16 bytes, the second at 40 and the last at 64, with 3 * 8 = 24 bytes between neighbours. The
  // full length stays 10.
  d.start = 2;
  d.count = 3;
  d.step = 3;
  EXPECT_TRUE(a.IsDimSubranged(0));
  EXPECT_EQ(a.CountSubranged(), 1);
  ArryRange r{};
  EXPECT_EQ(a.GetDimRange(0, r), 3);
  EXPECT_EQ(r.start, 2);
  EXPECT_EQ(r.count, 3);
  ArryDimInfo info{};
  a.GetDimInfo(0, info);
  EXPECT_EQ(info.fullLength, 10);
  int64_t step = 0;
  EXPECT_EQ(a.FirstElementPtr(&step), a.Data() + 16);
  EXPECT_EQ(step, 24);
  EXPECT_EQ(a.LastElementPtr(), a.Data() + 64);
  int32_t i[] = {1};
  EXPECT_EQ(a.ElementPtr(i, 0), a.Data() + 40);
  EXPECT_EQ(a.Count(), 3u);
}

TEST(Arry, InitCursorsTakesTheInnermostDimensions) {
  uint32_t counts[] = {2, 3, 4};
  TestArry a(ArrDouble, 3, counts);
  ArrCursor c[5];
  // Strides are 96, 32 and 8, so two cursors cover the 3 x 4 inner part and the outermost
  // dimension is left to the caller.
  EXPECT_EQ(a.InitCursors(c, 2), a.Data());
  EXPECT_EQ(c[0].step, 32);
  EXPECT_EQ(c[0].count, 3u);
  EXPECT_EQ(c[1].step, 8);
  EXPECT_EQ(c[1].count, 4u);
  // More cursors than dimensions: the rest are zero.
  a.InitCursors(c, 5);
  EXPECT_EQ(c[0].step, 96);
  EXPECT_EQ(c[2].count, 4u);
  EXPECT_EQ(c[3].count, 0u);
  EXPECT_EQ(c[4].step, 0);
  // A collapsed record adds its offset and gets no cursor.
  a.Collapse(1, 2);
  // The fixed middle index contributes 2 * 32 = 64 to the returned address. The two cursors then
  // go to the outer and the inner dimension, the only visible ones left.
  EXPECT_EQ(a.InitCursors(c, 2), a.Data() + 64);
  EXPECT_EQ(c[0].step, 96);
  EXPECT_EQ(c[1].step, 8);
}

TEST(Arry, ScalarConstructorCopiesTheValue) {
  double v = 2.5;
  // The rank may be above zero although there is one value: each of the three dimensions has a
  // count of 1, so the block holds just 8 bytes.
  Arry a(ArrDouble, 3, static_cast<const void *>(&v));
  EXPECT_EQ(a.Rank(), 3);
  EXPECT_EQ(a.Count(), 1u);
  EXPECT_EQ(BlockSize(a.Data()), 8u);
  double got;
  std::memcpy(&got, a.Data(), 8);
  EXPECT_EQ(got, 2.5);
}

TEST(Arry, ShapeListsCountsAndLengths) {
  uint32_t counts[] = {2, 3, 4};
  TestArry a(ArrInt, 3, counts);
  ArryShape visible(a);
  EXPECT_EQ(visible.Size(), 3);
  Arry b(ArrFloat, visible);
  EXPECT_EQ(b.Count(), 24u);
  EXPECT_EQ(b.Type(), ArrFloat);
  a.Collapse(0, 1);
  ArryShape counts2(a);
  EXPECT_EQ(counts2.Size(), 2);
  EXPECT_EQ(counts2[0], 3u);
  // After the collapse of the 2 x 3 x 4 array there are three readings: visible counts {3, 4},
  // marked lengths {-1, 3, 4} and full lengths {2, 3, 4}. The entries are unsigned, so the mark
  // needs a cast before it can be compared with -1.
  ArryShape marked(a, true);
  EXPECT_EQ(marked.Size(), 3);
  EXPECT_EQ(static_cast<int32_t>(marked[0]), -1);
  ArryShape plain(a, false);
  EXPECT_EQ(plain[0], 2u);
  ArryShape copy(marked);
  EXPECT_TRUE(copy == marked);
  EXPECT_FALSE(copy == plain);
  ArryShape small(2);
  small = counts2;
  EXPECT_TRUE(small == counts2);
  EXPECT_FALSE(small == visible);
}

TEST(Arry, SharingCountsReferences) {
  Arry a(ArrDouble, 4u);
  Arry b;
  // Shape and data are shared in separate steps: CopyRecords takes the dimensions, and only
  // ShareData adds a reference to the block.
  b.CopyRecords(a);
  b.ShareData(a);
  EXPECT_TRUE(a.IsShared());
  EXPECT_TRUE(a.SameData(b));
  EXPECT_EQ(BlockRefCount(a.Data()), 2);
  b.ReleaseData();
  EXPECT_EQ(b.Data(), nullptr);
  EXPECT_FALSE(a.IsShared());
  // Sharing the block the array already holds keeps it alive.
  a.ShareData(a);
  EXPECT_EQ(BlockRefCount(a.Data()), 1);
  a.SetDataBlock(nullptr);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_FALSE(a.IsShared());
  Arry empty, other;
  // Two arrays without a block do not count as having the same data, but an array always matches
  // itself, even when empty.
  EXPECT_TRUE(empty.SameData(empty));
  EXPECT_FALSE(empty.SameData(other));
  EXPECT_EQ(BlockRefCount(nullptr), 0);

  char *field = nullptr;
  Arry c(ArrInt, 2u);
  // The block functions work on a bare pointer field as well, which then owns one reference and
  // has to be released by hand.
  ShareBlock(field, c.Data());
  EXPECT_EQ(BlockRefCount(c.Data()), 2);
  ReleaseBlock(field);
  EXPECT_EQ(BlockRefCount(c.Data()), 1);
}

TEST(Arry, ReallocDataKeepsANearlyFittingPrivateBlock) {
  struct Case {
    uint32_t have, want;
    bool shared, kept;
  } cases[] = {
      {8900, 8000, false, true},  // 900 < 8000 / 8
      {9000, 8000, false, false}, // 1000 is not below 8000 / 8
      {8099, 8000, false, true},  // less than 100 too many
      {100, 8000, false, false},  // too small
      {8000, 8000, true, false},  // shared blocks are never reused
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.have);
    Arry a(ArrChar, c.have);
    Arry holder;
    if (c.shared)
      holder.ShareData(a);
    a.ReallocData(c.want);
    // A reused block keeps its old size, so the block size tells reuse from a new allocation.
    EXPECT_EQ(BlockSize(a.Data()), c.kept ? c.have : c.want);
    EXPECT_EQ(BlockRefCount(a.Data()), 1);
    // When the block was shared, the array moves to a new one and the holder is left as sole
    // owner. Otherwise the holder has no block, which counts as 0 references.
    EXPECT_EQ(BlockRefCount(holder.Data()), c.shared ? 1 : 0);
  }
  Arry a(ArrChar, 10u);
  ExpectArryError([&] { a.ReallocData(0); }, 4, 0);
  // 0x100000000 is the first size beyond 32 bits. It has to be refused rather than cut down to 0.
  ExpectArryError([&] { a.AllocData(0x100000000ull); }, 4, 0);
}

TEST(Arry, AFrameSizedBlockIsHandedToTheNextFrame) {
#ifdef ORV_TEST_UNDER_ASAN
  GTEST_SKIP() << "blocks are never kept under the address sanitizer";
#endif
  constexpr uint32_t kFrame = 24u << 20;
  const char *first = nullptr;
  {
    Arry a(ArrChar, kFrame);
    std::memset(a.Data(), 0x5a, kFrame);
    // Kept only to compare addresses; the block has been given back by the time it is used.
    first = a.Data();
  }
  { Arry small(ArrChar, 1000u); } // small blocks do not displace it
  Arry b(ArrChar, kFrame);
  EXPECT_EQ(b.Data(), first);
  EXPECT_EQ(BlockSize(b.Data()), kFrame);
  EXPECT_EQ(BlockRefCount(b.Data()), 1);
  // Writable over its whole length, whether the kernel took pages back or not.
  std::memset(b.Data(), 0x33, kFrame);
  EXPECT_EQ(b.Data()[0], 0x33);
  EXPECT_EQ(b.Data()[kFrame - 1], 0x33);
  b.ReleaseData();
  // A large request of another size gets a block of its own size.
  Arry c(ArrChar, kFrame + 4096);
  EXPECT_EQ(BlockSize(c.Data()), kFrame + 4096);
  std::memset(c.Data(), 1, kFrame + 4096);
}

// Blocks of several sizes freed together are all handed out again, whatever the order.
TEST(Arry, FreedBlocksOfSeveralSizesAreReused) {
  // The kept blocks outlive single arrays and tests, so the exact counts below need an empty
  // start.
  DropKeptBlocks();
  const uint32_t sizes[] = {24u << 20, 40u << 20, 8u << 20};
  const char *first[3] = {};
  {
    Arry a[3];
    for (int i = 0; i < 3; ++i) {
      a[i].AllocData(sizes[i]);
      first[i] = a[i].Data();
    }
  }
#ifdef ORV_TEST_UNDER_ASAN
  EXPECT_EQ(KeptBlocks().count, 0) << "blocks are never kept under the address sanitizer";
  return;
#endif
  EXPECT_EQ(KeptBlocks().count, 3);
  EXPECT_EQ(KeptBlocks().bytes, uint64_t{sizes[0]} + sizes[1] + sizes[2]);
  Arry b[3];
  // The array elements are destroyed from last to first, so the blocks are freed in the order 2,
  // 1, 0. Asking in the order 1, 2, 0 shows that a block is found by its size and not by its place
  // in the queue.
  for (int i : {1, 2, 0}) {
    b[i].AllocData(sizes[i]);
    EXPECT_EQ(b[i].Data(), first[i]) << "size " << sizes[i];
  }
  EXPECT_EQ(KeptBlocks().count, 0);
  { Arry small(ArrChar, 1000u); } // small blocks are never kept
  EXPECT_EQ(KeptBlocks().count, 0);
}

// Pooled buffers (display bitmaps) share the kept blocks with array data, both ways.
TEST(Arry, PooledBuffersShareTheKeptBlocks) {
  DropKeptBlocks();
  constexpr uint32_t kBytes = 12u << 20;
  const uint8_t *first = nullptr;
  {
    std::vector<uint8_t, PooledAllocator<uint8_t>> bits(kBytes, 7);
    first = bits.data();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);
  }
#ifdef ORV_TEST_UNDER_ASAN
  EXPECT_EQ(KeptBlocks().count, 0) << "blocks are never kept under the address sanitizer";
  return;
#endif
  EXPECT_EQ(KeptBlocks().count, 1);
  Arry a;
  // The byte count has to equal the buffer's for the block to be found again.
  a.AllocData(kBytes);
  EXPECT_EQ(reinterpret_cast<const uint8_t *>(a.Data()), first);
  const char *block = a.Data();
  a.ReleaseData();
  std::vector<uint8_t, PooledAllocator<uint8_t>> again(kBytes, 0);
  EXPECT_EQ(reinterpret_cast<const char *>(again.data()), block);
  // The vector writes its own fill value, so the result does not depend on what the reused block
  // still holds.
  EXPECT_EQ(again[kBytes - 1], 0);
  EXPECT_EQ(KeptBlocks().count, 0);
  { std::vector<uint8_t, PooledAllocator<uint8_t>> small(1000); } // small buffers are not kept
  EXPECT_EQ(KeptBlocks().count, 0);
}

// A request of a new size frees the oldest kept blocks until its own bytes are gone, so the kept
// and the live blocks never exceed the most that were live at once; the count and the bytes kept
// are bounded.
TEST(Arry, KeptBlocksStayWithinTheirBounds) {
#ifdef ORV_TEST_UNDER_ASAN
  GTEST_SKIP() << "blocks are never kept under the address sanitizer";
#endif
  DropKeptBlocks();
  const char *small = nullptr;
  {
    Arry oldest, mid, newest;
    oldest.AllocData(24u << 20);
    mid.AllocData(6u << 20);
    newest.AllocData(8u << 20);
    small = newest.Data();
    // Releasing by hand fixes the order of age: 24 MB, then 6 MB, then 8 MB at the end of the
    // scope. The request for 26 MB drops the first, is still 2 MB short, and drops the second as
    // well. The 8 MB block survives, and 8 + 26 = 34 MB stays below the 38 MB that were live
    // together.
    oldest.ReleaseData();
    mid.ReleaseData();
  }
  Arry fresh;
  fresh.AllocData(26u << 20); // more than the oldest: the next one goes too
  EXPECT_EQ(KeptBlocks().count, 1);
  EXPECT_EQ(KeptBlocks().bytes, 8u << 20);
  fresh.ReleaseData();
  Arry again;
  // An exact size match is taken although the 26 MB block was freed later, and nothing has to be
  // dropped for it.
  again.AllocData(8u << 20);
  EXPECT_EQ(again.Data(), small);
  again.ReleaseData();

  // Count: of more blocks than may be kept, the ones freed last stay.
  DropKeptBlocks();
  const int n = kMaxKeptBlocks + 4;
  std::vector<Arry> many(n);
  std::vector<const char *> where(n);
  for (int i = 0; i < n; ++i) {
    // Steps of 4096 bytes give each block a size of its own, so a request can match only one of
    // them.
    many[i].AllocData((4u << 20) + 4096u * i);
    where[i] = many[i].Data();
  }
  // The checks below count on the elements being destroyed from first to last, which makes the
  // final block the newest. The first four are pushed out by the count limit.
  many.clear();
  EXPECT_EQ(KeptBlocks().count, kMaxKeptBlocks);
  Arry last, dropped;
  last.AllocData((4u << 20) + 4096u * (n - 1));
  EXPECT_EQ(last.Data(), where[n - 1]);
  EXPECT_EQ(KeptBlocks().count, kMaxKeptBlocks - 1);
  // This is a new size now, so room is made for 4 MB. The oldest block left has 4 MB + 4 * 4096
  // bytes, which covers the request alone, and the count falls by just one more.
  dropped.AllocData(4u << 20); // freed first, so no longer kept
  EXPECT_EQ(KeptBlocks().count, kMaxKeptBlocks - 2) << "the oldest goes for the new request";
  last.ReleaseData();
  dropped.ReleaseData();

  // Bytes: blocks never written take no memory, only address space.
  DropKeptBlocks();
  constexpr uint32_t kBig = 300u << 20;
  // The division rounds down, so two extra blocks together exceed the byte limit, and clearing the
  // vector has to push some out.
  const int bigCount = static_cast<int>(kMaxKeptBytes / kBig) + 2;
  std::vector<Arry> big(bigCount);
  for (Arry &a : big)
    a.AllocData(kBig);
  big.clear();
  EXPECT_LE(KeptBlocks().bytes, kMaxKeptBytes);
  EXPECT_EQ(KeptBlocks().count, static_cast<int>(kMaxKeptBytes / (kBig + 64)));
  DropKeptBlocks();
  EXPECT_EQ(KeptBlocks().count, 0);
  EXPECT_EQ(KeptBlocks().bytes, 0u);
}

// A kept block's pages are only lent back to the kernel: they show as lazily freed until the
// block is written again.
TEST(Arry, KeptBlocksReleaseTheirPagesLazily) {
#ifdef ORV_TEST_UNDER_ASAN
  GTEST_SKIP() << "blocks are never kept under the address sanitizer";
#endif
  // Returns the LazyFree figure, in kB, of the mapping that contains p, or -1 if the file cannot
  // be opened or the field is not found. A header line with an address range decides whether the
  // lines after it belong to that mapping, until the next header.
  const auto lazyKb = [](const char *p) -> long {
    std::FILE *f = std::fopen("/proc/self/smaps", "r");
    if (!f)
      return -1;
    char line[512];
    bool inside = false;
    long kb = -1;
    const auto at = reinterpret_cast<uintptr_t>(p);
    while (std::fgets(line, sizeof line, f)) {
      unsigned long lo = 0, hi = 0;
      if (std::sscanf(line, "%lx-%lx ", &lo, &hi) == 2 && std::strchr(line, '-') < line + 20)
        inside = lo <= at && at < hi;
      else if (inside && std::sscanf(line, "LazyFree: %ld", &kb) == 1)
        break;
    }
    std::fclose(f);
    return kb;
  };
  // The kernel lists the possible modes on one line and puts the active one in brackets, so the
  // brackets are part of the search.
  std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string mode((std::istreambuf_iterator<char>(thp)), std::istreambuf_iterator<char>());
  if (mode.find("[always]") != std::string::npos)
    GTEST_SKIP() << "huge pages wait in the kernel's batches before they count as lazily freed";
  // Any mapped address will do for this probe, and the string's own characters are one. A negative
  // answer means the field cannot be read at all.
  if (lazyKb(mode.data()) < 0)
    GTEST_SKIP() << "the kernel shows no lazily freed pages";
  // In a fresh process: there the block is a mapping of its own, not a stretch of a heap that
  // earlier tests advised for huge pages.
  EXPECT_IN_LIMITED_CHILD(testlimits::Limits{}, [&] {
    DropKeptBlocks();
    // 6 MB are 6144 kB, so with the allowance of 128 kB at least 6016 kB must show as lazily
    // freed.
    constexpr uint32_t kBytes = 6u << 20; // below the size advised for huge pages
    const char *where = nullptr;
    {
      Arry a;
      a.AllocData(kBytes);
      // Only pages that were written have memory behind them; without this there would be nothing
      // to hand back and the figure would stay near zero.
      std::memset(a.Data(), 0x5a, kBytes);
      where = a.Data();
    }
    // A few pages may still wait in the kernel's per-processor batch.
    if (lazyKb(where) < long{kBytes >> 10} - 128)
      return false;
    Arry b;
    b.AllocData(kBytes);
    std::memset(b.Data(), 0x33, kBytes); // every page usable, taken back or not
    return b.Data() == where && b.Data()[0] == 0x33 && b.Data()[kBytes - 1] == 0x33;
  });
}

TEST(Arry, SetRawDataCopiesAtMostTheLayout) {
  Arry a(ArrInt, 3u);
  const int32_t src[5] = {1, 2, 3, 4, 5};
  std::memset(a.Data(), 0, 12);
  // The source has 20 bytes but three ints take 12, so the last two values are left out. The
  // 4-byte copy below changes the first element alone and keeps the rest.
  a.SetRawData(src, sizeof src);
  EXPECT_EQ(std::memcmp(a.Data(), src, 12), 0);
  const int32_t one = 9;
  a.SetRawData(&one, 4);
  int32_t got[3];
  std::memcpy(got, a.Data(), 12);
  EXPECT_EQ(got[0], 9);
  EXPECT_EQ(got[1], 2);
  // Without a block, one of the layout's size is made first.
  a.ReleaseData();
  a.SetRawData(src, 8);
  EXPECT_EQ(BlockSize(a.Data()), 12u);
  // Only the 8 bytes supplied are compared, since the third int of the new block was not set by
  // this call.
  EXPECT_EQ(std::memcmp(a.Data(), src, 8), 0);
}

TEST(Arry, ViewsShareTheBlockUnderANewShape) {
  Arry a(ArrDouble, 2, Counts2);
  uint32_t ints[] = {24};
  // 24 ints of 4 bytes fill the same 96 bytes as 12 doubles. The view takes a reference of its
  // own, so the block would outlive the first array.
  Arry v(a.Data(), ArrInt, 1, ints);
  EXPECT_EQ(v.Data(), a.Data());
  EXPECT_EQ(BlockRefCount(a.Data()), 2);
  DimSpec spec;
  spec.Set2D(2, 6);
  Arry w(a.Data(), ArrDouble, spec);
  EXPECT_EQ(w.DimSize(1), 6u);
  EXPECT_EQ(BlockRefCount(a.Data()), 3);
}

TEST(Arry, ViewThatDoesNotFitTheBlockIsRefused) {
  Arry a(ArrDouble, 2, Counts2);
  uint32_t tooMany[] = {25};
  // 25 ints need 100 bytes and the 4 x 4 doubles below need 128, both more than the 96 in the
  // block.
  ExpectArryError([&] { Arry v(a.Data(), ArrInt, 1, tooMany); }, 4, 0);
  DimSpec spec;
  spec.Set2D(4, 4);
  ExpectArryError([&] { Arry v(a.Data(), ArrDouble, spec); }, 4, 0);
  Arry v(ArrChar, 3u);
  // A refused view leaves the target empty but with the requested type; its former shape and block
  // are gone. The count of 1 on the source block shows that none of the failed attempts left a
  // reference behind.
  ExpectArryError([&] { v.CreateView(ArrComplex, a.Data(), 1, tooMany); }, 4, 0);
  EXPECT_EQ(v.Rank(), 0);
  EXPECT_EQ(v.Data(), nullptr);
  EXPECT_EQ(v.Type(), ArrComplex);
  EXPECT_EQ(BlockRefCount(a.Data()), 1);
  ExpectArryError([&] { v.CreateView(ArrDouble, nullptr, 1, tooMany); }, 4, 0);
}

TEST(Arry, ViewOfItsOwnBlockKeepsTheBlock) {
  Arry a(ArrDouble, 2, Counts2);
  std::memset(a.Data(), 7, 96);
  uint32_t n[] = {12};
  // The array holds the only reference to the block it passes in. A new reference must be taken
  // before the old one is released, or the data would be freed midway; the last byte shows that it
  // survived.
  a.CreateView(ArrDouble, a.Data(), 1, n);
  EXPECT_EQ(a.Rank(), 1);
  EXPECT_EQ(BlockRefCount(a.Data()), 1);
  EXPECT_EQ(a.Data()[95], 7);
}

TEST(Arry, FailedCreateLeavesTheArrayEmpty) {
  Arry a(ArrDouble, 2, Counts2);
  uint32_t bad[] = {2, 0};
  // The old contents are given up even though the new shape is refused, so callers cannot fall
  // back on them after a failure. Only the new type remains.
  ExpectArryError([&] { a.Create(ArrInt, 2, bad); }, 4, 0);
  EXPECT_EQ(a.Rank(), 0);
  EXPECT_EQ(a.Dims(), nullptr);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(a.Type(), ArrInt);
}

TEST(Arry, ClearKeepsTheTypeSwapAndMoveExchangeEverything) {
  Arry f(ArrFloat, 3u);
  f.Clear();
  EXPECT_EQ(f.Type(), ArrFloat);
  EXPECT_EQ(f.Rank(), 0);
  EXPECT_EQ(f.Dims(), nullptr);
  EXPECT_EQ(f.Data(), nullptr);

  Arry a(ArrInt, 2, Counts2);
  char *block = a.Data();
  // The type travels with the records and the block, so the cleared array's float type ends up in
  // the other one.
  f.Swap(a);
  EXPECT_EQ(f.Data(), block);
  EXPECT_EQ(f.Type(), ArrInt);
  EXPECT_EQ(f.Rank(), 2);
  EXPECT_EQ(a.Type(), ArrFloat);
  EXPECT_EQ(a.Rank(), 0);

  Arry m(std::move(f));
  EXPECT_EQ(m.Data(), block);
  EXPECT_EQ(f.Data(), nullptr);
  EXPECT_EQ(f.Rank(), 0);
  Arry n(ArrChar, 4u);
  // The target already owns a block, which the move replaces. The final count of 1 shows that
  // ownership was handed over and not shared.
  n = std::move(m);
  EXPECT_EQ(n.Data(), block);
  EXPECT_EQ(n.Count(), 12u);
  EXPECT_EQ(BlockRefCount(block), 1);
}

TEST(Arry, RecordsAreReusedWhileTheCapacitySuffices) {
  uint32_t counts[] = {2, 3, 4};
  Arry a(ArrDouble, 3, counts);
  ArryDim *recs = a.Dims();
  // Asking for fewer records lowers the count but keeps the storage and its capacity of 3. Four
  // records do not fit, so the next request has to grow it, and record pointers taken before that
  // should not be used afterwards.
  a.EnsureRecords(2);
  EXPECT_EQ(a.Dims(), recs);
  EXPECT_EQ(a.RecordCount(), 2);
  EXPECT_EQ(a.RecordCapacity(), 3);
  a.EnsureRecords(4);
  EXPECT_EQ(a.RecordCapacity(), 4);
  ExpectArryError([&] { a.EnsureRecords(11); }, 2, 11);

  Arry b(ArrDouble, 3, counts);
  Arry c;
  c.CopyRecords(b);
  EXPECT_NE(c.Dims(), b.Dims());
  EXPECT_EQ(c.RecordCount(), 3);
  EXPECT_EQ(c.RecordCapacity(), 3);
  EXPECT_EQ(std::memcmp(c.Dims(), b.Dims(), 3 * sizeof(ArryDim)), 0);
  // Lays out strides from an element size of 1: the result is 2 * 3 * 4 = 24 and the outer stride
  // 3 * 4 = 12. The copied records are changed without touching those of the source. An array
  // without records gets 0, as below.
  EXPECT_EQ(c.LayoutDims(counts, 1), 24u);
  EXPECT_EQ(c.Dims()[0].stride, 12u);
  Arry none;
  EXPECT_EQ(none.LayoutDims(counts, 8), 0u);
}
