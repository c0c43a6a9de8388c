/*
 * Inserts, removes and moves caller-owned nodes by index, with the count rather than a null link
 * marking the end of the list.
 */
#include "base/text/node_list.h"

// Returning the address of the link lets Insert and Remove treat the head like any other place.
// Requires i <= count; i = count gives the link to append at.
ListNode **NodeList::LinkTo(uint64_t i) {
  ListNode **link = &first;
  for (uint64_t k = 0; k < i; ++k)
    link = &(*link)->next;
  return link;
}

ListNode *NodeList::GetNode(int64_t i) const {
  if (i < 0 || static_cast<uint64_t>(i) >= count)
    return nullptr;
  ListNode *node = first;
  for (int64_t k = 0; k < i; ++k)
    node = node->next;
  return node;
}

int64_t NodeList::Insert(ListNode *node, int64_t i) {
  if (!node)
    return -1;
  if (i < 0 || static_cast<uint64_t>(i) > count)
    i = static_cast<int64_t>(count);
  ListNode **link = LinkTo(static_cast<uint64_t>(i));
  // Appending: the last node's link is never read, but keep it from pointing anywhere stale.
  node->next = static_cast<uint64_t>(i) < count ? *link : nullptr;
  *link = node;
  ++count;
  return i;
}

ListNode *NodeList::Remove(int64_t i) {
  if (i < 0 || static_cast<uint64_t>(i) >= count)
    return nullptr;
  ListNode **link = LinkTo(static_cast<uint64_t>(i));
  ListNode *node = *link;
  *link = static_cast<uint64_t>(i) + 1 < count ? node->next : nullptr;
  --count;
  return node;
}

int64_t NodeList::Move(int64_t from, int64_t to) {
  if (to < 0 || static_cast<uint64_t>(to) >= count)
    to = static_cast<int64_t>(count) - 1;
  if (from < 0 || static_cast<uint64_t>(from) >= count || from == to)
    return -1;
  // Remove shifts the later nodes down before Insert counts: in A B C D, Move(0, 2) leaves B C D
  // and then gives B C A D.
  Insert(Remove(from), to);
  return to;
}
