// Element loops between two views of equal visible counts: byte copies and
// copies with conversion.

#include "base/array/arry.h"
#include "base/array/arry_views.h"
#include "base/engine/element_convert.h"
#include "base/text/any_error.h"

#include <cstring>

namespace {
// The loop form of a view: the address of its first element plus a count and a byte distance for
// each visible dimension. A record whose collapse is set is a fixed index and gets no loop, so k
// lags behind r.
struct ViewWalk {
  char *first;
  int rank;
  uint32_t count[Arry::MaxRank];
  int64_t step[Arry::MaxRank];

  explicit ViewWalk(const Arry &a) : first(a.FirstElementPtr()), rank(a.Rank()) {
    const ArryDim *d = a.Dims();
    for (int r = 0, k = 0; r < a.RecordCount(); ++r)
      if (!d[r].collapse) {
        count[k] = d[r].count;
        step[k++] = d[r].ByteStep();
      }
  }
};

// Has to run before MergeDimensions, which takes the counts from t alone and joins dimensions,
// after which a mismatch could no longer be seen.
void CheckSameCounts(const ViewWalk &t, const ViewWalk &s, const Arry &source) {
  if (t.rank != s.rank)
    throw ArryError(5, &source, t.rank);
  for (int k = 0; k < t.rank; ++k)
    if (t.count[k] != s.count[k])
      throw ArryError(5, &source, k);
}

// Drops dimensions of one element and joins neighbours that lie one after the other in both
// views, so that an n x 1 view is one line of n rather than n lines of one element.
void MergeDimensions(ViewWalk &t, ViewWalk &s) {
  // k is the next place to write and never passes r, so the records are compacted in place without
  // losing one still to be read.
  int k = 0;
  for (int r = 0; r < t.rank; ++r)
    if (t.count[r] == 0) { // nothing to walk: one empty line
      t.count[0] = s.count[0] = 0;
      t.rank = s.rank = 1;
      return;
    }
  for (int r = 0; r < t.rank; ++r) {
    if (t.count[r] == 1 && t.rank > 1)
      continue;
    // The outer step must equal the inner step times the inner count in both views. Two compact 3
    // x 4 views of 8-byte elements have steps 32 and 8, and 32 == 8 * 4, so they become one line
    // of 12 with step 8. If only one view is compact, the dimensions stay apart.
    if (k > 0 && t.step[k - 1] == t.step[r] * t.count[r] &&
        s.step[k - 1] == s.step[r] * s.count[r]) {
      t.count[k - 1] *= t.count[r];
      s.count[k - 1] = t.count[k - 1];
      t.step[k - 1] = t.step[r];
      s.step[k - 1] = s.step[r];
      continue;
    }
    t.count[k] = s.count[k] = t.count[r];
    t.step[k] = t.step[r];
    s.step[k] = s.step[r];
    ++k;
  }
  if (k == 0) { // every dimension had one element
    t.count[0] = s.count[0] = 1;
    t.step[0] = s.step[0] = 0;
    k = 1;
  }
  t.rank = s.rank = k;
}

// Calls line(target line, source line) for every innermost line of both views.
template <class Line> void ForEachLine(const ViewWalk &t, const ViewWalk &s, Line &&line) {
  // The innermost dimension belongs to the callback; the loop below counts through the outer ones
  // like an odometer. With one dimension k starts at -1, so line is called once, even for an empty
  // line.
  const int inner = t.rank - 1;
  uint32_t index[Arry::MaxRank] = {};
  char *tl = t.first;
  const char *sl = s.first;
  for (;;) {
    line(tl, sl);
    int k = inner - 1;
    for (; k >= 0; --k) {
      tl += t.step[k];
      sl += s.step[k];
      if (++index[k] < t.count[k])
        break;
      // This dimension is used up: its step was added count times, so taking it off as often
      // returns to its start before the next outer dimension advances.
      tl -= t.step[k] * t.count[k];
      sl -= s.step[k] * s.count[k];
      index[k] = 0;
    }
    if (k < 0)
      return;
  }
}

template <class To, class From> To TakePart(From x, int part) {
  if constexpr (IsCplxElem<From>) {
    if (part == 2)
      return ConvertElement<To>(x.im);
    return ConvertElement<To>(x.re);
  } else {
    // A real source has no imaginary part, so part 2 yields zero.
    return ConvertElement<To>(part == 2 ? From{} : x);
  }
}
} // namespace

void CopyViewBytes(Arry &target, const Arry &source) {
  // Only the element sizes have to agree; the types are not compared, because the bytes are copied
  // unconverted.
  if (target.ElementSize() != source.ElementSize())
    throw ArryError(9, &source, source.Type());
  ViewWalk t(target), s(source);
  CheckSameCounts(t, s, source);
  MergeDimensions(t, s);
  const int inner = t.rank - 1;
  const uint32_t size = target.ElementSize();
  const uint32_t n = t.count[inner];
  const int64_t ts = t.step[inner], ss = s.step[inner];
  ForEachLine(t, s, [&](char *tl, const char *sl) {
    if (ts == size && ss == size) {
      std::memcpy(tl, sl, static_cast<size_t>(n) * size);
      return;
    }
    for (uint32_t i = 0; i < n; ++i, tl += ts, sl += ss)
      std::memcpy(tl, sl, size);
  });
}

void ConvertView(Arry &target, const Arry &source, int part) {
  ViewWalk t(target), s(source);
  CheckSameCounts(t, s, source);
  MergeDimensions(t, s);
  const int inner = t.rank - 1;
  const uint32_t n = t.count[inner];
  const int64_t ts = t.step[inner], ss = s.step[inner];
  // Both types are resolved once, outside the loops, so the element loop itself holds no type
  // switch.
  VisitElemType(target.Type(), [&](auto toTag) {
    using To = typename decltype(toTag)::Type;
    VisitElemType(source.Type(), [&](auto fromTag) {
      using From = typename decltype(fromTag)::Type;
      ForEachLine(t, s, [&](char *tl, const char *sl) {
        for (uint32_t i = 0; i < n; ++i, tl += ts, sl += ss) {
          From x;
          std::memcpy(&x, sl, sizeof x);
          const To y = TakePart<To>(x, part);
          std::memcpy(tl, &y, sizeof y);
        }
      });
    });
  });
}
