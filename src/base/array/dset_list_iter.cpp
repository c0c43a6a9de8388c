/*
 * Walks a forward-only list and keeps its place, so consecutive ascending lookups take one step
 * each.
 */
#include "base/array/dset_list_iter.h"

DSetLink *DSetListIter::Seek(int32_t i) {
  if (i < 0)
    return nullptr;
  if (i < index) {
    index = 0;
    current = first;
  }
  while (index < i && current) {
    current = current->NextDSet();
    ++index;
  }
  return index == i ? current : nullptr;
}
