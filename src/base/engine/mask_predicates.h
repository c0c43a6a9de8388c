#pragma once
// Element predicates as masks read them. They follow the engine's predicates
// except in three places: a NaN does not count as non-zero, the negative
// predicate never holds for complex elements, and "not the minimum" ("not the
// maximum") of a real element means strictly above (below) that extreme.

#include "base/engine/element_predicates.h"

template <int K, class T> inline bool MaskHolds(T x, ElemCmpType<T> ext = {}) {
  if constexpr (K == PredNonZero) {
    if constexpr (IsCplxElem<T>)
      return !ElemIsNan(x) && (x.re != 0 || x.im != 0);
    else
      return !ElemIsNan(x) && x != 0;
  } else if constexpr (K == PredNegative && IsCplxElem<T>) {
    return false;
  } else if constexpr (K == PredNotMin && !IsCplxElem<T>) {
    return x > ext; // false when either is NaN
  } else if constexpr (K == PredNotMax && !IsCplxElem<T>) {
    return x < ext;
  } else {
    return PredHolds<K, T>(x, ext);
  }
}
