#pragma once
// The client's list of data sets, addressed by 0-based index (the user sees index + 1), and the
// change marking that walks it.

#include "datasets/model/brelix_data.h"

#include <cstdint>

class DDataHead {
public:
  BrelixData *first = nullptr; // the list owns its data sets
  uint32_t count = 0;

  static constexpr uint32_t kInsert = 0xFFFFFFFFu; // Rearrange's "to" for an insertion

  DDataHead() = default;
  DDataHead(const DDataHead &) = delete;
  DDataHead &operator=(const DDataHead &) = delete;
  ~DDataHead() { Clear(); }

  // Null when i >= count.
  BrelixData *GetAt(uint32_t i) const;
  // n new sets before set i (i = count appends); null when i > count or memory ran out.
  BrelixData *InsertNew(uint32_t i, uint32_t n);
  // n new sets at link, each in front of the one made before it; returns the first of the new
  // block in list order, null when memory ran out (the sets made until then stay).
  BrelixData *InsertAt(BrelixData **link, uint32_t n);
  // Destroys min(n, count - i) sets from i on; returns how many.
  uint32_t Delete(uint32_t i, uint32_t n);
  // Destroys up to n sets from the one at link on (the link in front of a set: first or a set's
  // next field); returns how many. A caller that walks the list deletes without a lookup.
  uint32_t DeleteAt(BrelixData **link, uint32_t n);
  // to = kInsert: n new sets before from; to = from: deletes n sets; n = 0: swaps from and to;
  // else moves [from, from + n) in front of the set at to (to = count: to the end).
  bool Rearrange(uint32_t from, uint32_t to, uint32_t n);
  // The first set that window edits, with its index; null (index = count) when none.
  BrelixData *FindByEditor(const GridFrame *window, uint32_t &index) const;
  void Clear();

private:
  // The link in front of set i (i <= count).
  BrelixData **LinkAt(uint32_t i);
  bool Swap(uint32_t a, uint32_t b);
  bool MoveBlock(uint32_t from, uint32_t to, uint32_t n);
};

// Change marking over the chain a cursor walks.
// Sets the changed bit of set i; with alsoSharing also of every set that views the data block
// of one of its shared arrays. False when there is no set i.
bool DSetMarkChanged(DSetListIter &it, int32_t i, bool alsoSharing);
// Restarts at the first set. With bySharing and a shared, non-empty array: marks every set
// viewing its data block (true when one was found). Otherwise marks the first set of which
// array is itself X, Y or Z; false when none.
bool DSetMarkArrayUsers(DSetListIter &it, const Arry *array, bool bySharing);
