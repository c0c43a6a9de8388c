/*
 * Runs small byte arrays through three helpers that fill with a repeated pattern, swap two blocks
 * and copy between overlapping ranges. Expected bytes are written out by hand or recomputed per
 * index, and bytes beyond the requested count are checked so that an overrun shows.
 */
#include "base/text/byte_routines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

TEST(ByteRoutines, FillPattern) {
  unsigned char out[14];
  std::memset(out, 0xEE, sizeof out);
  const unsigned char pattern[] = {1, 2, 3, 4};
  FillPattern(out, 12, pattern, 4);
  const unsigned char three[] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 0xEE, 0xEE};
  EXPECT_EQ(std::memcmp(out, three, sizeof out), 0);

  const unsigned char sevens[] = {7, 7, 7, 7};
  FillPattern(out, 12, sevens, 4);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(out[i], 7);
  EXPECT_EQ(out[12], 0xEE);

  // Not a multiple of the element: the last copy is cut short.
  FillPattern(out, 10, pattern, 4);
  // Bytes 10 and 11 still hold 7 from the fill before, which shows that a count of 10 stops after
  // two whole copies plus 1, 2.
  const unsigned char cut[] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 7, 7};
  EXPECT_EQ(std::memcmp(out, cut, sizeof cut), 0);

  // Many copies of an odd-sized element (the doubling copies must keep the phase).
  std::vector<unsigned char> big(3 * 1001);
  const unsigned char rgb[] = {10, 20, 30};
  FillPattern(big.data(), big.size(), rgb, 3);
  for (size_t i = 0; i < big.size(); ++i)
    ASSERT_EQ(big[i], rgb[i % 3]) << i;
}

TEST(ByteRoutines, SwapBlocksInStepsAndRemainder) {
  // 301 bytes: two runs of 128 and 45 left over.
  const size_t n = 2 * 128 + 45;
  std::vector<unsigned char> a(n), b(n);
  std::iota(a.begin(), a.end(), 0);
  std::iota(b.begin(), b.end(), 100);
  const auto a0 = a, b0 = b;
  SwapBlocks(a.data(), b.data(), n);
  EXPECT_EQ(a, b0);
  EXPECT_EQ(b, a0);
  SwapBlocks(a.data(), b.data(), 0);
  EXPECT_EQ(a, b0);
}

TEST(ByteRoutines, MoveBytesHandlesOverlap) {
  unsigned char up[] = {1, 2, 3, 4, 5, 6};
  // The ranges share up[2] and up[3]. A plain front-to-back byte copy would reread the 1, 2 it had
  // just written and end in 1, 2, 1, 2, 1, 2.
  MoveBytes(up + 2, up, 4);
  const unsigned char upExpected[] = {1, 2, 1, 2, 3, 4};
  EXPECT_EQ(std::memcmp(up, upExpected, 6), 0);
  unsigned char down[] = {1, 2, 3, 4, 5, 6};
  MoveBytes(down, down + 2, 4);
  const unsigned char downExpected[] = {3, 4, 5, 6, 5, 6};
  EXPECT_EQ(std::memcmp(down, downExpected, 6), 0);
}
