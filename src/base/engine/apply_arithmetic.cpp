// Fills, ramps, arithmetic with a scalar operand and element callbacks.

#include "base/engine/element_ops.h"
#include "base/engine/engine_internal.h"
#include "base/engine/engine_walk.h"
#include "base/text/any_error.h"

#include <cstdint>
#include <cstring>

namespace {

// Copying the bytes lets the operand sit at an address not aligned for T. It must hold a full T,
// since sizeof(T) bytes are read whatever type the caller had in mind.
template <class T> T LoadOperand(const void *s) {
  T v;
  std::memcpy(&v, s, sizeof v);
  return v;
}

// One loop per code and type; the operand is read once per line, contiguous
// lines get their own loop that the compiler can vectorise.
template <int Code, class T> void MapScalar(const Arry &a, const void *s) {
  WalkLines(a, [s](char *p, int64_t step, uint32_t n) {
    // If s points into the array itself, the current line uses one value throughout, but a later
    // line reads whatever an earlier line has left there.
    const T v = LoadOperand<T>(s);
    // The step is in bytes, so equality with the element size means that the elements are
    // adjacent.
    if (step == static_cast<int64_t>(sizeof(T))) {
      T *q = reinterpret_cast<T *>(p);
      for (uint32_t i = 0; i < n; ++i)
        ElemOp<Code, true>(q[i], v);
    } else {
      for (uint32_t i = 0; i < n; ++i, p += step)
        ElemOp<Code, true>(*reinterpret_cast<T *>(p), v);
    }
    // Returning true lets the walk go on to the next line; false would end it.
    return true;
  });
}

// Element k becomes start + k * step (code 0, operands in the element type).
template <class T> void Ramp(const Arry &a, const void *s, const void *d) {
  const T start = LoadOperand<T>(s), step = LoadOperand<T>(d);
  // The counter lives outside the walk and is not reset per line, so two lines of three elements
  // receive k = 0 to 5.
  uint32_t k = 0;
  WalkLines(a, [&](char *p, int64_t byteStep, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, ++k, p += byteStep) {
      T &x = *reinterpret_cast<T *>(p);
      if constexpr (std::is_same_v<T, int8_t>) {
        // Unsigned arithmetic makes the overflow well defined and keeps the low 8 bits: start 120,
        // step 5 gives 130 at k = 2, stored as -126.
        x = static_cast<int8_t>(
            static_cast<uint8_t>(static_cast<uint32_t>(start) + k * static_cast<uint32_t>(step)));
      } else if constexpr (std::is_same_v<T, int32_t>) {
        // The product is formed in double because k * step can exceed 32 bits long before the walk
        // ends.
        x = TruncToInt32(static_cast<double>(k) * step + start);
      } else if constexpr (IsCplxElem<T>) {
        x.re = start.re + k * step.re;
        x.im = start.im + k * step.im;
      } else {
        // Each value comes directly from k instead of adding step repeatedly, so rounding errors
        // do not build up along the ramp.
        x = static_cast<T>(static_cast<double>(k) * static_cast<double>(step) +
                           static_cast<double>(start));
      }
    }
    return true;
  });
}

// Element k becomes k * step + start computed in double (code 2).
template <class T> void RampFromDouble(const Arry &a, const void *s, const void *d) {
  // Both operands are doubles whatever T is, so an integer array can take a fractional step;
  // conversion happens only after the sum.
  const double start = LoadOperand<double>(s), step = LoadOperand<double>(d);
  uint32_t k = 0;
  WalkLines(a, [&](char *p, int64_t byteStep, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, ++k, p += byteStep)
      *reinterpret_cast<T *>(p) = ConvertElement<T>(k * step + start);
    return true;
  });
}

// (re, im) becomes (-im * s, re * s); s is a double.
void TimesI(const Arry &a, const void *s) {
  const double f = LoadOperand<double>(s);
  WalkLines(a, [f](char *p, int64_t step, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, p += step) {
      ArrCplx &x = *reinterpret_cast<ArrCplx *>(p);
      // The old real part is needed after x.re is overwritten. With f = 2, (3, 4) becomes (-8, 6).
      const double re = x.re;
      x.re = -x.im * f;
      x.im = re * f;
    }
    return true;
  });
}

// The callback receives only the element's address, so T plays no part in the loops and the
// function must know the element type itself.
template <class T> void ForEach(const Arry &a, int32_t op, void *s, void *d) {
  if (op == OpForEach) {
    // Here s is the function pointer itself, not the address of an operand.
    const auto fn = reinterpret_cast<void (*)(void *)>(s);
    WalkLines(a, [fn](char *p, int64_t step, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i, p += step)
        fn(p);
      return true;
    });
  } else {
    const auto fn = reinterpret_cast<void (*)(void *, void *)>(s);
    WalkLines(a, [fn, d](char *p, int64_t step, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i, p += step)
        fn(p, d);
      return true;
    });
  }
}

template <class T> void Arithmetic(const Arry &a, int32_t op, void *s, void *d) {
  switch (op) {
  case OpRamp:
    Ramp<T>(a, s, d);
    break;
  case OpRampFromDouble:
    RampFromDouble<T>(a, s, d);
    break;
  case OpAssign:
    MapScalar<OpAssign, T>(a, s);
    break;
  case OpAdd:
    MapScalar<OpAdd, T>(a, s);
    break;
  case OpSubtract:
    MapScalar<OpSubtract, T>(a, s);
    break;
  case OpMultiply:
    MapScalar<OpMultiply, T>(a, s);
    break;
  case OpDivide:
    MapScalar<OpDivide, T>(a, s);
    break;
  case OpForEach:
  case OpForEachWith:
    ForEach<T>(a, op, s, d);
    break;
  case OpDivideInto:
    MapScalar<OpDivideInto, T>(a, s);
    break;
  case OpAtLeast:
    MapScalar<OpAtLeast, T>(a, s);
    break;
  case OpAtMost:
    MapScalar<OpAtMost, T>(a, s);
    break;
  case OpLog10Or:
    MapScalar<OpLog10Or, T>(a, s);
    break;
  case OpLnOr:
    MapScalar<OpLnOr, T>(a, s);
    break;
  case OpReciprocalOr:
    MapScalar<OpReciprocalOr, T>(a, s);
    break;
  case OpRemainder:
    MapScalar<OpRemainder, T>(a, s);
    break;
  case OpSubtractFrom:
    MapScalar<OpSubtractFrom, T>(a, s);
    break;
  case OpTimesI:
    // Real and integer arrays accept this code but stay unchanged.
    if constexpr (IsCplxElem<T>)
      TimesI(a, s);
    break;
  case OpMagnitudeAtLeast:
    // The magnitude limits apply to real and integer elements only; complex arrays are left alone.
    if constexpr (!IsCplxElem<T>)
      MapScalar<OpMagnitudeAtLeast, T>(a, s);
    break;
  case OpMagnitudeAtMost:
    if constexpr (!IsCplxElem<T>)
      MapScalar<OpMagnitudeAtMost, T>(a, s);
    break;
  default:
    break;
  }
}

} // namespace

// An element type that the visitor does not know is ignored for all codes except OpRampFromDouble,
// which throws.
void EngineArithmetic(const Arry &a, int32_t op, void *s, void *d) {
  const bool known = VisitElemType(
      a.Type(), [&](auto tag) { Arithmetic<typename decltype(tag)::Type>(a, op, s, d); });
  if (!known && op == OpRampFromDouble)
    throw ArryError(8, &a, a.Type());
}
