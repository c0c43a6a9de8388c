#pragma once
// Element types of the engine and the conversions between them. Conversions
// from floating values to integers truncate toward zero; values outside the
// 32-bit range are clamped and NaN becomes 0, so every conversion is defined.
// A char target keeps the low 8 bits of the 32-bit integer.

#include "base/array/arry_type.h"

#include <cstdint>
#include <type_traits>

// A complex element: two doubles, real part first (the layout of type 6).
struct ArrCplx {
  double re;
  double im;
};

template <class T> inline constexpr bool IsCplxElem = std::is_same_v<T, ArrCplx>;
template <class T>
inline constexpr bool IsIntElem = std::is_same_v<T, int8_t> || std::is_same_v<T, int32_t>;
template <class T>
inline constexpr bool IsRealElem = std::is_same_v<T, float> || std::is_same_v<T, double>;

// Truncation toward zero into 32 bits, clamped; NaN gives 0.
inline int32_t TruncToInt32(double x) {
  if (!(x == x))
    return 0;
  if (x >= 2147483647.0)
    return INT32_MAX;
  if (x <= -2147483648.0)
    return INT32_MIN;
  return static_cast<int32_t>(x);
}

// The low 8 bits of a 32-bit integer, as a signed char.
inline int8_t LowByte(int32_t x) { return static_cast<int8_t>(static_cast<uint8_t>(x & 0xFF)); }

// Source element of type From converted to the target type To. A complex source
// gives its real part (callers take the imaginary part explicitly).
template <class To, class From> inline To ConvertElement(From x) {
  if constexpr (std::is_same_v<To, From>) {
    return x;
  } else if constexpr (IsCplxElem<From>) {
    return ConvertElement<To>(x.re);
  } else if constexpr (IsCplxElem<To>) {
    return ArrCplx{static_cast<double>(x), 0.0};
  } else if constexpr (std::is_same_v<To, int8_t>) {
    if constexpr (IsIntElem<From>)
      return LowByte(x);
    else
      return LowByte(TruncToInt32(x));
  } else if constexpr (std::is_same_v<To, int32_t>) {
    if constexpr (IsIntElem<From>)
      return x;
    else
      return TruncToInt32(x);
  } else {
    return static_cast<To>(x); // float and double targets: rounded or exact
  }
}

// The C++ element type behind a type code; types 1 and 2 are both 32-bit
// integers, 4 and 5 both doubles.
template <class T> struct ElemTag { using Type = T; };

// Calls f(ElemTag<T>{}) for the element type of code type; returns false (and
// calls nothing) for a code outside 0..6.
template <class F> inline bool VisitElemType(int type, F &&f) {
  switch (type) {
  case ArrChar:
    f(ElemTag<int8_t>{});
    return true;
  case ArrInt:
  case ArrLong:
    f(ElemTag<int32_t>{});
    return true;
  case ArrFloat:
    f(ElemTag<float>{});
    return true;
  case ArrDouble:
  case ArrLongDouble:
    f(ElemTag<double>{});
    return true;
  case ArrComplex:
    f(ElemTag<ArrCplx>{});
    return true;
  default:
    return false;
  }
}
