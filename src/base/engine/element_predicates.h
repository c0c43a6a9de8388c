#pragma once
// The element predicates of the engine (ArryPredicate k = 0..13) for every
// element type, as small inline templates. These are the rules of the
// replacement codes: a NaN counts as non-zero and as "not equal" to an
// extreme. The extreme predicates (10-13) compare with a value computed before
// the walk: the extreme itself for real types, its squared magnitude for
// complex elements (see CmpValue).

#include "base/engine/arry_op.h"
#include "base/engine/element_convert.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

// Classification (IEEE 754); integers are always finite.
template <class T> inline bool ElemIsNan(T x) {
  if constexpr (IsCplxElem<T>)
    return std::isnan(x.re) || std::isnan(x.im);
  else if constexpr (IsIntElem<T>)
    return false;
  else
    return std::isnan(x);
}
template <class T> inline bool ElemIsInf(T x) {
  if constexpr (IsCplxElem<T>)
    return std::isinf(x.re) || std::isinf(x.im);
  else if constexpr (IsIntElem<T>)
    return false;
  else
    return std::isinf(x);
}
template <class T> inline bool ElemIsFinite(T x) {
  if constexpr (IsCplxElem<T>)
    return std::isfinite(x.re) && std::isfinite(x.im);
  else if constexpr (IsIntElem<T>)
    return true;
  else
    return std::isfinite(x);
}

inline double SquaredMagnitude(ArrCplx z) { return z.re * z.re + z.im * z.im; }

// What extremes compare by: the value itself, or the squared magnitude.
template <class T> struct ElemCmp { using Type = T; };
template <> struct ElemCmp<ArrCplx> { using Type = double; };
template <class T> using ElemCmpType = typename ElemCmp<T>::Type;

template <class T> inline ElemCmpType<T> CmpValue(T x) {
  if constexpr (IsCplxElem<T>)
    return SquaredMagnitude(x);
  else
    return x;
}

// True when no element of this type can satisfy predicate k (the codes end at
// once then), and when every element does.
template <class T> constexpr bool PredNeverHolds(int k) {
  return IsIntElem<T> && (k == PredNan || k == PredInf || k == PredNotFinite);
}
template <class T> constexpr bool PredAlwaysHolds(int k) {
  return IsIntElem<T> && (k == PredNotNan || k == PredNotInf || k == PredFinite);
}

// Predicate K for element x; ext is the extreme (CmpValue of the minimum for
// 10, 11, of the maximum for 12, 13) and is ignored by 0..9.
template <int K, class T> inline bool PredHolds(T x, ElemCmpType<T> ext = {}) {
  static_assert(K >= 0 && K <= 13);
  if constexpr (K == PredNan)
    return ElemIsNan(x);
  else if constexpr (K == PredNotNan)
    return !ElemIsNan(x);
  else if constexpr (K == PredInf)
    return ElemIsInf(x);
  else if constexpr (K == PredNotInf)
    return !ElemIsInf(x);
  else if constexpr (K == PredNotFinite)
    return !ElemIsFinite(x);
  else if constexpr (K == PredFinite)
    return ElemIsFinite(x);
  else if constexpr (IsCplxElem<T>) {
    if constexpr (K == PredZero || K == PredNonNegative)
      return x.re == 0 && x.im == 0;
    else if constexpr (K == PredNonZero || K == PredNegative)
      return x.re != 0 || x.im != 0; // NaN parts count as non-zero
    else if constexpr (K == PredMin || K == PredMax)
      return SquaredMagnitude(x) == ext;
    else
      return SquaredMagnitude(x) != ext;
  } else {
    if constexpr (K == PredZero)
      return x == 0;
    else if constexpr (K == PredNonZero)
      return x != 0; // NaN counts as non-zero
    else if constexpr (K == PredNonNegative)
      return x >= 0;
    else if constexpr (K == PredNegative)
      return x < 0;
    else if constexpr (K == PredMin || K == PredMax)
      return x == ext;
    else
      return x != ext; // NaN counts as not equal
  }
}

// Calls f(std::integral_constant<int, k>{}) for a predicate number 0..13;
// false for any other number.
template <class F> inline bool VisitPredicate(int k, F &&f) {
  switch (k) {
#define ORV_PRED_CASE(n)                                                                           \
  case n:                                                                                          \
    f(std::integral_constant<int, n>{});                                                           \
    return true;
    ORV_PRED_CASE(0)
    ORV_PRED_CASE(1)
    ORV_PRED_CASE(2)
    ORV_PRED_CASE(3)
    ORV_PRED_CASE(4)
    ORV_PRED_CASE(5)
    ORV_PRED_CASE(6)
    ORV_PRED_CASE(7)
    ORV_PRED_CASE(8)
    ORV_PRED_CASE(9)
    ORV_PRED_CASE(10)
    ORV_PRED_CASE(11)
    ORV_PRED_CASE(12)
    ORV_PRED_CASE(13)
#undef ORV_PRED_CASE
  default:
    return false;
  }
}
