#pragma once
// Line walks of the element engine over one array or a target with a source
// that is repeated over the target's leading dimensions.

#include "base/array/arr_line_walker.h"
#include "base/array/arry.h"

#include <cstdint>

// Calls line(first element, byte step, count) for every line of the view in
// row-major order; the walk ends early when line returns false. Arrays without
// dimension records or data are not walked.
template <class F> inline void WalkLines(const Arry &a, F &&line) {
  if (a.Rank() <= 0 || !a.Data())
    return;
  ArrLineWalker w;
  w.Init(a);
  w.depth = 0;
  w.lastDepth = a.Rank() - 1;
  w.justDescended = 1;
  w.index[0] = 0;
  while (w.Step()) {
    const ArryDim &r = w.records[w.level];
    char *p = w.LineStart(w.base[w.level] + r.Offset(0));
    if (!line(p, r.ByteStep(), r.count))
      return;
  }
}

// A target walked together with a source of the same or a lower rank.
struct PairWalk {
  ArrLineWalker t, s;

  // 0 when the source's counts equal the target's last counts; otherwise the
  // target's dimension record (from 1, collapsed records included) of the
  // first mismatch. The caller has checked the ranks.
  int Init(const Arry &target, const Arry &source) {
    t.Init(target);
    s.Init(source);
    t.depth = 0;
    t.lastDepth = target.Rank() - 1;
    t.justDescended = 1;
    t.index[0] = 0;
    s.depth = target.Rank() - source.Rank();
    return t.MatchTrailing(s);
  }

  // Calls line(target line, target step, source line, source step, count) for
  // every target line.
  template <class F> void Run(F &&line) {
    while (t.StepWith(s)) {
      const ArryDim &rt = t.records[t.level];
      const ArryDim &rs = s.records[s.level];
      char *pt = t.LineStart(t.base[t.level] + rt.Offset(0));
      const char *ps = s.LineStart(s.base[s.level] + rs.Offset(0));
      line(pt, rt.ByteStep(), ps, rs.ByteStep(), rt.count);
    }
  }
};
