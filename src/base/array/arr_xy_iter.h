#pragma once
// Iterators that walk a curve's X and Y, or a surface's X, Y and Z, together.

#include "base/array/arr_iter.h"

// Two one-dimensional cursors, X then Y, each bound with Arr1DIter::Init.
struct ArrXYIter {
  Arr1DIter cursor[2];

  // Each cursor advances until it stands one step past its last element.
  bool Next() {
    for (Arr1DIter &c : cursor)
      if (static_cast<uint32_t>(c.index) != c.count)
        c.Advance();
    return IsValid();
  }
  bool IsValid() const { return cursor[0].IsValid() && cursor[1].IsValid(); }
  char *ElementAt(int i) const { return i == 0 || i == 1 ? cursor[i].address : nullptr; }
};

// Z walked by an Arr2DIter; X labels Z's cursor 0 and Y its cursor 1. With a
// one-dimensional Z (a cloud of points X, Y, Z) all three advance together.
struct ArrXYZIter {
  Arr2DIter z;
  Arr1DIter x;
  Arr1DIter y;

  void Init(const Arry *xArray, const Arry *yArray, const Arry *zArray);
  bool Next() {
    StepLabels(x, y);
    if (z.end)
      return false;
    return z.Next();
  }
  bool NextColumnFirst() {
    StepLabels(y, x);
    if (z.end)
      return false;
    return z.NextColumnFirst();
  }
  void Rewind();
  bool IsValid() const { return x.IsValid() && y.IsValid() && !z.end; }

private:
  static void StepIfValid(Arr1DIter &c) {
    if (c.IsValid())
      c.Advance();
  }
  // The fast label cursor advances and wraps; the slow one follows at a wrap,
  // or at every step when Z has no second dimension.
  void StepLabels(Arr1DIter &fast, Arr1DIter &slow) {
    if (!fast.IsValid())
      return;
    fast.Advance();
    if (static_cast<uint32_t>(fast.index) == fast.count) {
      fast.Rewind();
      StepIfValid(slow);
    } else if (z.cursor[1].step == 0) {
      StepIfValid(slow);
    }
  }
};
