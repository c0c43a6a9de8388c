// Gather along the innermost lines: pick, leave out, or read at fractional
// positions with clamping or extrapolation at the ends.

#include "base/array/arry.h"
#include "base/engine/element_convert.h"
#include "base/engine/gather_lines.h"
#include "base/text/any_error.h"

#include <cmath>
#include <cstring>

namespace {

using Lines = ViewLines;

// Walks the lines of the index array (its outer counts) and hands over the
// matching line of the index, the source and the compact result.
template <class Line>
void ForEachIndexLine(const Lines &ix, const Lines &src, char *out, int64_t outLine, Line &&line) {
  uint32_t at[Arry::MaxRank] = {};
  const char *il = ix.first;
  const char *sl = src.first;
  const int outer = ix.rank - 1;
  for (;;) {
    line(il, sl, out);
    out += outLine;
    int k = outer - 1;
    for (; k >= 0; --k) {
      il += ix.step[k];
      sl += src.step[k];
      if (++at[k] < ix.count[k])
        break;
      il -= ix.step[k] * ix.count[k];
      sl -= src.step[k] * ix.count[k];
      at[k] = 0;
    }
    if (k < 0)
      return;
  }
}

// Pick and leave-out positions: floats rounded (floor of x + 0.5), every
// index limited to 0 .. last, NaN to 0.
template <class I> int32_t ClampIndex(I v, int32_t last) {
  double x;
  if constexpr (IsCplxElem<I>)
    x = v.re;
  else
    x = static_cast<double>(v);
  if constexpr (!IsIntElem<I>) {
    if (x != x)
      return 0;
    x = std::floor(x + 0.5);
  }
  if (x <= 0)
    return 0;
  if (x >= last)
    return last;
  return static_cast<int32_t>(x);
}

template <class T, class I>
void PickLine(const char *il, int64_t is, uint32_t n, const char *sl, int64_t ss, int32_t last,
              char *out) {
  T *o = reinterpret_cast<T *>(out);
  for (uint32_t j = 0; j < n; ++j, il += is) {
    I v;
    std::memcpy(&v, il, sizeof v);
    std::memcpy(o + j, sl + ClampIndex(v, last) * ss, sizeof(T));
  }
}

// Copies the source line without the listed positions. The list should be
// strictly ascending; other lists never make the copy leave either line.
template <class T, class I>
void LeaveOutLine(const char *il, int64_t is, uint32_t m, const char *sl, int64_t ss, uint32_t n,
                  char *out, uint32_t room) {
  T *o = reinterpret_cast<T *>(out);
  uint32_t p = 0, j = 0;
  auto copyUpTo = [&](uint32_t end) {
    if (ss == static_cast<int64_t>(sizeof(T))) {
      uint32_t run = end - p < room - j ? end - p : room - j;
      std::memcpy(o + j, sl + static_cast<int64_t>(p) * ss, run * sizeof(T));
      j += run;
      p += run;
    } else {
      for (; p < end && j < room; ++p, ++j)
        std::memcpy(o + j, sl + p * ss, sizeof(T));
    }
  };
  for (uint32_t k = 0; k < m && j < room; ++k, il += is) {
    I v;
    std::memcpy(&v, il, sizeof v);
    const uint32_t q = static_cast<uint32_t>(ClampIndex(v, static_cast<int32_t>(n - 1)));
    if (q < p)
      continue; // out of order: nothing more to skip there
    copyUpTo(q);
    p = q + 1;
  }
  if (p < n)
    copyUpTo(n);
  if (j < room)
    std::memset(o + j, 0, (room - j) * sizeof(T));
}

template <class T> bool Finite(T x) {
  if constexpr (IsCplxElem<T>)
    return std::isfinite(x.re) && std::isfinite(x.im);
  else
    return std::isfinite(x);
}

// (1 - f) a + f b formed from the nearer neighbour and the difference: exact at both ends, and
// far outside (f of 1e308 or infinite) the two products cannot overflow with opposite signs.
double Lerp(double a, double b, double f) {
  const double d = b - a;
  if (d == 0) // a flat segment stays flat however far it is continued
    return std::isnan(f) ? f : a;
  if (!std::isfinite(d))
    return (1 - f) * a + f * b; // neighbours too far apart to subtract
  return f <= 0.5 ? a + f * d : b - (1 - f) * d;
}

template <class T> T Mix(T a, T b, double f) {
  if constexpr (IsCplxElem<T>)
    return ArrCplx{Lerp(a.re, b.re, f), Lerp(a.im, b.im, f)};
  else
    return static_cast<T>(Lerp(a, b, f));
}

// Reads the line at position v; last >= 0 is the line's last index.
template <class T> T ReadAt(const char *sl, int64_t ss, int32_t last, double v, bool clamp) {
  if (last == 0)
    clamp = true;
  const double fl = std::floor(v);
  int32_t b;
  if (!(fl >= 0)) // below the first element; NaN falls here as well
    b = -1;
  else
    b = fl >= last ? last : static_cast<int32_t>(fl);
  double f = v - b;
  if (b < 0) {
    f = clamp ? 0 : v;
    b = 0;
  } else if (b >= last) {
    if (clamp) {
      b = last;
      f = 0;
    } else {
      f = v - last + 1;
      b = last - 1;
    }
  }
  T x0, x1{};
  std::memcpy(&x0, sl + b * ss, sizeof(T));
  const bool next = b < last;
  if (next)
    std::memcpy(&x1, sl + (b + 1) * ss, sizeof(T));
  if constexpr (IsIntElem<T>) {
    uint32_t sum = static_cast<uint32_t>(TruncToInt32((1 - f) * x0));
    if (next)
      sum += static_cast<uint32_t>(TruncToInt32(f * x1));
    if constexpr (sizeof(T) == 1)
      return LowByte(static_cast<int32_t>(sum));
    else
      return static_cast<int32_t>(sum);
  } else {
    if (!Finite(x0))
      return next ? x1 : x0;
    if (!next || !Finite(x1))
      return x0;
    return Mix(x0, x1, f);
  }
}

template <class T, class I>
void InterpolateLine(const char *il, int64_t is, uint32_t n, const char *sl, int64_t ss,
                     int32_t last, bool clamp, char *out) {
  T *o = reinterpret_cast<T *>(out);
  for (uint32_t j = 0; j < n; ++j, il += is) {
    I v;
    std::memcpy(&v, il, sizeof v);
    const T y = ReadAt<T>(sl, ss, last, ConvertElement<double>(v), clamp);
    std::memcpy(o + j, &y, sizeof(T));
  }
}

} // namespace

