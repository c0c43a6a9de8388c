#pragma once
// Byte addressing of the lines of a view, for the gathers and lookups: the
// first element, the byte step of every visible dimension and its count.

#include "base/array/arry.h"

#include <cstdint>

struct ViewLines {
  char *first;
  int rank;
  uint32_t count[Arry::MaxRank];
  int64_t step[Arry::MaxRank];

  explicit ViewLines(const Arry &a) : first(a.FirstElementPtr()), rank(a.Rank()) {
    const ArryDim *d = a.Dims();
    for (int r = 0, k = 0; r < a.RecordCount(); ++r)
      if (!d[r].collapse) {
        count[k] = d[r].count;
        step[k++] = d[r].ByteStep();
      }
  }
  uint32_t Inner() const { return count[rank - 1]; }
  int64_t InnerStep() const { return step[rank - 1]; }

  // Calls f(address) for every element in row-major order.
  template <class F> void ForEachElement(F &&f) const {
    uint32_t at[Arry::MaxRank] = {};
    char *line = first;
    const uint32_t n = Inner();
    const int64_t s = InnerStep();
    for (;;) {
      char *p = line;
      for (uint32_t i = 0; i < n; ++i, p += s)
        f(p);
      int k = rank - 2;
      for (; k >= 0; --k) {
        line += step[k];
        if (++at[k] < count[k])
          break;
        line -= step[k] * count[k];
        at[k] = 0;
      }
      if (k < 0)
        return;
    }
  }
};
