// Arry::CreateMapped (a double function of every element), Arry::CreateIndexed
// (gather or index interpolation through an index array) and
// Arry::CreateIndexList (sorting permutation or positions that meet a predicate).

#include "base/array/cost_budget.h"
#include "base/engine/arry_op.h"
#include "base/engine/element_convert.h"
#include "base/engine/engine_walk.h"
#include "base/text/any_error.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Element types that share one representation (int and long, double and long
// double) read alike.
int ElemClass(int type) {
  static constexpr int8_t cls[ArryTypeCount] = {0, 1, 1, 2, 3, 3, 4};
  return type >= 0 && type < ArryTypeCount ? cls[type] : -1;
}

template <class T> void MapLines(const Arry &source, double *dst, Arry::MappedFunction fn) {
  WalkLines(source, [&](const char *p, int64_t step, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, p += step) {
      T x;
      std::memcpy(&x, p, sizeof x);
      *dst++ = fn(static_cast<double>(x));
    }
    return true;
  });
}

} // namespace

Arry &Arry::CreateMapped(Arry &result, ArryType type, const Arry &source, MappedFunction fn) {
  try {
    source.Validate();
    // The elements are read as the given type: a type of another size than the
    // source's would read past its elements, so it is refused.
    if (ElemClass(type) < 0 || ElemClass(type) != ElemClass(source.Type()))
      throw ArryError(9, &source, type);
    if (!fn)
      throw ArryError(8, &source, type);
    Arry out;
    uint32_t counts[MaxRank];
    const int rank = source.GetCounts(counts);
    out.Create(ArrDouble, rank, counts);
    double *dst = reinterpret_cast<double *>(out.Data());
    switch (type) {
    case ArrChar:
      MapLines<int8_t>(source, dst, fn);
      break;
    case ArrInt:
    case ArrLong:
      MapLines<int32_t>(source, dst, fn);
      break;
    case ArrFloat:
      MapLines<float>(source, dst, fn);
      break;
    case ArrDouble:
    case ArrLongDouble: // held as a double
      MapLines<double>(source, dst, fn);
      break;
    default: // complex sources give no values; the result holds zeros, not stale memory
      std::memset(dst, 0, static_cast<size_t>(out.Count()) * sizeof(double));
      break;
    }
    result.Clear();
    result.Swap(out);
  } catch (...) {
    result.Clear();
    throw;
  }
  return result;
}

Arry &Arry::CreateIndexed(Arry &result, int mode, const Arry &source, const Arry &index) {
  try {
    // Built aside: result may be the source or the index array.
    Arry out;
    if (mode == 4) {
      out.type = ArrDouble;
      IndexInterpolate(out, source, index);
    } else {
      GatherFrom(out, source, index, mode);
    }
    result.Clear();
    result.Swap(out);
  } catch (...) {
    result.Clear();
    throw;
  }
  return result;
}

Arry &Arry::CreateIndexList(Arry &result, const Arry &source, int mode) {
  try {
    source.Validate();
    if (source.Rank() != 1)
      throw ArryError(7, &source, source.Rank());
    const bool sort = mode == 0 || mode == 1;
    const bool predicate = mode >= OpReplaceWhere && mode <= OpReplaceWhere + int32_t{PredNotMax};
    if (!sort && !predicate)
      throw ArryError(8, &source, mode);
    Arry out;
    out.type = ArrInt;
    if (sort) {
      CostBudget::Work(source.Count(), std::bit_width(uint64_t{source.Count()}));
      out.SortIndex(source, mode == 0);
    } else {
      out.FindIndices(mode, source); // no match leaves the list empty
    }
    result.Clear();
    result.Swap(out);
  } catch (...) {
    result.Clear();
    throw;
  }
  return result;
}
