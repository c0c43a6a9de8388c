// Arry::CreateUnary: a new array from one source, either one element per run
// along the last visible dimension (its extreme) or one per source element
// (running values along the run, or an element-wise operation).

#include "base/engine/arry_unary_op.h"
#include "base/engine/element_ops.h"
#include "base/engine/element_predicates.h"
#include "base/engine/engine_walk.h"
#include "base/text/any_error.h"

#include <cmath>
#include <cstring>

namespace {

template <class T> T Load(const char *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// True when x replaces the current extreme r: strict IEEE comparisons, so ties
// keep the earlier element, a NaN never replaces and a NaN extreme stays.
// Complex elements compare by squared magnitude.
template <bool Max, class T> inline bool Replaces(T x, T r) {
  if constexpr (IsCplxElem<T>)
    return Max ? SquaredMagnitude(x) > SquaredMagnitude(r)
               : SquaredMagnitude(x) < SquaredMagnitude(r);
  else
    return Max ? x > r : x < r;
}

template <class T> inline T Square(T x) {
  if constexpr (IsCplxElem<T>)
    return {x.re * x.re - x.im * x.im, 2 * x.re * x.im};
  else
    return WrapMul(x, x);
}

template <class T> inline T Abs(T x) {
  if constexpr (IsCplxElem<T>)
    return {std::hypot(x.re, x.im), 0.0};
  else if constexpr (IsIntElem<T>)
    return x < 0 ? WrapNeg(x) : x; // the most negative value stays negative
  else
    return x > 0 ? x : -x;
}

template <class T> inline T Negate(T x) {
  if constexpr (IsCplxElem<T>)
    return {-x.re, -x.im};
  else
    return WrapNeg(x);
}

template <class T> inline T Sign(T x) {
  if constexpr (IsCplxElem<T>) {
    const double m = std::hypot(x.re, x.im);
    if (m == 0)
      return x;
    return {x.re / m, x.im / m}; // also for a NaN magnitude
  } else {
    return static_cast<T>(x > 0 ? 1 : x < 0 ? -1 : 0);
  }
}

template <int Op, class T> inline T Combine(T r, T x) {
  if constexpr (Op == UnaryCumSum) {
    if constexpr (IsCplxElem<T>)
      return {r.re + x.re, r.im + x.im};
    else
      return WrapAdd(r, x);
  } else if constexpr (Op == UnaryCumProduct) {
    if constexpr (IsCplxElem<T>)
      return CplxMul(r, x);
    else
      return WrapMul(r, x);
  } else {
    return Replaces<Op == UnaryCumMax>(x, r) ? x : r;
  }
}

template <int Op, class T> inline T ElementOp(T x) {
  if constexpr (Op == UnarySquare)
    return Square(x);
  else if constexpr (Op == UnaryAbs)
    return Abs(x);
  else if constexpr (Op == UnaryNegate)
    return Negate(x);
  else
    return Sign(x);
}

// One run of n elements from p (byte step), written from dst; returns the
// next write position.
template <int Op, class T> T *Run(const char *p, int64_t step, uint32_t n, T *dst) {
  if constexpr (Op == UnaryMin || Op == UnaryMax) {
    T r = Load<T>(p);
    for (uint32_t i = 1; i < n; ++i) {
      p += step;
      const T x = Load<T>(p);
      if (Replaces<Op == UnaryMax>(x, r))
        r = x;
    }
    *dst++ = r;
  } else if constexpr (Op <= UnaryCumMax) {
    T r = Load<T>(p);
    *dst++ = r;
    for (uint32_t i = 1; i < n; ++i) {
      p += step;
      r = Combine<Op>(r, Load<T>(p));
      *dst++ = r;
    }
  } else if (step == static_cast<int64_t>(sizeof(T))) {
    // Contiguous runs get a loop the compiler can vectorise.
    ForRunPair(dst, reinterpret_cast<const T *>(p), n, [](T &t, T s) { t = ElementOp<Op>(s); });
    dst += n;
  } else {
    for (uint32_t i = 0; i < n; ++i, p += step)
      *dst++ = ElementOp<Op>(Load<T>(p));
  }
  return dst;
}

template <int Op> void UnaryLines(const Arry &source, char *out) {
  VisitElemType(source.Type(), [&](auto tag) {
    using T = typename decltype(tag)::Type;
    T *dst = reinterpret_cast<T *>(out);
    WalkLines(source, [&](const char *p, int64_t step, uint32_t n) {
      dst = Run<Op, T>(p, step, n, dst);
      return true;
    });
  });
}

using UnaryFn = void (*)(const Arry &, char *);
constexpr UnaryFn kUnary[ArryUnaryOpCount] = {
    UnaryLines<UnaryMin>,        UnaryLines<UnaryMax>,    UnaryLines<UnaryCumSum>,
    UnaryLines<UnaryCumProduct>, UnaryLines<UnaryCumMin>, UnaryLines<UnaryCumMax>,
    UnaryLines<UnarySquare>,     UnaryLines<UnaryAbs>,    UnaryLines<UnaryNegate>,
    UnaryLines<UnarySign>,
};

} // namespace

Arry &Arry::CreateUnary(Arry &result, const Arry &source, int32_t op) {
  try {
    source.Validate();
    const bool reduces = op == UnaryMin || op == UnaryMax;
    if (reduces && source.Rank() < 2)
      throw ArryError(6, &source, op);
    if (ArryElementSize(source.Type()) == 0)
      throw ArryError(8, &source, source.Type());

    uint32_t counts[MaxRank];
    const int rank = source.GetCounts(counts) - (reduces ? 1 : 0);
    Arry out;
    out.Create(source.Type(), rank, counts);
    if (op >= 0 && op < ArryUnaryOpCount)
      kUnary[op](source, out.Data());
    else // codes without an operation: a defined content rather than stale memory
      std::memset(out.Data(), 0, static_cast<size_t>(out.Count()) * out.ElementSize());
    result.Clear();
    result.Swap(out);
  } catch (...) {
    result.Clear();
    throw;
  }
  return result;
}
