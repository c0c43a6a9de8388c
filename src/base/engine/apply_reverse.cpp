// Reversal of the order along one visible dimension.

#include "base/array/arr_line_walker.h"
#include "base/engine/engine_internal.h"

#include <cstdint>
#include <cstring>
#include <vector>

void EngineReverse(const Arry &a, int dim) {
  if (a.Rank() <= 0 || !a.Data() || dim < 0 || dim >= a.Rank())
    return;
  ArrLineWalker w;
  w.Init(a);
  w.depth = 0;
  w.lastDepth = dim;
  w.justDescended = 1;
  w.index[0] = 0;
  const bool innermost = dim == a.Rank() - 1;
  std::vector<char> temp;
  while (w.Step()) {
    const ArryDim &r = w.records[w.level];
    if (r.count < 2)
      continue;
    // A block is one index step along dim: the element itself at the
    // innermost dimension, else the sub-block of the inner dimensions.
    char *lo, *hi;
    int64_t bytes;
    if (innermost) {
      lo = w.LineStart(w.base[w.level] + r.Offset(0));
      hi = w.LineStart(w.base[w.level] + r.Offset(r.count - 1));
      bytes = a.ElementSize();
    } else {
      lo = w.BlockStart(w.base[w.level] + r.Offset(0), &bytes);
      hi = w.BlockStart(w.base[w.level] + r.Offset(r.count - 1), nullptr);
    }
    if (bytes <= 0)
      continue;
    temp.resize(static_cast<size_t>(bytes));
    const int64_t step = r.ByteStep();
    for (uint32_t i = 0; i < r.count / 2; ++i, lo += step, hi -= step) {
      std::memcpy(temp.data(), lo, bytes);
      std::memcpy(lo, hi, bytes);
      std::memcpy(hi, temp.data(), bytes);
    }
  }
}
