// Arry::CreateMask: a new array from one source, either converted element by
// element (rounding; parts, magnitude and phase of complex elements) or as a
// mask of 1 where a predicate holds and 0 elsewhere.

#include "base/engine/arry_mask_code.h"
#include "base/engine/engine_walk.h"
#include "base/engine/mask_predicates.h"
#include "base/text/any_error.h"

#include <cmath>
#include <cstring>

namespace {

template <class T> T Load(const char *p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T> void Store(char *p, T v) { std::memcpy(p, &v, sizeof v); }

bool IsIntType(int t) { return t == ArrInt || t == ArrLong; }
bool IsDoubleType(int t) { return t == ArrDouble || t == ArrLongDouble; }
bool IsFloatType(int t) { return t == ArrFloat || IsDoubleType(t); }

// Runs f(element) -> result over every element of source, writing the results
// contiguously from dst.
template <class T, class R, class F> void Convert(const Arry &source, char *dst, F f) {
  WalkLines(source, [&](const char *p, int64_t step, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, p += step, dst += sizeof(R))
      Store<R>(dst, f(Load<T>(p)));
    return true;
  });
}

// Codes 0 and 1: round half up; NaN and values beyond the int range are
// clamped as every double-to-int conversion of the engine.
void Round(const Arry &source, char *dst) {
  VisitElemType(source.Type(), [&](auto tag) {
    using T = typename decltype(tag)::Type;
    if constexpr (IsRealElem<T>)
      Convert<T, int32_t>(
          source, dst, [](T x) { return TruncToInt32(std::floor(static_cast<double>(x) + 0.5)); });
  });
}

void ComplexPart(const Arry &source, char *dst, int code) {
  switch (code) {
  case MaskReal:
    return Convert<ArrCplx, double>(source, dst, [](ArrCplx z) { return z.re; });
  case MaskImag:
    return Convert<ArrCplx, double>(source, dst, [](ArrCplx z) { return z.im; });
  case MaskSquaredMagnitude:
    return Convert<ArrCplx, double>(source, dst, [](ArrCplx z) { return SquaredMagnitude(z); });
  case MaskPhase:
    return Convert<ArrCplx, double>(source, dst, [](ArrCplx z) { return std::atan2(z.im, z.re); });
  default: // MaskMagnitude: hypot avoids the intermediate overflow of re^2 + im^2
    return Convert<ArrCplx, double>(source, dst, [](ArrCplx z) { return std::hypot(z.re, z.im); });
  }
}

// Predicate k; the extreme of 10-13 is taken once, before the walk, from the
// engine's reductions over the whole source.
void Predicate(const Arry &source, char *dst, int k) {
  VisitElemType(source.Type(), [&](auto tag) {
    using T = typename decltype(tag)::Type;
    ElemCmpType<T> ext{};
    if (k >= PredMin) {
      T m{};
      source.Apply(k <= PredNotMin ? OpMin : OpMax, &m);
      ext = CmpValue(m);
    }
    VisitPredicate(k, [&](auto kc) {
      constexpr int K = decltype(kc)::value;
      Convert<T, int32_t>(source, dst,
                          [ext](T x) { return static_cast<int32_t>(MaskHolds<K, T>(x, ext)); });
    });
  });
}

} // namespace

Arry &Arry::CreateMask(Arry &result, ArryType type, const Arry &source, int32_t code) {
  try {
    source.Validate();
    const int st = source.Type();
    const bool isPredicate = code >= MaskPredicate && code - MaskPredicate <= PredNotMax;
    const bool isRound = code == MaskRound || code == MaskRoundToInt;
    const bool isPart = code >= MaskReal && code <= MaskMagnitude;
    if (!isPredicate && !isRound && !isPart)
      throw ArryError(8, &source, code);
    // Rounding and masks give ints, the complex conversions doubles.
    if (isPart ? !IsDoubleType(type) : !IsIntType(type))
      throw ArryError(9, &source, type);
    if ((isRound && !IsFloatType(st)) || (isPart && st != ArrComplex))
      throw ArryError(8, &source, st);

    Arry out;
    uint32_t counts[MaxRank];
    const int rank = source.GetCounts(counts);
    out.Create(type, rank, counts);
    if (isRound)
      Round(source, out.Data());
    else if (isPart)
      ComplexPart(source, out.Data(), code);
    else
      Predicate(source, out.Data(), code - MaskPredicate);
    result.Clear();
    result.Swap(out);
  } catch (...) {
    result.Clear();
    throw;
  }
  return result;
}
