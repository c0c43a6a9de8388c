#pragma once
// A chain of raw byte blocks, for variable-length records that are later written as one data
// file entry, and a sequential reader over it.

#include <cstdint>

struct BlockNode {
  unsigned char *data = nullptr; // null: the node holds no data
  uint64_t size = 0;
  BlockNode *next = nullptr; // owned
};

// The first node is embedded; further nodes and all blocks are owned by the chain.
class BlockChain {
public:
  BlockChain() = default;
  ~BlockChain() { Clear(); }
  BlockChain(const BlockChain &) = delete;
  BlockChain &operator=(const BlockChain &) = delete;

  // Gives the last node (or a new one after it, when the last holds data) a new block of n
  // bytes and returns it. A block of 0 bytes is no data: the node stays empty and null comes
  // back.
  unsigned char *AppendBlock(uint64_t n);
  // Moves the first node's block into a new node right after it and gives the first node a new
  // block of n bytes (returned). Pushed blocks therefore come first, newest first.
  unsigned char *PushBlock(uint64_t n);
  // Frees every block and further node; the chain is empty afterwards.
  void Clear();
  // Sum of the sizes of all nodes that hold data.
  uint64_t TotalSize() const;

  const BlockNode &First() const { return head; }

private:
  BlockNode head;
};

class BlockReader {
public:
  explicit BlockReader(const BlockChain &chain) : node(&chain.First()) {}

  // Copies up to n bytes in chain order into target, or skips them when target is null; nodes
  // without data are passed over. Returns the bytes copied or skipped, fewer than n only at the
  // end of the chain.
  uint64_t Read(void *target, uint64_t n);

private:
  uint64_t position = 0;
  const BlockNode *node;
};
