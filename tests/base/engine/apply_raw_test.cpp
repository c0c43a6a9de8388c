#include "base/engine/arry_op.h"
#include "engine_test_util.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

TEST(ApplyRaw, WriteAndReadBackThroughAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Column 1 of a 2x3 int block: strided, one transfer per element.
  ViewArry col(MakeArry<int32_t>(ArrInt, {1, 2, 3, 4, 5, 6}, {2, 3}));
  col.Collapse(1, 1);
  Arry whole = MakeArry<int32_t>(ArrInt, {7, 8}, {2});
  int fd = fds[1], count = -5;
  EXPECT_EQ(col.Apply(OpWriteRaw, &fd, &count), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(whole.Apply(OpWriteRaw, &fd, &count), 0);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(fd, fds[1]);
  close(fds[1]);

  Arry back = MakeArry<int32_t>(ArrInt, {0, 0, 0, 0}, {2, 2});
  fd = fds[0];
  EXPECT_EQ(back.Apply(OpReadRaw, &fd, &count), 0);
  EXPECT_EQ(Elements<int32_t>(back), (std::vector<int32_t>{2, 5, 7, 8}));
  // Nothing left: the short read zeroes the handle and is returned.
  Arry more = MakeArry<int32_t>(ArrInt, {9}, {1});
  EXPECT_EQ(more.Apply(OpReadRaw, &fd, &count), 0);
  EXPECT_EQ(fd, 0);
  EXPECT_EQ(count, 0);
  close(fds[0]);
}

TEST(ApplyRaw, ShortWriteStopsAndReportsTheCount) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  const int room = fcntl(fds[1], F_GETPIPE_SZ);
  ASSERT_GT(room, 0);
  // Two lines, each larger than half the pipe: the second write is short.
  const uint32_t perLine = static_cast<uint32_t>(room / 8 * 3 / 4);
  uint32_t counts[] = {3, perLine};
  Arry a(ArrDouble, 2, counts);
  int fd = fds[1], count = 0;
  const int got = a.Apply(OpWriteRaw, &fd, &count);
  EXPECT_EQ(fd, 0);
  EXPECT_EQ(got, count);
  EXPECT_GT(got, 0);
  EXPECT_LT(got, static_cast<int>(perLine * 8));
  close(fds[0]);
  close(fds[1]);

  // A bad handle: -1, also returned.
  fd = 9999;
  EXPECT_EQ(a.Apply(OpWriteRaw, &fd, &count), -1);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(fd, 0);
}

TEST(ApplyReverse, AlongOuterAndInnerDimensions) {
  Arry a = MakeArry<double>(ArrDouble, {1, 2, 3, 4, 5, 6}, {2, 3});
  a.Apply(OpReverse, reinterpret_cast<void *>(intptr_t{0}));
  EXPECT_EQ(Elements<double>(a), (std::vector<double>{4, 5, 6, 1, 2, 3}));
  a.Apply(OpReverse, reinterpret_cast<void *>(intptr_t{1}));
  EXPECT_EQ(Elements<double>(a), (std::vector<double>{6, 5, 4, 3, 2, 1}));
  // Rank 3, the middle dimension: blocks of the inner rows within each plane.
  Arry b = MakeArry<int8_t>(ArrChar, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {2, 3, 2});
  b.Apply(OpReverse, reinterpret_cast<void *>(intptr_t{1}));
  EXPECT_EQ(Elements<int8_t>(b), (std::vector<int8_t>{5, 6, 3, 4, 1, 2, 11, 12, 9, 10, 7, 8}));
  // A one-element dimension and a dimension number outside the view: unchanged.
  Arry c = MakeArry<ArrCplx>(ArrComplex, {{1, 2}}, {1});
  c.Apply(OpReverse, nullptr);
  b.Apply(OpReverse, reinterpret_cast<void *>(intptr_t{5}));
  EXPECT_EQ(Elements<int8_t>(b)[0], 5);
}
