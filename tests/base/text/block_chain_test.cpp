/*
 * Checks the order of blocks in a BlockChain and the reading of their bytes as one stream by
 * BlockReader. AppendBlock adds at the end and PushBlock at the front; both return the new block
 * for the caller to fill. A node may have no data, and a reader has to pass over it.
 */
#include "base/text/block_chain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Fills a new block with consecutive byte values starting at first.
void Fill(unsigned char *block, uint64_t n, unsigned char first) {
  for (uint64_t k = 0; k < n; ++k)
    block[k] = static_cast<unsigned char>(first + k);
}

// A node without data is listed as the largest uint64_t, which sets it apart from a block of size
// 0.
std::vector<uint64_t> Sizes(const BlockChain &chain) {
  std::vector<uint64_t> sizes;
  for (const BlockNode *node = &chain.First(); node; node = node->next)
    sizes.push_back(node->data ? node->size : ~uint64_t{0});
  return sizes;
}

constexpr uint64_t kNoData = ~uint64_t{0};
} // namespace

TEST(BlockChain, ReaderPassesOverNodesWithoutData) {
  // Blocks of 10, none and 5 bytes: the pushes put the 10 in front of an empty node.
  BlockChain chain;
  Fill(chain.AppendBlock(5), 5, 100);
  EXPECT_EQ(chain.PushBlock(0), nullptr);
  Fill(chain.PushBlock(10), 10, 0);
  ASSERT_EQ(Sizes(chain), (std::vector<uint64_t>{10, kNoData, 5}));
  EXPECT_EQ(chain.TotalSize(), 15u);

  BlockReader reader(chain);
  unsigned char out[16] = {};
  // Takes all 10 bytes of the first block and 2 of the last; the next call asks for 10 and gets
  // the remaining 3.
  EXPECT_EQ(reader.Read(out, 12), 12u);
  const unsigned char first[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101};
  EXPECT_EQ(std::memcmp(out, first, 12), 0);
  EXPECT_EQ(reader.Read(out, 10), 3u);
  const unsigned char rest[] = {102, 103, 104};
  EXPECT_EQ(std::memcmp(out, rest, 3), 0);
  EXPECT_EQ(reader.Read(out, 10), 0u);
}

TEST(BlockChain, ReaderSkipsWithoutTargetAndCrossesExactBlockEnds) {
  BlockChain chain;
  Fill(chain.AppendBlock(4), 4, 0);
  Fill(chain.AppendBlock(4), 4, 4);
  BlockReader reader(chain);
  unsigned char out[8] = {};
  EXPECT_EQ(reader.Read(out, 4), 4u); // ends exactly at the first block's end
  // Without a target the reader still moves on, here past byte 4.
  EXPECT_EQ(reader.Read(nullptr, 1), 1u);
  EXPECT_EQ(reader.Read(out, 8), 3u);
  const unsigned char rest[] = {5, 6, 7};
  EXPECT_EQ(std::memcmp(out, rest, 3), 0);
}

TEST(BlockChain, PushedBlocksComeFirstNewestFirst) {
  BlockChain chain;
  unsigned char *eight = chain.AppendBlock(8);
  unsigned char *four = chain.PushBlock(4);
  ASSERT_EQ(Sizes(chain), (std::vector<uint64_t>{4, 8}));
  EXPECT_EQ(chain.First().data, four);
  EXPECT_EQ(chain.First().next->data, eight);
  chain.PushBlock(2);
  EXPECT_EQ(Sizes(chain), (std::vector<uint64_t>{2, 4, 8}));
  // Appending fills an empty last node before it adds one.
  BlockChain pushed;
  // Pushing onto a new chain mustn't leave an empty node between the 3 and the 6.
  pushed.PushBlock(3);
  pushed.AppendBlock(6);
  EXPECT_EQ(Sizes(pushed), (std::vector<uint64_t>{3, 6}));
}

TEST(BlockChain, ClearEmptiesTheChain) {
  BlockChain chain;
  chain.AppendBlock(10);
  chain.AppendBlock(20);
  chain.PushBlock(30);
  EXPECT_EQ(chain.TotalSize(), 60u);
  chain.Clear();
  EXPECT_EQ(chain.TotalSize(), 0u);
  // First() still refers to a node after Clear, and the chain can be used again.
  EXPECT_EQ(chain.First().data, nullptr);
  EXPECT_EQ(chain.First().next, nullptr);
  chain.AppendBlock(7);
  EXPECT_EQ(Sizes(chain), (std::vector<uint64_t>{7}));
}
