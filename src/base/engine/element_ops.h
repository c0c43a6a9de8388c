#pragma once
// Element arithmetic of the engine: integer operations that wrap in 8 or 32
// bits (done in unsigned arithmetic), complex products and quotients, and the
// element step of every arithmetic operation code, shared by the scalar and
// the array forms.
//
// Integer division and remainder by zero leave the element unchanged (the
// callers avoid them; this keeps the program alive instead of trapping), and
// the most negative value divided by -1 wraps to itself (remainder 0).

#include "base/engine/arry_op.h"
#include "base/engine/element_convert.h"
#include "base/engine/element_predicates.h"

#include <cmath>
#include <cstdint>
#include <limits>

template <class T> inline T WrapAdd(T a, T b) {
  if constexpr (IsIntElem<T>)
    return static_cast<T>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  else
    return a + b;
}
template <class T> inline T WrapSub(T a, T b) {
  if constexpr (IsIntElem<T>)
    return static_cast<T>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  else
    return a - b;
}
template <class T> inline T WrapMul(T a, T b) {
  if constexpr (IsIntElem<T>)
    return static_cast<T>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
  else
    return a * b;
}
template <class T> inline T WrapNeg(T a) {
  if constexpr (IsIntElem<T>)
    return static_cast<T>(0u - static_cast<uint32_t>(a));
  else
    return -a;
}
// Truncating division; a zero divisor leaves a.
template <class T> inline T IntDiv(T a, T b) {
  if (b == 0)
    return a;
  if (b == -1)
    return WrapNeg(a);
  return static_cast<T>(a / b);
}
// C remainder (sign of a); a zero divisor leaves a.
template <class T> inline T IntRem(T a, T b) {
  if (b == 0)
    return a;
  if (b == -1)
    return 0;
  return static_cast<T>(a % b);
}

