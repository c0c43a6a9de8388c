// In-place operations with a second array: every pair of target and source
// elements, the source repeated over the target's leading dimensions.

#include "base/engine/element_ops.h"
#include "base/engine/engine_walk.h"
#include "base/text/any_error.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The three checks, before any element changes; the walk is left set up.
void Check(PairWalk &walk, const Arry &target, int32_t op, const Arry &source) {
  if (target.Rank() < source.Rank())
    throw ArryError(10, &source, source.Rank());
  if (target.Rank() > 0 && target.Data() && source.Rank() > 0 && source.Data()) {
    const int mismatch = walk.Init(target, source);
    if (mismatch)
      throw ArryError(10, &target, mismatch);
  }
  if (source.Type() == ArrComplex && target.Type() != ArrComplex && op != OpRealPart &&
      op != OpImagPart)
    throw ArryError(8, &target, ArrComplex);
}

bool Walkable(const Arry &target, const Arry &source) {
  return target.Rank() > 0 && target.Data() && source.Rank() > 0 && source.Data();
}

// One loop per code and type pair. Blocks that do not overlap take a loop over
// restrict pointers for contiguous runs; a shared block is walked element by
// element in order, each source element read before its target is written.
template <int Code, class T, class S> void MapPair(PairWalk &walk, bool shared) {
  walk.Run([shared](char *pt, int64_t st, const char *ps, int64_t ss, uint32_t n) {
    if (!shared && st == static_cast<int64_t>(sizeof(T)) && ss == static_cast<int64_t>(sizeof(S))) {
      if constexpr (Code == OpAssign && std::is_same_v<T, S>) {
        std::memcpy(pt, ps, static_cast<size_t>(n) * sizeof(T));
      } else {
        T *__restrict t = reinterpret_cast<T *>(pt);
        const S *__restrict s = reinterpret_cast<const S *>(ps);
        for (uint32_t i = 0; i < n; ++i)
          ElemOp<Code, false>(t[i], s[i]);
      }
      return;
    }
    for (uint32_t i = 0; i < n; ++i, pt += st, ps += ss) {
      const S v = *reinterpret_cast<const S *>(ps);
      ElemOp<Code, false>(*reinterpret_cast<T *>(pt), v);
    }
  });
}

// Codes 24, 25: a part of a complex source, converted to the target type.
template <bool Imag, class T> void TakePart(PairWalk &walk) {
  walk.Run([](char *pt, int64_t st, const char *ps, int64_t ss, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, pt += st, ps += ss) {
      const ArrCplx z = *reinterpret_cast<const ArrCplx *>(ps);
      *reinterpret_cast<T *>(pt) = ConvertElement<T>(Imag ? z.im : z.re);
    }
  });
}

// Code 29: floor(s + 0.5) as a 32-bit int. A target of another type receives
// that int converted to its type rather than four bytes over a smaller element.
template <class T, class S> void RoundToInt(PairWalk &walk) {
  walk.Run([](char *pt, int64_t st, const char *ps, int64_t ss, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, pt += st, ps += ss) {
      const S v = *reinterpret_cast<const S *>(ps);
      const int32_t r = TruncToInt32(std::floor(static_cast<double>(v) + 0.5));
      *reinterpret_cast<T *>(pt) = ConvertElement<T>(r);
    }
  });
}

template <int Code> void MapTypes(PairWalk &walk, int tt, int st, bool shared) {
  VisitElemType(tt, [&](auto ttag) {
    using T = typename decltype(ttag)::Type;
    VisitElemType(st, [&](auto stag) {
      using S = typename decltype(stag)::Type;
      if constexpr (!(IsCplxElem<S> && !IsCplxElem<T>))
        MapPair<Code, T, S>(walk, shared);
    });
  });
}

} // namespace

void Arry::ApplyArray(Arry &target, int32_t op, const Arry &source) {
  PairWalk walk;
  Check(walk, target, op, source);
  if (!Walkable(target, source))
    return;
  const int tt = target.Type(), st = source.Type();
  const bool shared = target.SameData(source);
  switch (op) {
  case OpAssign:
    MapTypes<OpAssign>(walk, tt, st, shared);
    break;
  case OpAdd:
    MapTypes<OpAdd>(walk, tt, st, shared);
    break;
  case OpSubtract:
    MapTypes<OpSubtract>(walk, tt, st, shared);
    break;
  case OpMultiply:
    MapTypes<OpMultiply>(walk, tt, st, shared);
    break;
  case OpDivide:
    MapTypes<OpDivide>(walk, tt, st, shared);
    break;
  case OpDivideInto:
    MapTypes<OpDivideInto>(walk, tt, st, shared);
    break;
  case OpAtLeast:
    MapTypes<OpAtLeast>(walk, tt, st, shared);
    break;
  case OpAtMost:
    MapTypes<OpAtMost>(walk, tt, st, shared);
    break;
  case OpRemainder:
    MapTypes<OpRemainder>(walk, tt, st, shared);
    break;
  case OpMagnitudeAtLeast:
    MapTypes<OpMagnitudeAtLeast>(walk, tt, st, shared);
    break;
  case OpMagnitudeAtMost:
    MapTypes<OpMagnitudeAtMost>(walk, tt, st, shared);
    break;
  case OpRealPart:
  case OpImagPart:
    if (st == ArrComplex)
      VisitElemType(tt, [&](auto ttag) {
        using T = typename decltype(ttag)::Type;
        if (op == OpRealPart)
          TakePart<false, T>(walk);
        else
          TakePart<true, T>(walk);
      });
    break;
  case OpRoundToInt:
    VisitElemType(tt, [&](auto ttag) {
      using T = typename decltype(ttag)::Type;
      if (st == ArrFloat)
        RoundToInt<T, float>(walk);
      else if (st == ArrDouble || st == ArrLongDouble)
        RoundToInt<T, double>(walk);
    });
    break;
  default:
    break; // codes without an effect here
  }
}

void Arry::ForEachPair(Arry &target, PairFunction fn, const Arry &source) {
  PairWalk walk;
  if (target.Rank() < source.Rank())
    throw ArryError(10, &source, source.Rank());
  if (!Walkable(target, source))
    return;
  const int mismatch = walk.Init(target, source);
  if (mismatch)
    throw ArryError(10, &target, mismatch);
  // The complex-source check is not made here: the function reads the
  // elements in the types it expects.
  walk.Run([fn](char *pt, int64_t st, const char *ps, int64_t ss, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i, pt += st, ps += ss)
      fn(pt, ps);
  });
}
