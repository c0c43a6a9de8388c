/*
 * Holds data sets in a singly linked list that owns them, and marks sets whose data changed.
 * Rearrange turns from, to and n into an insertion, deletion, swap or block move; these work on
 * the links LinkAt finds and keep count in step with the chain. The marking functions take a list
 * iterator instead and set DsChanged, on request also on sets that view the same data block.
 */
#include "datasets/model/data_head.h"

#include <algorithm>
#include <new>
#include <utility>

BrelixData *DDataHead::GetAt(uint32_t i) const {
  if (i >= count)
    return nullptr;
  BrelixData *set = first;
  while (i-- && set)
    set = set->next;
  return set;
}

// Gives the address of the pointer that leads to set i, either first or a next field, so the head
// needs no special case. For i == count it is the null link at the end.
BrelixData **DDataHead::LinkAt(uint32_t i) {
  BrelixData **link = &first;
  while (i-- && *link)
    link = &(*link)->next;
  return link;
}

BrelixData *DDataHead::InsertNew(uint32_t i, uint32_t n) {
  if (i > count)
    return nullptr;
  return InsertAt(LinkAt(i), n);
}

// The link stays put, so each new set lands in front of the one made before, and the last made,
// which is returned, heads the block. For n = 0 the result is null.
BrelixData *DDataHead::InsertAt(BrelixData **link, uint32_t n) {
  BrelixData *made = nullptr;
  for (uint32_t k = 0; k < n; ++k) {
    BrelixData *set = new (std::nothrow) BrelixData;
    if (!set)
      return nullptr;
    set->next = *link;
    *link = set;
    ++count;
    made = set;
  }
  return made;
}

uint32_t DDataHead::Delete(uint32_t i, uint32_t n) {
  if (i >= count)
    return 0;
  return DeleteAt(LinkAt(i), n);
}

uint32_t DDataHead::DeleteAt(BrelixData **link, uint32_t n) {
  uint32_t gone = 0;
  for (; gone < n && *link; ++gone) {
    BrelixData *set = *link;
    *link = set->next;
    delete set;
    --count;
  }
  return gone;
}

bool DDataHead::Swap(uint32_t a, uint32_t b) {
  if (a > b)
    std::swap(a, b);
  if (a == b)
    return true;
  BrelixData **la = LinkAt(a);
  BrelixData **lb = LinkAt(b);
  BrelixData *sa = *la, *sb = *lb;
  // Also right for neighbours, where lb is sa's own next field.
  *la = sb;
  *lb = sa;
  // For neighbours sa->next is sa itself at this point; the swap gives it sb's old successor and
  // makes sb lead to sa.
  std::swap(sa->next, sb->next);
  return true;
}

// Needs n >= 1 and a block inside the list, which Rearrange has checked. Moving 2 sets from 1 to 4
// in A B C D E leaves A D E, puts them at 4 - 2 = 2 and gives A D B C E.
bool DDataHead::MoveBlock(uint32_t from, uint32_t to, uint32_t n) {
  BrelixData **head = LinkAt(from);
  BrelixData *block = *head;
  BrelixData *last = block;
  for (uint32_t k = 1; k < n; ++k)
    last = last->next;
  *head = last->next; // unlinked
  last->next = nullptr;
  // Behind the block the sets moved up by n.
  BrelixData **target = LinkAt(to > from ? to - n : to);
  last->next = *target;
  *target = block;
  return true;
}

bool DDataHead::Rearrange(uint32_t from, uint32_t to, uint32_t n) {
  if (to == kInsert) {
    if (from > count)
      return false;
    return InsertAt(LinkAt(from), n) != nullptr;
  }
  // In 64 bits, as from + n could wrap round in 32 and pass the range test.
  const uint64_t end = uint64_t{from} + n;
  if (count < end || count < to || (from < to && to < end))
    return false;
  if (n > 0 && to == from)
    return Delete(from, n) > 0;
  if (n == 0) {
    if (from >= count || to >= count)
      return false;
    return Swap(from, to);
  }
  if (to == end)
    return false;
  return MoveBlock(from, to, n);
}

BrelixData *DDataHead::FindByEditor(const GridFrame *window, uint32_t &index) const {
  index = 0;
  for (BrelixData *set = first; set; set = set->next, ++index)
    if (set->editor == window)
      return set;
  index = count;
  return nullptr;
}

void DDataHead::Clear() {
  while (first) {
    BrelixData *set = first;
    first = set->next;
    delete set;
  }
  count = 0;
}

// ---- change marking -------------------------------------------------------------

namespace {
bool SharedWithData(const Arry &a) { return a.Data() && a.IsShared(); }

bool ViewsBlockOf(const BrelixData &set, const Arry &array) {
  return set.X.SameData(array) || set.Y.SameData(array) || set.Z.SameData(array);
}

// Marks every set of the chain that views array's data block; true when one does.
bool MarkSharers(BrelixData *first, const Arry &array) {
  bool found = false;
  for (BrelixData *set = first; set; set = set->next)
    if (ViewsBlockOf(*set, array)) {
      set->flags |= DsChanged;
      found = true;
    }
  return found;
}
} // namespace

bool DSetMarkChanged(DSetListIter &it, int32_t i, bool alsoSharing) {
  BrelixData *set = AsDataSet(it.Seek(i));
  if (!set)
    return false;
  set->flags |= DsChanged;
  if (alsoSharing) {
    BrelixData *first = AsDataSet(it.first);
    // An unshared block has no other viewers, so the chain is searched just for shared arrays.
    for (const Arry *a : {&set->X, &set->Y, &set->Z})
      if (SharedWithData(*a))
        MarkSharers(first, *a);
  }
  return true;
}

bool DSetMarkArrayUsers(DSetListIter &it, const Arry *array, bool bySharing) {
  it.index = 0;
  it.current = it.first;
  if (!array)
    return false;
  BrelixData *first = AsDataSet(it.first);
  if (bySharing && SharedWithData(*array))
    return MarkSharers(first, *array);
  // By address an array belongs to one set, so the first match ends the search.
  for (BrelixData *set = first; set; set = set->next)
    if (array == &set->X || array == &set->Y || array == &set->Z) {
      set->flags |= DsChanged;
      return true;
    }
  return false;
}
