// Array-level transforms: padding, conversion and scaling around the kernels.

#include "base/compute/fft.h"

#include "base/array/arry.h"
#include "base/array/cost_budget.h"
#include "base/compute/fft_kernels.h"
#include "base/compute/math_error.h"
#include "base/engine/arry_op.h"
#include "base/engine/element_convert.h"
#include "base/text/any_error.h"

#include <bit>
#include <utility>

namespace {

double *Doubles(const Arry &a) { return reinterpret_cast<double *>(a.FirstElementPtr()); }

// The transforms write interleaved pairs, so their result arrays must be complex.
void RequireComplex(const Arry &dst) {
  if (dst.Type() != ArrComplex)
    throw ArryError(8, &dst, dst.Type());
}

// A finished double work array handed to a result array of any type.
void Deliver(Arry &dst, Arry &work) {
  if (dst.Type() == ArrDouble)
    dst = std::move(work);
  else
    dst.Assign(work, 0);
}

// out (fresh, zeroed) receives src in its low corner, converted.
void CopyIntoCorner(Arry &out, const Arry &src, const uint32_t *counts) {
  Arry corner;
  corner.CopyFrom(out, Arry::CopyShare);
  for (int d = 0; d < src.Rank(); ++d)
    corner.SubRangeDim(0, static_cast<int32_t>(counts[d]), 1, d);
  Arry::ApplyArray(corner, OpAssign, src);
}

} // namespace

uint32_t FftLength(uint64_t n) {
  if (n > (uint64_t{1} << 31))
    ThrowMathError("FFT: Zu viele Daten");
  uint32_t length = 2;
  while (length < n)
    length *= 2;
  return length;
}

uint32_t PadToFftLength(Arry &dst, const Arry &src) {
  const uint32_t len = src.Length();
  const uint32_t padded = FftLength(len);
  CostBudget::Work(padded, std::bit_width(padded)); // the transform that follows
  if (padded == len) {
    dst.Assign(src, 0);
    return padded;
  }
  Arry out(dst.Type(), padded);
  out.SetZero();
  CopyIntoCorner(out, src, &len);
  dst.Swap(out);
  return padded;
}

void PadToFftShape(Arry &dst, const Arry &src) {
  uint32_t counts[Arry::MaxRank], padded[Arry::MaxRank];
  const int rank = src.Rank();
  src.GetCounts(counts);
  bool changed = false;
  uint64_t total = 1;
  for (int d = 0; d < rank; ++d) {
    padded[d] = FftLength(counts[d]);
    changed = changed || padded[d] != counts[d];
    total *= padded[d];
  }
  CostBudget::Work(total, std::bit_width(total)); // the transform that follows
  if (!changed) {
    dst.Assign(src, 0);
    return;
  }
  Arry out(dst.Type(), rank, padded);
  out.SetZero();
  CopyIntoCorner(out, src, counts);
  dst.Swap(out);
}

void FftForward(const Arry &src, Arry &dst) {
  RequireComplex(dst);
  const uint32_t n = PadToFftLength(dst, src);
  ComplexFftInPlace(Doubles(dst), n, 1);
}

void FftInverse(const Arry &src, Arry &dst) {
  RequireComplex(dst);
  const uint32_t n = PadToFftLength(dst, src);
  ComplexFftInPlace(Doubles(dst), n, -1);
  ArrCplx scale{1.0 / n, 0.0};
  dst.Apply(OpMultiply, &scale);
}

void RealFftForward(const Arry &src, Arry &dst) {
  RequireComplex(dst);
  Arry work; // double
  const uint32_t n = PadToFftLength(work, src);
  RealFftInPlace(Doubles(work), n, 1);
  const uint32_t half = n / 2;
  dst = Arry(work.Data(), ArrComplex, 1, &half);
}

void RealFftInverse(const Arry &src, Arry &dst) {
  Arry work(ArrComplex, uint32_t{1});
  const uint32_t m = PadToFftLength(work, src);
  const uint32_t n = 2 * m;
  RealFftInPlace(Doubles(work), n, -1);
  Arry real(work.Data(), ArrDouble, 1, &n);
  double divisor = m;
  real.Apply(OpDivide, &divisor);
  Deliver(dst, real);
}

void Fft2D(const Arry &inRe, const Arry &inIm, Arry &outRe, Arry &outIm, bool inverse) {
  if (inRe.Rank() != 2)
    throw ArryError(2, &inRe, inRe.Rank());
  // The kernel walks both parts with one layout: a mismatch would run past
  // the smaller one.
  if (!inRe.SameShape(inIm))
    throw ArryError(10, &inIm, inIm.Rank());
  Arry re, im; // double work arrays
  PadToFftShape(re, inRe);
  PadToFftShape(im, inIm);
  ComplexFft2D(Doubles(re), Doubles(im), re.DimSize(1), re.DimSize(0), inverse);
  Deliver(outRe, re);
  Deliver(outIm, im);
}
