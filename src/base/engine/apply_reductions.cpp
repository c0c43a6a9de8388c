// Reductions into the scalar operand: sum, product, extremes, threshold
// extremes and positions of the extremes within a line.

#include "base/engine/element_ops.h"
#include "base/engine/engine_internal.h"
#include "base/engine/engine_walk.h"
#include "base/text/any_error.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

template <class T> T Load(const void *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T> void Store(void *p, const T &v) { std::memcpy(p, &v, sizeof v); }

// Absolute value in the element type; the most negative integer stays negative.
template <class T> T ElemAbs(T x) {
  if constexpr (IsIntElem<T>)
    return x < 0 ? WrapNeg(x) : x;
  else
    return std::fabs(x);
}

// Start values of the float types when the seed is NaN: the largest value
// (type 4 uses 1.797693e308, not the largest double, as stored results rely on
// it) and the smallest positive normal value.
double LargestStart(int type) {
  if (type == ArrFloat)
    return 3.4028235e38;
  return type == ArrDouble ? 1.797693e308 : 1.7976931348623157e308;
}
double TinyStart(int type) { return type == ArrFloat ? 1.1754944e-38 : 2.2250738585072014e-308; }

// Codes 8, 9: running sum or product in the element type.
template <int Code, class T> void SumProduct(const Arry &a, void *s) {
  T acc = Load<T>(s);
  WalkLines(a, [&acc](char *p, int64_t step, uint32_t n) {
    T r = acc;
    for (uint32_t i = 0; i < n; ++i, p += step) {
      const T x = *reinterpret_cast<const T *>(p);
      if constexpr (IsCplxElem<T>) {
        if constexpr (Code == OpSum)
          r = {r.re + x.re, r.im + x.im};
        else
          r = CplxMul(r, x);
      } else if constexpr (Code == OpSum) {
        r = WrapAdd(r, x);
      } else {
        r = WrapMul(r, x);
      }
    }
    acc = r;
    return true;
  });
  Store(s, acc);
}

// Codes 10, 11, 35, 36: the first element seeds the result, a strictly smaller
// (larger) element replaces it; NaN elements never take part.
template <int Code, class T> void Extreme(const Arry &a, void *s) {
  constexpr bool wantMin = Code == OpMin || Code == OpMinAbs;
  constexpr bool useAbs = Code == OpMinAbs || Code == OpMaxAbs;
  bool seeded = false;
  T best{};
  ElemCmpType<T> key{};
  WalkLines(a, [&](char *p, int64_t step, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, p += step) {
      T x = *reinterpret_cast<const T *>(p);
      if constexpr (useAbs && !IsCplxElem<T>)
        x = ElemAbs(x);
      const ElemCmpType<T> c = CmpValue(x);
      if (!seeded) {
        seeded = true;
        best = x;
        key = c;
        if constexpr (IsRealElem<T>) {
          if (std::isnan(x)) {
            double start = wantMin ? LargestStart(a.Type()) : -LargestStart(a.Type());
            if (Code == OpMaxAbs)
              start = TinyStart(a.Type());
            best = key = static_cast<T>(start);
          }
        }
      } else if (wantMin ? c < key : c > key) {
        best = x;
        key = c;
      }
    }
    return true;
  });
  if (seeded)
    Store(s, best);
}

// Codes 12, 13: the smallest element above (largest below) the threshold d.
template <int Code, class T> void ThresholdExtreme(const Arry &a, void *s, const void *d) {
  const T threshold = Load<T>(d);
  const ElemCmpType<T> limit = CmpValue(threshold);
  T best = threshold;
  ElemCmpType<T> key = limit;
  bool found = false;
  WalkLines(a, [&](char *p, int64_t step, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, p += step) {
      const T x = *reinterpret_cast<const T *>(p);
      const ElemCmpType<T> c = CmpValue(x); // NaN fails every comparison
      if (Code == OpMinAbove ? !(c > limit) : !(c < limit))
        continue;
      if (!found || (Code == OpMinAbove ? c < key : c > key)) {
        found = true;
        best = x;
        key = c;
      }
    }
    return true;
  });
  Store(s, best);
}

// Codes 14, 15: per line, the position of the first smallest (largest) element;
// every line overwrites the result, a line without a comparable element leaves it.
template <int Code, class T> void LinePosition(const Arry &a, void *s) {
  WalkLines(a, [s](char *p, int64_t step, uint32_t n) {
    int32_t pos = -1;
    ElemCmpType<T> key{};
    for (uint32_t i = 0; i < n; ++i, p += step) {
      const ElemCmpType<T> c = CmpValue(*reinterpret_cast<const T *>(p));
      if constexpr (!IsIntElem<T>)
        if (c != c)
          continue;
      if (pos < 0 || (Code == OpArgMin ? c < key : c > key)) {
        pos = static_cast<int32_t>(i);
        key = c;
      }
    }
    if (pos >= 0)
      Store(s, pos);
    return true;
  });
}

template <class T> void Reduce(const Arry &a, int32_t op, void *s, void *d) {
  switch (op) {
  case OpSum:
    SumProduct<OpSum, T>(a, s);
    break;
  case OpProduct:
    SumProduct<OpProduct, T>(a, s);
    break;
  case OpMin:
    Extreme<OpMin, T>(a, s);
    break;
  case OpMax:
    Extreme<OpMax, T>(a, s);
    break;
  case OpMinAbs:
    Extreme<OpMinAbs, T>(a, s);
    break;
  case OpMaxAbs:
    Extreme<OpMaxAbs, T>(a, s);
    break;
  case OpMinAbove:
    ThresholdExtreme<OpMinAbove, T>(a, s, d);
    break;
  case OpMaxBelow:
    ThresholdExtreme<OpMaxBelow, T>(a, s, d);
    break;
  case OpArgMin:
    LinePosition<OpArgMin, T>(a, s);
    break;
  case OpArgMax:
    LinePosition<OpArgMax, T>(a, s);
    break;
  default:
    break;
  }
}

} // namespace

void EngineLinePosition(const Arry &a, bool largest, void *s) {
  VisitElemType(a.Type(), [&](auto tag) {
    using T = typename decltype(tag)::Type;
    if (largest)
      LinePosition<OpArgMax, T>(a, s);
    else
      LinePosition<OpArgMin, T>(a, s);
  });
}

void EngineReduction(const Arry &a, int32_t op, void *s, void *d) {
  const bool known =
      VisitElemType(a.Type(), [&](auto tag) { Reduce<typename decltype(tag)::Type>(a, op, s, d); });
  if (!known && op != OpSum && op != OpProduct && op != OpArgMin && op != OpArgMax)
    throw ArryError(8, &a, a.Type());
}
