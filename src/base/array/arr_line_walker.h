#pragma once
// The element engine's cursor over all lines of a view. A line is the run of
// elements along the innermost visible dimension; the walker keeps the byte
// base of each record level it has descended to, so that a line's start costs
// one addition per record. The engine owns depth, lastDepth, justDescended and
// index; the operations below maintain the levels and bases.

#include "base/array/arry.h"

#include <cstdint>

struct ArrLineWalker {
  static constexpr int MaxLevels = Arry::MaxRank;

  const ArryDim *records = nullptr;
  char *base[MaxLevels] = {}; // byte base of each record level
  int32_t firstLevel = 0;     // the first visible record
  int32_t level = 0;          // current record level
  int32_t recordCount = 0;
  int32_t depth = 0;     // visible levels descended
  int32_t lastDepth = 0; // depth at which lines are processed
  int32_t justDescended = 0;
  uint32_t index[MaxLevels] = {}; // one per visible level

  // Binds the walker to an array that has data; passes leading collapsed records.
  void Init(const Arry &array);

  // Into view index i of the current record, passing the collapsed records
  // after it; never called at the innermost visible level. Returns the level.
  int Descend(uint32_t i) {
    base[level + 1] = base[level] + records[level].Offset(i);
    ++level;
    PassCollapsed();
    return level;
  }
  void Ascend() {
    BackOneLevel();
    if (depth > 0)
      --depth;
  }

  // First element of the line at the current (innermost visible) level; the
  // caller passes base[level] + start * stride of that level.
  char *LineStart(char *address) const {
    for (int r = level + 1; r < recordCount; ++r)
      if (records[r].collapse)
        address += records[r].collapse - 1;
    return address;
  }
  // Like LineStart, but passes only the collapsed records directly after the
  // current level; blockBytes receives the stride of the last record passed.
  char *BlockStart(char *address, int64_t *blockBytes) const;

  // 0 when, after skipping other.depth visible records from the current level,
  // the remaining visible counts equal the other walker's visible counts;
  // otherwise 1 + the record number (here) of the first mismatch.
  int MatchTrailing(const ArrLineWalker &other) const;

  // One step of the line odometer with a second walker moved along: the other
  // walker follows this one below the first other.depth levels, so a smaller
  // array is repeated over the leading dimensions of a larger one. True when a
  // new line is reached, false when the walk is complete.
  bool StepWith(ArrLineWalker &other) { return Step(&other); }
  // The same odometer without a second walker.
  bool Step() { return Step(nullptr); }

private:
  void PassCollapsed() {
    while (level + 1 < recordCount && records[level].collapse) {
      base[level + 1] = base[level] + records[level].collapse - 1;
      ++level;
    }
  }
  // Back by one visible level (may end below the first visible level).
  void BackOneLevel() {
    --level;
    while (level > firstLevel && records[level].collapse)
      --level;
  }
  bool Step(ArrLineWalker *other);
};
