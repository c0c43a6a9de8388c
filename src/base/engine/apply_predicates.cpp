// Replacement, search and gap filling by element predicates (codes 1000+k,
// 1020+k, 1040+k).

#include "base/engine/element_ops.h"
#include "base/engine/engine_internal.h"
#include "base/engine/engine_walk.h"

#include <cstdint>
#include <cstring>

namespace {

// The extreme that predicates 10-13 compare with, from codes 10 and 11 of the
// whole array, computed once before the walk.
template <class T> ElemCmpType<T> ExtremeFor(const Arry &a, int k) {
  if (k < PredMin)
    return {};
  T ext{};
  a.Apply(k <= PredNotMin ? OpMin : OpMax, &ext);
  return CmpValue(ext);
}

template <int K, class T> void ReplaceWhere(const Arry &a, const void *s) {
  if constexpr (PredNeverHolds<T>(K) || (IsCplxElem<T> && K == PredNegative)) {
    return;
  } else {
    const ElemCmpType<T> ext = ExtremeFor<T>(a, K);
    WalkLines(a, [s, ext](char *p, int64_t step, uint32_t n) {
      T v;
      std::memcpy(&v, s, sizeof v);
      for (uint32_t i = 0; i < n; ++i, p += step) {
        T &x = *reinterpret_cast<T *>(p);
        if (PredHolds<K>(x, ext))
          x = v;
      }
      return true;
    });
  }
}

// 1031, 1033 per line: the first element that is not the minimum (maximum),
// NaN elements never reported.
template <int K, class T> void FindNotExtreme(const Arry &a, void *s) {
  WalkLines(a, [s](char *p, int64_t step, uint32_t n) {
    int32_t first = -1;
    ElemCmpType<T> v{};
    int32_t other = -1;  // first element on the far side of v
    bool beyond = false; // some later element is below (above) v
    for (uint32_t i = 0; i < n; ++i, p += step) {
      const ElemCmpType<T> c = CmpValue(*reinterpret_cast<const T *>(p));
      if (c != c)
        continue;
      if (first < 0) {
        first = static_cast<int32_t>(i);
        v = c;
      } else if (K == PredNotMin ? c < v : c > v) {
        beyond = true;
        break;
      } else if (other < 0 && (K == PredNotMin ? c > v : c < v)) {
        other = static_cast<int32_t>(i);
      }
    }
    const int32_t answer = beyond ? first : other;
    if (answer >= 0)
      std::memcpy(s, &answer, sizeof answer);
    return true;
  });
}

template <int K, class T> void FindFirstWhere(const Arry &a, void *s) {
  if constexpr (PredNeverHolds<T>(K)) {
    return;
  } else if constexpr (PredAlwaysHolds<T>(K)) {
    const int32_t zero = 0;
    std::memcpy(s, &zero, sizeof zero);
  } else if constexpr (K == PredMin || K == PredMax) {
    EngineLinePosition(a, K == PredMax, s);
  } else if constexpr (K == PredNotMin || K == PredNotMax) {
    FindNotExtreme<K, T>(a, s);
  } else {
    WalkLines(a, [s](char *p, int64_t step, uint32_t n) {
      for (uint32_t i = 0; i < n; ++i, p += step)
        if (PredHolds<K>(*reinterpret_cast<const T *>(p))) {
          const int32_t pos = static_cast<int32_t>(i);
          std::memcpy(s, &pos, sizeof pos);
          return false; // the whole operation ends at the first find
        }
      return true;
    });
  }
}

// Mean of two good neighbours: integer division after promotion to int,
// wrapping in 32 bits.
template <class T> T GapMean(T a, T b) {
  if constexpr (std::is_same_v<T, int8_t>)
    return static_cast<int8_t>((a + b) / 2);
  else if constexpr (std::is_same_v<T, int32_t>)
    return WrapAdd(a, b) / 2;
  else
    return (a + b) / 2;
}

template <int K, class T> void FillGapsWhere(const Arry &a) {
  if constexpr (IsCplxElem<T> || (IsIntElem<T> && K <= PredFinite)) {
    return; // nothing to fill for these
  } else {
    const ElemCmpType<T> ext = ExtremeFor<T>(a, K);
    WalkLines(a, [ext](char *p, int64_t step, uint32_t n) {
      const auto at = [p, step](uint32_t i) -> T & {
        return *reinterpret_cast<T *>(p + static_cast<int64_t>(i) * step);
      };
      int64_t gap = -1;      // first element of the open gap
      int64_t lastGood = -1; // last good element
      for (uint32_t i = 0; i < n; ++i) {
        if (PredHolds<K>(at(i), ext)) {
          if (gap < 0)
            gap = i;
          continue;
        }
        if (gap >= 0) {
          const T fill =
              lastGood >= 0 ? GapMean(at(static_cast<uint32_t>(lastGood)), at(i)) : at(i);
          for (int64_t j = gap; j < i; ++j)
            at(static_cast<uint32_t>(j)) = fill;
          gap = -1;
        }
        lastGood = i;
      }
      if (gap >= 0 && lastGood >= 0) {
        const T fill = at(static_cast<uint32_t>(lastGood));
        for (int64_t j = gap; j < n; ++j)
          at(static_cast<uint32_t>(j)) = fill;
      }
      return true;
    });
  }
}

template <class T> void Predicate(const Arry &a, int32_t op, void *s) {
  const int family = op - op % 20; // 1000, 1020 or 1040
  const int k = op % 20;
  VisitPredicate(k, [&](auto kc) {
    constexpr int K = decltype(kc)::value;
    if (family == OpReplaceWhere)
      ReplaceWhere<K, T>(a, s);
    else if (family == OpFindFirstWhere)
      FindFirstWhere<K, T>(a, s);
    else
      FillGapsWhere<K, T>(a);
  });
}

} // namespace

void EnginePredicate(const Arry &a, int32_t op, void *s) {
  VisitElemType(a.Type(), [&](auto tag) { Predicate<typename decltype(tag)::Type>(a, op, s); });
}
