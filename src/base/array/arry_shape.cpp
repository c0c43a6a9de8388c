/*
 * Keeps one or two counts inside the object and longer lists on the heap, so a live object must
 * pass through Free before Allocate.
 */
#include "base/array/arry_shape.h"

#include "base/array/arry.h"

#include <cstring>

void ArryShape::Allocate(int n) {
  entries = n > 0 ? n : 0;
  counts = entries > 2 ? new uint32_t[entries] : inlineCounts;
}

void ArryShape::Free() {
  // Inline storage belongs to the object and must not reach delete[].
  if (counts != inlineCounts)
    delete[] counts;
  counts = inlineCounts;
  entries = 0;
}

ArryShape::ArryShape(int n) {
  Allocate(n);
  std::memset(counts, 0, entries * sizeof(uint32_t));
}

ArryShape::ArryShape(const Arry &array) {
  Allocate(array.Rank());
  array.GetCounts(counts);
}

ArryShape::ArryShape(const Arry &array, bool markCollapsed) {
  Allocate(array.RecordCount());
  // A collapsed record's -1 reads back as 4294967295 through the unsigned list.
  if (markCollapsed)
    array.GetFreeLengths(reinterpret_cast<int32_t *>(counts));
  else
    array.GetFullLengths(counts);
}

ArryShape::ArryShape(const ArryShape &other) {
  Allocate(other.entries);
  std::memcpy(counts, other.counts, entries * sizeof(uint32_t));
}

ArryShape &ArryShape::operator=(const ArryShape &other) {
  // Self-assignment would otherwise free the counts before they are copied.
  if (this != &other) {
    Free();
    Allocate(other.entries);
    std::memcpy(counts, other.counts, entries * sizeof(uint32_t));
  }
  return *this;
}

ArryShape::~ArryShape() { Free(); }

bool ArryShape::operator==(const ArryShape &other) const {
  // Comparing lengths first keeps memcmp inside both lists.
  return entries == other.entries &&
         std::memcmp(counts, other.counts, entries * sizeof(uint32_t)) == 0;
}
