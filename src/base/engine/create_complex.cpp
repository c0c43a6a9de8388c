// Arry::CreateComplex: complex arrays from real and imaginary parts or from
// magnitude and phase, each operand an array or a single double.

#include "base/engine/element_convert.h"
#include "base/engine/engine_walk.h"
#include "base/text/any_error.h"

#include <cmath>
#include <cstring>

namespace {

inline ArrCplx Compose(double a, double b, int form) {
  if (form == 0)
    return {a, b};
  return {a * std::cos(b), a * std::sin(b)};
}

// Element of a real array read as a double.
template <class T> inline double Real(const char *p) {
  T x;
  std::memcpy(&x, p, sizeof x);
  return ConvertElement<double>(x);
}

// Calls f(line of a, step) with the element reader of a's type.
template <class F> void WithReader(const Arry &a, F &&f) {
  VisitElemType(a.Type(), [&](auto tag) {
    using T = typename decltype(tag)::Type;
    if constexpr (!IsCplxElem<T>)
      f(&Real<T>);
  });
}

void CheckOperand(const Arry *a) {
  if (!a)
    throw ArryError(3, nullptr, 0);
  a->Validate();
  // Operands are real: a complex one has no single value per element.
  if (a->Type() == ArrComplex)
    throw ArryError(8, a, ArrComplex);
}

// An array operand with a scalar repeated for every element.
void ArrayWithScalar(const Arry &a, double s, bool scalarFirst, int form, ArrCplx *dst) {
  WithReader(a, [&](double (*read)(const char *)) {
    WalkLines(a, [&](const char *p, int64_t step, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i, p += step)
        *dst++ = scalarFirst ? Compose(s, read(p), form) : Compose(read(p), s, form);
      return true;
    });
  });
}

void TwoArrays(const Arry &a, const Arry &b, int form, ArrCplx *dst) {
  WithReader(a, [&](double (*readA)(const char *)) {
    WithReader(b, [&](double (*readB)(const char *)) {
      PairWalk walk;
      walk.Init(a, b); // counts compared by the caller
      walk.Run([&](const char *pa, int64_t sa, const char *pb, int64_t sb, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i, pa += sa, pb += sb)
          *dst++ = Compose(readA(pa), readB(pb), form);
      });
    });
  });
}

} // namespace

Arry &Arry::CreateComplex(Arry &result, const void *first, const void *second, int form, int kind) {
  try {
    if (kind < 0 || kind > 3)
      throw ArryError(8, nullptr, kind);
    const Arry *a = kind == 0 || kind == 2 ? static_cast<const Arry *>(first) : nullptr;
    const Arry *b = kind == 0 || kind == 1 ? static_cast<const Arry *>(second) : nullptr;
    const double *sa = kind == 1 || kind == 3 ? static_cast<const double *>(first) : nullptr;
    const double *sb = kind == 2 || kind == 3 ? static_cast<const double *>(second) : nullptr;
    if ((kind == 1 || kind == 3) && !sa)
      throw ArryError(3, nullptr, 0);
    if ((kind == 2 || kind == 3) && !sb)
      throw ArryError(3, nullptr, 0);
    if (a)
      CheckOperand(a);
    if (b)
      CheckOperand(b);

    uint32_t counts[MaxRank];
    int rank = 1;
    counts[0] = 1;
    if (a || b)
      rank = (a ? a : b)->GetCounts(counts);
    if (a && b) {
      uint32_t other[MaxRank];
      if (b->GetCounts(other) != rank)
        throw ArryError(10, b, b->Rank());
      for (int i = 0; i < rank; ++i)
        if (other[i] != counts[i])
          throw ArryError(5, b, static_cast<int32_t>(other[i]));
    }

    Arry out;
    out.Create(ArrComplex, rank, counts);
    ArrCplx *dst = reinterpret_cast<ArrCplx *>(out.Data());
    if (form != 0 && form != 1) // no elements for other forms; zeros, not stale memory
      std::memset(dst, 0, static_cast<size_t>(out.Count()) * sizeof(ArrCplx));
    else if (kind == 3)
      *dst = Compose(*sa, *sb, form);
    else if (kind == 0)
      TwoArrays(*a, *b, form, dst);
    else if (kind == 1)
      ArrayWithScalar(*b, *sa, true, form, dst);
    else
      ArrayWithScalar(*a, *sb, false, form, dst);
    result.Clear();
    result.Swap(out);
  } catch (...) {
    result.Clear();
    throw;
  }
  return result;
}
