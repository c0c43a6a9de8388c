#pragma once
// Index-addressed singly linked list with an element count. Nodes begin with their link
// (derive from ListNode); the list never allocates or frees them: users allocate nodes, Remove
// hands them back. Every walk is bounded by the count, so only the links of the first count - 1
// nodes matter.

#include <cstdint>

struct ListNode {
  ListNode *next = nullptr;
};

class NodeList {
public:
  // The node at index i, null when i is not a valid index.
  ListNode *GetNode(int64_t i) const;
  // Inserts the node at index i (a negative index or one beyond the count appends); returns the
  // index used, -1 for a null node.
  int64_t Insert(ListNode *node, int64_t i);
  // Unlinks and returns the node at index i (not freed); null when i is not a valid index.
  ListNode *Remove(int64_t i);
  // Moves the node at from to index to, counted in the list without it (a to at or beyond the
  // end, or negative, means the last place); returns to, or -1 when from is not a valid index or
  // equals to.
  int64_t Move(int64_t from, int64_t to);

  uint64_t Count() const { return count; }

private:
  // The link that points at index i: the list's first field for i = 0, else node i-1's link.
  ListNode **LinkTo(uint64_t i);

  ListNode *first = nullptr;
  uint64_t count = 0;
};
