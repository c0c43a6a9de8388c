/*
 * Changes one element in place for a function code fixed at compile time. Step picks the complex,
 * integer or real variant from the element type, and the if constexpr chains leave just the branch
 * for that code in each instance. Integers and reals share RealFn for the transcendental
 * functions, integers going through double and back. MathChanges must agree with those branches:
 * ApplyMath's table holds a null entry where it returns false, so a step added without updating it
 * might never run.
 */
#pragma once
// One element step of every ArryMathFn code for every element type of the
// engine (int8_t, int32_t, float, double, ArrCplx), as inline templates.
// MathChanges tells which pairs of code and type leave elements unchanged.

#include "base/compute/complex_erf.h"
#include "base/engine/arry_math_fn.h"
#include "base/engine/element_convert.h"
#include "base/engine/element_ops.h"

#include <cmath>
#include <complex>
#include <limits>
#include <utility>

namespace mathfn {

// The real functions of codes 7-16, 22, 23; float arguments take the
// single-precision functions.
template <int Fn, class R> inline R RealFn(R x) {
  // The final else takes every code not listed, so callers must test IsRealFnCode first or an
  // unrelated code would compute erfc.
  if constexpr (Fn == MathSqrt)
    return std::sqrt(x);
  else if constexpr (Fn == MathLn)
    return std::log(x);
  else if constexpr (Fn == MathLog10)
    return std::log10(x);
  else if constexpr (Fn == MathExp)
    return std::exp(x);
  else if constexpr (Fn == MathSin)
    return std::sin(x);
  else if constexpr (Fn == MathCos)
    return std::cos(x);
  else if constexpr (Fn == MathTan)
    return std::tan(x);
  else if constexpr (Fn == MathAsin)
    return std::asin(x);
  else if constexpr (Fn == MathAcos)
    return std::acos(x);
  else if constexpr (Fn == MathAtan)
    return std::atan(x);
  else if constexpr (Fn == MathErf)
    return std::erf(x);
  else
    return std::erfc(x);
}

// The range test relies on the codes from MathSqrt to MathAtan being consecutive.
constexpr bool IsRealFnCode(int fn) {
  return (fn >= MathSqrt && fn <= MathAtan) || fn == MathErf || fn == MathErfc;
}

// ln|z| without overflow or underflow of re^2 + im^2.
inline double LogAbs(double re, double im) {
  double a = std::fabs(re), b = std::fabs(im);
  // Infinity is tested before NaN, so a number with one infinite and one NaN part still has
  // infinite magnitude.
  if (std::isinf(a) || std::isinf(b))
    return std::numeric_limits<double>::infinity();
  if (std::isnan(a) || std::isnan(b))
    return std::numeric_limits<double>::quiet_NaN();
  if (a < b)
    std::swap(a, b);
  // With the larger part zero both are zero; returning here avoids 0 / 0 below.
  if (a == 0)
    return -std::numeric_limits<double>::infinity();
  // The swap keeps t between 0 and 1, so its square cannot overflow. For (3, 4), a = 4 and t =
  // 0.75, giving ln 4 + 0.5 * ln 1.5625 = 1.609, which is ln 5.
  const double t = b / a;
  return std::log(a) + 0.5 * std::log1p(t * t);
}

inline ArrCplx FromStd(std::complex<double> z) { return {z.real(), z.imag()}; }
inline std::complex<double> ToStd(ArrCplx z) { return {z.re, z.im}; }

template <int Fn> inline void CplxStep(ArrCplx &x) {
  // Multiplying by log10(e) turns a natural logarithm into a decimal one; it scales the real and
  // imaginary parts alike.
  constexpr double kLog10e = 0.4342944819032518;
  if constexpr (Fn == MathAbs) {
    x = {std::sqrt(x.re * x.re + x.im * x.im), 0.0};
  } else if constexpr (Fn == MathNegate) {
    x = {-x.re, -x.im};
  } else if constexpr (Fn == MathReciprocal) {
    const double d = x.re * x.re + x.im * x.im;
    // The conjugate over the squared magnitude: (3, 4) has d = 25 and becomes (0.12, -0.16).
    x = {x.re / d, -x.im / d};
  } else if constexpr (Fn == MathSquare) {
    // The braces build the whole result before x is assigned, so both parts use the old values:
    // (3, 4) becomes (-7, 24).
    x = {x.re * x.re - x.im * x.im, 2 * x.re * x.im};
  } else if constexpr (Fn == MathSqrt) {
    x = FromStd(std::sqrt(ToStd(x)));
  } else if constexpr (Fn == MathLn) {
    x = {LogAbs(x.re, x.im), std::atan2(x.im, x.re)};
  } else if constexpr (Fn == MathLog10) {
    x = {LogAbs(x.re, x.im) * kLog10e, std::atan2(x.im, x.re) * kLog10e};
  } else if constexpr (Fn == MathExp) {
    x = FromStd(std::exp(ToStd(x)));
  } else if constexpr (Fn == MathSin) {
    x = {std::sin(x.re) * std::cosh(x.im), std::cos(x.re) * std::sinh(x.im)};
  } else if constexpr (Fn == MathCos) {
    x = {std::cos(x.re) * std::cosh(x.im), -std::sin(x.re) * std::sinh(x.im)};
  } else if constexpr (Fn == MathTan) {
    x = FromStd(std::tan(ToStd(x)));
  } else if constexpr (Fn == MathAsin) {
    x = FromStd(std::asin(ToStd(x)));
  } else if constexpr (Fn == MathAcos) {
    x = FromStd(std::acos(ToStd(x)));
  } else if constexpr (Fn == MathAtan) {
    x = FromStd(std::atan(ToStd(x)));
  } else if constexpr (Fn == MathConj) {
    x.im = -x.im;
  } else if constexpr (Fn == MathToPolar) {
    const double n = x.re * x.re + x.im * x.im;
    // The result holds the radius in re and the angle in im. A zero radius gets angle 0
    // explicitly, because atan2 can return pi for signed zeros.
    x = {std::sqrt(n), n == 0 ? 0.0 : std::atan2(x.im, x.re)};
  } else if constexpr (Fn == MathFromPolar) {
    // Reads re as radius and im as angle in radians, the layout that MathToPolar writes.
    x = {x.re * std::cos(x.im), x.re * std::sin(x.im)};
  } else if constexpr (Fn == MathNorm) {
    x = {x.re * x.re + x.im * x.im, 0.0};
  } else if constexpr (Fn == MathTimesI) {
    x = {-x.im, x.re};
  } else if constexpr (Fn == MathErf || Fn == MathErfc) {
    std::complex<double> r;
    // The last argument selects the function: 0 for erf, 1 for erfc.
    ComplexErf(r, ToStd(x), Fn == MathErf ? 0 : 1);
    x = FromStd(r);
  }
  // MathRound, MathFloor, MathCeil: unchanged.
}

template <int Fn, class T> inline void RealStep(T &x) {
  if constexpr (Fn == MathAbs) {
    if (x < 0) // -0 and NaN stay
      x = -x;
  } else if constexpr (Fn == MathNegate) {
    x = -x;
  } else if constexpr (Fn == MathRound) {
    // Halves go upwards: 2.5 gives 3 and -2.5 gives -2. The sum is made in double because in float
    // 8388609 + 0.5 would already round to 8388610.
    x = static_cast<T>(std::floor(static_cast<double>(x) + 0.5));
  } else if constexpr (Fn == MathFloor) {
    x = std::floor(x);
  } else if constexpr (Fn == MathCeil) {
    x = std::ceil(x);
  } else if constexpr (Fn == MathReciprocal) {
    x = static_cast<T>(1) / x;
  } else if constexpr (Fn == MathSquare) {
    x = x * x;
  } else if constexpr (IsRealFnCode(Fn)) {
    x = RealFn<Fn>(x);
  }
}

template <int Fn, class T> inline void IntStep(T &x) {
  if constexpr (Fn == MathAbs) {
    if (x < 0) // the most negative value wraps to itself
      x = WrapNeg(x);
  } else if constexpr (Fn == MathNegate) {
    x = WrapNeg(x);
  } else if constexpr (Fn == MathReciprocal) {
    // 1, -1 or 0 by integer division; an element 0 stays (callers avoid it).
    if (x != 0)
      x = IntDiv(static_cast<T>(1), x);
  } else if constexpr (Fn == MathSquare) {
    x = WrapMul(x, x);
  } else if constexpr (IsRealFnCode(Fn)) {
    // The function runs in double and only its result is converted back to the integer type.
    x = ConvertElement<T>(RealFn<Fn>(static_cast<double>(x)));
  }
}

template <int Fn, class T> inline void Step(T &x) {
  if constexpr (IsCplxElem<T>)
    CplxStep<Fn>(x);
  else if constexpr (IsIntElem<T>)
    IntStep<Fn>(x);
  else
    RealStep<Fn, T>(x);
}

// False for the pairs of code and type that leave every element as it is.
template <int Fn, class T> constexpr bool MathChanges() {
  // Complex elements list the codes without effect, the other types those with one. The real case
  // also relies on every code below MathConj having a branch in RealStep.
  if constexpr (IsCplxElem<T>)
    return Fn != MathRound && Fn != MathFloor && Fn != MathCeil;
  else if constexpr (IsIntElem<T>)
    return Fn == MathAbs || Fn == MathNegate || Fn == MathReciprocal || Fn == MathSquare ||
           IsRealFnCode(Fn);
  else
    return Fn < MathConj || Fn == MathErf || Fn == MathErfc;
}

} // namespace mathfn