void Arry::Gather(Arry &result, const Arry &source, const Arry &index, int mode) {
  source.Validate();
  index.Validate();
  if (index.rank != source.rank)
    throw ArryError(5, &source, index.rank);
  const Lines ix(index), src(source);
  for (int k = 0; k < ix.rank - 1; ++k)
    if (ix.count[k] > src.count[k])
      throw ArryError(1, &source, static_cast<int32_t>(src.count[k]));

  uint32_t counts[MaxRank];
  index.GetCounts(counts);
  const uint32_t n = src.Inner(), m = ix.Inner();
  if (mode == 1)
    counts[ix.rank - 1] = n > m ? n - m : 0;
  // Built aside: the result may be the source or the index array.
  Arry out;
  out.Create(source.Type(), ix.rank, counts);
  const uint32_t room = counts[ix.rank - 1];
  const int64_t outLine = static_cast<int64_t>(room) * out.ElementSize();
  const int32_t last = static_cast<int32_t>(n - 1);

  VisitElemType(source.type, [&](auto tTag) {
    using T = typename decltype(tTag)::Type;
    VisitElemType(index.type, [&](auto iTag) {
      using I = typename decltype(iTag)::Type;
      ForEachIndexLine(ix, src, out.data, outLine, [&](const char *il, const char *sl, char *o) {
        if (mode == 0)
          PickLine<T, I>(il, ix.InnerStep(), m, sl, src.InnerStep(), last, o);
        else if (mode == 1)
          LeaveOutLine<T, I>(il, ix.InnerStep(), m, sl, src.InnerStep(), n, o, room);
        else
          InterpolateLine<T, I>(il, ix.InnerStep(), m, sl, src.InnerStep(), last, mode == 2, o);
      });
    });
  });
  result.Swap(out);
}

void Arry::GatherFrom(Arry &result, const Arry &source, const Arry &index, int mode) {
  Gather(result, source, index, mode);
}

void Arry::GatherInPlace(Arry &array, const Arry &index, int mode) {
  Gather(array, array, index, mode);
}
