/*
 * Finds data sets by index and looks a node up lazily, so a step to the next index follows one
 * link.
 */
#include "datasets/model/dset_iterators.h"

bool DDtIterator::IsValid() { return index < Count(); }

BrelixData *DDtIterator::Current() {
  if (!IsValid())
    return nullptr;
  if (!node)
    node = client->GetAt(index);
  return node;
}

BrelixData *DDtIterator::MoveTo(uint32_t i) {
  // A jump drops the node, and Current then looks it up again.
  node = (node && i == index + 1) ? node->next : nullptr;
  index = i;
  if (!IsValid())
    return nullptr;
  return Current();
}

BrelixData *DDtIterator::Next() {
  if (!IsValid())
    return nullptr;
  return MoveTo(index + 1);
}

bool DDtQuery::Matches(uint32_t i) {
  const BrelixData *set = MoveTo(i);
  return set && (set->flags & static_cast<uint32_t>(mask));
}