inline ArrCplx CplxMul(ArrCplx a, ArrCplx b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// Smith's method; a divisor with a NaN part gives NaN in both parts.
inline ArrCplx CplxDiv(ArrCplx a, ArrCplx b) {
  if (std::isnan(b.re) || std::isnan(b.im)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
  }
  if (std::fabs(b.re) >= std::fabs(b.im)) {
    const double r = b.im / b.re, den = b.re + b.im * r;
    return {(a.re + a.im * r) / den, (a.im - a.re * r) / den};
  }
  const double r = b.re / b.im, den = b.re * r + b.im;
  return {(a.re * r + a.im) / den, (a.im * r - a.re) / den};
}

template <class S> inline ArrCplx AsCplx(S s) { return ConvertElement<ArrCplx>(s); }

// One element step of an arithmetic code: x is the target element, s the
// operand (scalar form: of x's type; array form: a source element of any
// type, converted here). Scalar marks the scalar form, whose complex rules
// look at the operand's imaginary part.
template <int Code, bool Scalar, class T, class S> inline void ElemOp(T &x, S s) {
  if constexpr (IsCplxElem<T>) {
    constexpr bool cs = IsCplxElem<S>;
    if constexpr (Code == OpAssign) {
      x = AsCplx(s);
    } else if constexpr (Code == OpAdd || Code == OpSubtract) {
      const ArrCplx v = AsCplx(s);
      if constexpr (cs) {
        x.re = Code == OpAdd ? x.re + v.re : x.re - v.re;
        // Scalar form: the imaginary part is added only when it is not 0 (NaN
        // counts as not 0).
        if (!Scalar || v.im != 0)
          x.im = Code == OpAdd ? x.im + v.im : x.im - v.im;
      } else {
        x.re = Code == OpAdd ? x.re + v.re : x.re - v.re;
      }
    } else if constexpr (Code == OpMultiply) {
      const ArrCplx v = AsCplx(s);
      if (!cs || (Scalar && !(v.im != 0))) {
        x.re *= v.re;
        x.im *= v.re;
      } else {
        x = CplxMul(x, v);
      }
    } else if constexpr (Code == OpDivide) {
      const ArrCplx v = AsCplx(s);
      if (!cs || (Scalar && !(v.im != 0))) {
        x.re /= v.re;
        x.im /= v.re;
      } else {
        x = CplxDiv(x, v);
      }
    } else if constexpr (Code == OpDivideInto) {
      x = CplxDiv(AsCplx(s), x);
    } else if constexpr (Code == OpAtLeast) {
      if constexpr (cs)
        if (SquaredMagnitude(s) > SquaredMagnitude(x))
          x = s;
    } else if constexpr (Code == OpAtMost) {
      if constexpr (cs)
        if (SquaredMagnitude(s) < SquaredMagnitude(x))
          x = s;
    } else if constexpr (Code == OpRemainder) {
      const ArrCplx v = AsCplx(s);
      x.re = std::fmod(x.re, v.re);
      x.im = std::fmod(x.im, v.im);
    } else if constexpr (Code == OpSubtractFrom) {
      const ArrCplx v = AsCplx(s);
      x.re = v.re - x.re;
      x.im = v.im - x.im;
    } else if constexpr (Code == OpLog10Or || Code == OpLnOr) {
      constexpr double f = Code == OpLog10Or ? 0.4342944819032518 : 1.0;
      const double re = std::log(std::hypot(x.re, x.im)), im = std::atan2(x.im, x.re);
      x.re = Code == OpLog10Or ? re * f : re;
      x.im = Code == OpLog10Or ? im * f : im;
    } else if constexpr (Code == OpReciprocalOr) {
      if (x.re != 0 || x.im != 0)
        x = CplxDiv(ArrCplx{1.0, 0.0}, x);
      else
        x = AsCplx(s);
    }
    // OpMagnitudeAtLeast, OpMagnitudeAtMost: nothing for complex elements.
  } else {
    const T v = ConvertElement<T>(s);
    if constexpr (Code == OpAssign) {
      x = v;
    } else if constexpr (Code == OpAdd) {
      x = WrapAdd(x, v);
    } else if constexpr (Code == OpSubtract) {
      x = WrapSub(x, v);
    } else if constexpr (Code == OpMultiply) {
      x = WrapMul(x, v);
    } else if constexpr (Code == OpDivide) {
      if constexpr (IsIntElem<T>)
        x = IntDiv(x, v);
      else
        x = x / v;
    } else if constexpr (Code == OpDivideInto) {
      if constexpr (IsIntElem<T>)
        x = x == 0 ? x : IntDiv(v, x);
      else
        x = v / x;
    } else if constexpr (Code == OpAtLeast) {
      if (x < v)
        x = v;
    } else if constexpr (Code == OpAtMost) {
      if (x > v)
        x = v;
    } else if constexpr (Code == OpRemainder) {
      if constexpr (IsIntElem<T>)
        x = IntRem(x, v);
      else
        x = std::fmod(x, v);
    } else if constexpr (Code == OpSubtractFrom) {
      x = WrapSub(v, x);
    } else if constexpr (Code == OpMagnitudeAtLeast) {
      if (x < 0) {
        if (WrapNeg(x) < v)
          x = WrapNeg(v);
      } else if (x < v) {
        x = v;
      }
    } else if constexpr (Code == OpMagnitudeAtMost) {
      if (x < 0) {
        if (WrapNeg(x) > v)
          x = WrapNeg(v);
      } else if (x > v) {
        x = v;
      }
    } else if constexpr (Code == OpLog10Or || Code == OpLnOr) {
      if (x > 0) {
        if constexpr (IsIntElem<T>) {
          const double l = Code == OpLog10Or ? std::log10(static_cast<double>(x))
                                             : std::log(static_cast<double>(x));
          x = ConvertElement<T>(l);
        } else {
          x = Code == OpLog10Or ? std::log10(x) : std::log(x);
        }
      } else if (x <= 0) { // a NaN element stays
        x = v;
      }
    } else if constexpr (Code == OpReciprocalOr) {
      if (x != 0) { // NaN counts as not 0
        if constexpr (IsIntElem<T>)
          x = IntDiv(static_cast<T>(1), x);
        else
          x = static_cast<T>(1) / x;
      } else {
        x = v;
      }
    }
  }
}
