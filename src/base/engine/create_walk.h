#pragma once
// Line walks of the constructors that build a new array: the source view (or
// the larger of two operands, with the smaller one repeated over its leading
// dimensions) is visited one run along the last visible dimension at a time,
// in row-major order.

#include "base/array/arr_line_walker.h"

#include <cstdint>

namespace createwalk {

struct Run {
  const char *start; // first element
  int64_t step;      // bytes between neighbours
  uint32_t count;
};

inline void Begin(ArrLineWalker &w, const Arry &a) {
  w.Init(a);
  w.depth = 0;
  w.lastDepth = a.Rank() - 1;
  w.justDescended = 1;
  w.index[0] = 0;
}

inline Run RunAt(const ArrLineWalker &w) {
  const ArryDim &d = w.records[w.level];
  return {w.LineStart(w.base[w.level] + d.Offset(0)), d.ByteStep(), d.count};
}

// f(run) for every run of a.
template <class F> void ForEachRun(const Arry &a, F &&f) {
  ArrLineWalker w;
  Begin(w, a);
  while (w.Step())
    f(RunAt(w));
}

// f(run of larger, run of smaller) for every run of larger; the smaller array
// has rankDifference dimensions fewer and matching trailing counts.
template <class F> void ForEachRunPair(const Arry &larger, const Arry &smaller, F &&f) {
  ArrLineWalker big, small;
  Begin(big, larger);
  Begin(small, smaller);
  small.depth = larger.Rank() - smaller.Rank();
  while (big.StepWith(small))
    f(RunAt(big), RunAt(small));
}

} // namespace createwalk
