#include "base/text/block_chain.h"

#include <cstring>
#include <new>

namespace {
unsigned char *NewBlock(uint64_t n) { return n ? new unsigned char[n] : nullptr; }
} // namespace

unsigned char *BlockChain::AppendBlock(uint64_t n) {
  BlockNode *last = &head;
  while (last->next)
    last = last->next;
  unsigned char *block = NewBlock(n);
  if (last->data) {
    try {
      last->next = new BlockNode;
    } catch (...) {
      delete[] block;
      throw;
    }
    last = last->next;
  }
  last->data = block;
  last->size = block ? n : 0;
  return block;
}

unsigned char *BlockChain::PushBlock(uint64_t n) {
  unsigned char *block = NewBlock(n);
  BlockNode *moved;
  try {
    moved = new BlockNode;
  } catch (...) {
    delete[] block;
    throw;
  }
  moved->data = head.data;
  moved->size = head.size;
  moved->next = head.next;
  head.next = moved;
  head.data = block;
  head.size = block ? n : 0;
  return block;
}

void BlockChain::Clear() {
  BlockNode *node = head.next;
  while (node) {
    BlockNode *next = node->next;
    delete[] node->data;
    delete node;
    node = next;
  }
  delete[] head.data;
  head = BlockNode{};
}

uint64_t BlockChain::TotalSize() const {
  uint64_t total = 0;
  for (const BlockNode *node = &head; node; node = node->next)
    if (node->data)
      total += node->size;
  return total;
}

uint64_t BlockReader::Read(void *target, uint64_t n) {
  auto *out = static_cast<unsigned char *>(target);
  uint64_t done = 0;
  while (done < n && node) {
    if (!node->data || position >= node->size) {
      // A used-up block is left only when more is wanted, so a read that ends exactly at a
      // block's end leaves the reader there.
      node = node->next;
      position = 0;
      continue;
    }
    uint64_t take = node->size - position;
    if (take > n - done)
      take = n - done;
    if (out)
      std::memcpy(out + done, node->data + position, take);
    position += take;
    done += take;
  }
  return done;
}
