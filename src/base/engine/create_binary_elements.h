#pragma once
// Element operations of the binary constructors (Arry::CreateScalarOp,
// Arry::CreateBinaryOp), one inline template per code over the element types
// of the engine, and the line loops built from them. The loops are picked once
// per call by (code, operand types, operand form); no element is dispatched.

#include "base/engine/arry_bin_op.h"
#include "base/engine/element_convert.h"
#include "base/engine/element_ops.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>
#include <type_traits>

namespace binops {

// Elements are read and written by value: views may start anywhere in a block.
template <class T> inline T Load(const char *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T> inline void Store(char *p, T v) { std::memcpy(p, &v, sizeof v); }

// Order of the element types, as their type codes: a second operand is only
// ever converted upwards to the first operand's type.
template <class T> inline constexpr int ElemOrder = 0;
template <> inline constexpr int ElemOrder<int32_t> = 1;
template <> inline constexpr int ElemOrder<float> = 2;
template <> inline constexpr int ElemOrder<double> = 3;
template <> inline constexpr int ElemOrder<ArrCplx> = 4;

// Complex division; a real divisor divides both parts.
inline ArrCplx CplxQuotient(ArrCplx a, ArrCplx b) {
  if (b.im == 0)
    return {a.re / b.re, a.im / b.re};
  return CplxDiv(a, b);
}

// Principal value exp(w log z). A real exponent on a real base that is not
// negative keeps the result real (its zero imaginary part carries the
// exponent's sign, conjugated for a base with imaginary part -0); a non-real
// exponent on a positive real base uses the real logarithm.
inline ArrCplx CplxPower(ArrCplx z, ArrCplx w) {
  if (z.im == 0) {
    if (w.im == 0 && z.re >= 0) {
      const double im = std::copysign(0.0, w.re);
      return {std::pow(z.re, w.re), std::signbit(z.im) ? -im : im};
    }
    if (w.im != 0 && z.re > 0) {
      const double l = std::log(z.re), m = std::exp(w.re * l), t = w.im * l;
      return {m * std::cos(t), m * std::sin(t)};
    }
  }
  const double lr = std::log(std::hypot(z.re, z.im)), li = std::atan2(z.im, z.re);
  const double m = std::exp(w.re * lr - w.im * li), t = w.re * li + w.im * lr;
  return {m * std::cos(t), m * std::sin(t)};
}

// A function of two doubles applied to an element type: integers truncate the
// double result toward zero, float rounds it.
template <class T, class F> inline T ThroughDouble(T a, T b, F f) {
  return ConvertElement<T>(f(static_cast<double>(a), static_cast<double>(b)));
}

// One struct per code: kFor<T, U, arrays> says whether the code is computed for
// a first operand of type T and a second of type U (U = T for the scalar
// forms), Do(a, b) computes one element.
struct AddE {
  template <class T, class U, bool A> static constexpr bool kFor = true;
  template <class T> static T Do(T a, T b) {
    if constexpr (IsCplxElem<T>)
      return {a.re + b.re, a.im + b.im};
    else
      return WrapAdd(a, b);
  }
};
struct SubtractE {
  template <class T, class U, bool A> static constexpr bool kFor = true;
  template <class T> static T Do(T a, T b) {
    if constexpr (IsCplxElem<T>)
      return {a.re - b.re, a.im - b.im};
    else
      return WrapSub(a, b);
  }
};
struct MultiplyE {
  template <class T, class U, bool A> static constexpr bool kFor = true;
  template <class T> static T Do(T a, T b) {
    if constexpr (IsCplxElem<T>)
      return CplxMul(a, b);
    else
      return WrapMul(a, b);
  }
};
struct DivideE {
  template <class T, class U, bool A> static constexpr bool kFor = true;
  template <class T> static T Do(T a, T b) {
    // Integers: a zero divisor gives the dividend, INT_MIN / -1 wraps (the
    // engine's rules; callers avoid both).
    if constexpr (IsIntElem<T>)
      return IntDiv(a, b);
    else if constexpr (IsCplxElem<T>)
      return CplxQuotient(a, b);
    else
      return a / b;
  }
};
struct RemainderE {
  template <class T, class U, bool A> static constexpr bool kFor = IsIntElem<T>;
  template <class T> static T Do(T a, T b) { return IntRem(a, b); }
};
struct PowerE {
  template <class T, class U, bool A> static constexpr bool kFor = true;
  template <class T> static T Do(T a, T b) {
    if constexpr (IsCplxElem<T>)
      return CplxPower(a, b);
    else
      return ThroughDouble(a, b, [](double x, double y) { return std::pow(x, y); });
  }
};
struct Atan2E {
  template <class T, class U, bool A> static constexpr bool kFor = !IsCplxElem<T>;
  template <class T> static T Do(T a, T b) {
    return ThroughDouble(a, b, [](double y, double x) { return std::atan2(y, x); });
  }
};
// The larger (smaller) of a and b; b unless a wins strictly, so a NaN on either
// side gives b. Complex elements compare squared magnitudes (scalar form only).
struct MaxE {
  template <class T, class U, bool A> static constexpr bool kFor = !(A && IsCplxElem<T>);
  template <class T> static T Do(T a, T b) {
    if constexpr (IsCplxElem<T>)
      return a.re * a.re + a.im * a.im > b.re * b.re + b.im * b.im ? a : b;
    else
      return a > b ? a : b;
  }
};
struct MinE {
  template <class T, class U, bool A> static constexpr bool kFor = !(A && IsCplxElem<T>);
  template <class T> static T Do(T a, T b) {
    if constexpr (IsCplxElem<T>)
      return b.re * b.re + b.im * b.im > a.re * a.re + a.im * a.im ? a : b;
    else
      return a < b ? a : b;
  }
};
// Comparisons give an int 1 or 0; complex elements only compare for equality,
// and only with complex elements.
struct EqualE {
  template <class T, class U, bool A> static constexpr bool kFor = IsCplxElem<T> == IsCplxElem<U>;
  template <class T> static int32_t Do(T a, T b) {
    if constexpr (IsCplxElem<T>)
      return a.re == b.re && a.im == b.im;
    else
      return a == b;
  }
};
struct NotEqualE {
  template <class T, class U, bool A> static constexpr bool kFor = IsCplxElem<T> == IsCplxElem<U>;
  template <class T> static int32_t Do(T a, T b) {
    if constexpr (IsCplxElem<T>)
      return a.re != b.re || a.im != b.im;
    else
      return a != b;
  }
};
template <class Cmp> struct OrderE {
  template <class T, class U, bool A> static constexpr bool kFor = !IsCplxElem<T>;
  template <class T> static int32_t Do(T a, T b) { return Cmp{}(a, b); }
};
// Exchanged operands.
template <class Op> struct Rev {
  template <class T, class U, bool A> static constexpr bool kFor = Op::template kFor<T, U, A>;
  template <class T> static auto Do(T a, T b) { return Op::Do(b, a); }
};
// Codes with loops of their own (clamp, rotate).
struct NotElementwise {
  template <class T, class U, bool A> static constexpr bool kFor = false;
  template <class T> static T Do(T a, T) { return a; }
};

// The element operation of every code, indexed by the code.
using BinElementOps =
    std::tuple<AddE, SubtractE, Rev<SubtractE>, MultiplyE, DivideE, Rev<DivideE>, RemainderE,
               Rev<RemainderE>, PowerE, Rev<PowerE>, MaxE, MinE, EqualE, NotEqualE,
               OrderE<std::greater<>>, OrderE<std::less<>>, OrderE<std::greater_equal<>>,
               OrderE<std::less_equal<>>, NotElementwise, NotElementwise, Atan2E, Rev<Atan2E>>;
static_assert(std::tuple_size_v<BinElementOps> == ArryBinOpCount);

// A loop over one run: out is written contiguously; a and b advance by their
// byte steps. In the scalar forms one operand is the scalar, loaded once.
using LineFn = void (*)(char *out, const char *a, int64_t stepA, const char *b, int64_t stepB,
                        uint32_t n);

enum LineForm : int { kArrays = 0, kScalarFirst = 1, kScalarSecond = 2 };

// The loop of code for a first operand of type code typeA, a second of typeB
// (typeA again for the scalar forms); null when the code is not computed there.
LineFn FindBinaryLine(int code, int typeA, int typeB, LineForm form);
// Code 18 over a source of type code type (scalar in b), and code 19.
LineFn FindClampLine(int type);
LineFn FindRotateLine(int type);

} // namespace binops
