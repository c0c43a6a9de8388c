// Fractional positions of values in a monotonic 1-D table.

#include "base/engine/lookup.h"

#include "base/array/arry.h"
#include "base/array/cost_budget.h"
#include "base/engine/element_convert.h"
#include "base/engine/gather_lines.h"
#include "base/text/any_error.h"

#include <cmath>
#include <cstring>
#include <limits>

void *ConvertScalar(const void *value, int fromType, void *buffer, int toType) {
  VisitElemType(fromType, [&](auto fromTag) {
    using From = typename decltype(fromTag)::Type;
    From x;
    std::memcpy(&x, value, sizeof x);
    VisitElemType(toType, [&](auto toTag) {
      using To = typename decltype(toTag)::Type;
      const To y = ConvertElement<To>(x);
      std::memcpy(buffer, &y, sizeof y);
    });
  });
  return buffer;
}

namespace {

template <class T> bool Invalid(T x) {
  if constexpr (IsIntElem<T>)
    return false;
  else if constexpr (IsCplxElem<T>)
    return x.re != x.re || x.im != x.im;
  else
    return x != x;
}

// (x - a) / (b - a) in double, 0 when a = b; integer differences are exact.
template <class T> double Fraction(T x, T a, T b) {
  if (a == b)
    return 0;
  if constexpr (IsIntElem<T>)
    return static_cast<double>(int64_t{x} - a) / static_cast<double>(int64_t{b} - a);
  else
    return (static_cast<double>(x) - a) / (static_cast<double>(b) - a);
}

// The table read forwards or, for a descending table, from its end, so that
// the search always sees ascending values.
template <class T> struct Table {
  const char *first;
  int64_t step;
  int32_t n;
  bool reversed;
  T operator[](int32_t p) const {
    T v;
    std::memcpy(&v, first + (reversed ? n - 1 - p : p) * step, sizeof v);
    return v;
  }
};

// Position of x in the table, in the table's own (possibly reversed) order.
template <class T> double Locate(const Table<T> &a, int32_t first, int32_t last, T x) {
  if (x < a[first])
    return first == 0 ? Fraction(x, a[0], a[1]) : first;
  if (!(x < a[last]))
    return last == a.n - 1 ? last - 1 + Fraction(x, a[last - 1], a[last]) : last;
  int32_t lo = first, hi = last;
  while (hi > lo + 1) {
    int32_t mid = (lo + hi) / 2;
    if (Invalid(a[mid])) {
      CostBudget::Work(hi - lo); // a run of invalid entries is walked, not halved
      int32_t m = mid - 1;
      while (m > lo && Invalid(a[m]))
        --m;
      if (m == lo) {
        m = mid + 1;
        while (m < hi && Invalid(a[m]))
          ++m;
        if (m == hi)
          return lo; // nothing valid between the bounds
      }
      mid = m;
    }
    if (x < a[mid])
      hi = mid;
    else
      lo = mid;
  }
  return lo + Fraction(x, a[lo], a[hi]);
}

template <class R> void StoreIndex(char *p, double v) {
  R y;
  if constexpr (IsIntElem<R>) {
    const int32_t i = TruncToInt32(v);
    if constexpr (sizeof(R) == 1)
      y = LowByte(i);
    else
      y = i;
  } else if constexpr (IsCplxElem<R>) {
    y = ArrCplx{v, 0};
  } else {
    y = static_cast<R>(v);
  }
  std::memcpy(p, &y, sizeof y);
}

template <class R> void StoreInvalid(char *p) {
  R y;
  if constexpr (std::is_same_v<R, int8_t>)
    y = -128;
  else if constexpr (std::is_same_v<R, int32_t>)
    y = INT32_MIN;
  else if constexpr (std::is_same_v<R, float>)
    y = -std::numeric_limits<float>::infinity();
  else if constexpr (std::is_same_v<R, double>)
    y = -std::numeric_limits<double>::quiet_NaN();
  else
    y = ArrCplx{std::numeric_limits<double>::quiet_NaN(), 0};
  std::memcpy(p, &y, sizeof y);
}

} // namespace

void Arry::IndexInterpolate(Arry &result, const Arry &table, const Arry &query) {
  table.Validate();
  query.Validate();
  if (table.rank != 1)
    throw ArryError(7, &table, table.rank);
  if (table.type == ArrComplex)
    throw ArryError(8, &table, 6);
  if (query.type == ArrComplex)
    throw ArryError(8, &query, 6);

  // Comparisons run in the higher of the two types.
  Arry raised;
  const Arry *tab = &table;
  if (table.type < query.type) {
    raised.type = query.type;
    raised.CopyFrom(table, 0);
    tab = &raised;
  }

  // In place over the query, or into a result of the query's counts built
  // aside (the result may be the table).
  Arry built;
  Arry *out = &result;
  if (&result != &query) {
    uint32_t counts[MaxRank];
    query.GetCounts(counts);
    built.type = result.type;
    built.Create(result.Type(), query.rank, counts);
    out = &built;
  }

  int64_t step = 0;
  const char *first = tab->FirstElementPtr(&step);
  const int32_t n = static_cast<int32_t>(tab->Length());
  VisitElemType(tab->type, [&](auto tTag) {
    using T = typename decltype(tTag)::Type;
    if constexpr (!IsCplxElem<T>) {
      Table<T> a{first, step, n, false};
      int32_t lo = 0, hi = n - 1;
      while (lo < n && Invalid(a[lo]))
        ++lo;
      while (hi > lo && Invalid(a[hi]))
        --hi;
      if (lo >= hi) {
        out->SetZero();
        return;
      }
      if (a[hi] < a[lo]) {
        // Searched from the end: the valid range mirrors.
        a.reversed = true;
        const int32_t mirroredLo = n - 1 - hi;
        hi = n - 1 - lo;
        lo = mirroredLo;
      }
      const ViewLines q(query);
      const ViewLines o(*out);
      VisitElemType(query.type, [&](auto qTag) {
        using Q = typename decltype(qTag)::Type;
        VisitElemType(out->type, [&](auto rTag) {
          using R = typename decltype(rTag)::Type;
          // The result walks with the query: both have the same counts.
          char *dst = nullptr;
          uint32_t at[MaxRank] = {};
          char *line = o.first;
          uint32_t i = 0;
          q.ForEachElement([&](char *src) {
            if (i == 0)
              dst = line;
            Q v;
            std::memcpy(&v, src, sizeof v);
            if (Invalid(v)) {
              StoreInvalid<R>(dst);
            } else {
              const T x = ConvertElement<T>(v);
              double pos = Locate(a, lo, hi, x);
              if (a.reversed)
                pos = n - 1 - pos;
              StoreIndex<R>(dst, pos);
            }
            dst += o.InnerStep();
            if (++i == o.Inner()) {
              i = 0;
              for (int k = o.rank - 2; k >= 0; --k) {
                line += o.step[k];
                if (++at[k] < o.count[k])
                  break;
                line -= o.step[k] * o.count[k];
                at[k] = 0;
              }
            }
          });
        });
      });
    }
  });
  if (out == &built)
    result.Swap(built);
}
