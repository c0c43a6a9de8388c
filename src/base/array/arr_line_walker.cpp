/*
 * Walks the lines of a view as an odometer over its visible dimensions, keeping a byte base per
 * record level so that going back up needs no recalculation. Init must come first, as it sets the
 * level at which the walk later ends.
 */
#include "base/array/arr_line_walker.h"

void ArrLineWalker::Init(const Arry &array) {
  records = array.Dims();
  recordCount = array.RecordCount();
  base[0] = array.Data();
  level = 0;
  PassCollapsed();
  firstLevel = level;
}

char *ArrLineWalker::BlockStart(char *address, int64_t *blockBytes) const {
  int last = level;
  for (int r = level + 1; r < recordCount && records[r].collapse; ++r) {
    address += records[r].collapse - 1;
    last = r;
  }
  if (blockBytes)
    *blockBytes = records[last].stride;
  return address;
}

// The result is shifted by one because 0 already means a match.
int ArrLineWalker::MatchTrailing(const ArrLineWalker &other) const {
  int r = level;
  for (int k = 0; k < other.depth && r < recordCount; ++k) {
    ++r;
    while (r < recordCount && records[r].collapse)
      ++r;
  }
  int o = other.firstLevel;
  for (; r < recordCount; ++r) {
    if (records[r].collapse)
      continue;
    while (o < other.recordCount && other.records[o].collapse)
      ++o;
    if (o >= other.recordCount || records[r].count != other.records[o].count)
      return r + 1;
    ++o;
  }
  return 0;
}

// The caller must set justDescended before the first step; otherwise the walker ascends past
// firstLevel at once and reports the end.
bool ArrLineWalker::Step(ArrLineWalker *other) {
  for (;;) {
    if (!justDescended) {
      Ascend();
      if (other && other->level > other->firstLevel)
        other->BackOneLevel();
    }
    if (level < firstLevel)
      return false;
    justDescended = 0;
    if (depth >= lastDepth)
      return true;
    uint32_t &i = index[depth];
    if (i >= records[level].count)
      continue;
    const uint32_t old = i++;
    index[depth + 1] = 0;
    Descend(old);
    justDescended = 1;
    ++depth;
    if (other && depth > other->depth)
      other->Descend(old);
  }
}
