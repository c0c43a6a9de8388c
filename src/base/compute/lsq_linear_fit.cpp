/*
 * Fits the free coefficients of a linear combination of basis functions by turning each usable
 * point into a weighted row of a QR decomposition, which is solved once after the last point.
 * Fitting and residual summing walk the same member cursors, so both rewind them first and must
 * not be interleaved. A plain polynomial with nothing fixed is fitted in a centred and scaled
 * variable, and its coefficients are converted back before they are stored.
 */
#include "base/compute/lsq_linear_fit.h"

#include "base/compute/qr_least_squares.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// 1, x, x², ...: in long double the powers keep the digits that a tenth power in double would
// round away before the solve could use them.
template <class T> void Powers(T x, T *basis, int32_t n) {
  if (n <= 0)
    return;
  basis[0] = 1;
  for (int32_t k = 1; k < n; ++k)
    basis[k] = basis[k - 1] * x;
}

} // namespace

void PolyBasis(double x, double *basis, int32_t n) { Powers(x, basis, n); }

PolyCentring::PolyCentring(Arr1DIter values) {
  double lo = INFINITY, hi = -INFINITY;
  for (values.Rewind(); values.IsValid(); values.Advance()) {
    const double v = CursorValue(values.address);
    if (std::isfinite(v)) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // True only if no finite value was found; the defaults then leave Map as the identity.
  if (lo > hi)
    return;
  // In long double: the range of doubles of opposite sign may exceed the double range.
  centre = (static_cast<long double>(lo) + hi) / 2;
  // Equal limits would divide by zero, so the scale stays 1. Data from 2 to 6 give centre 4 and
  // inverse 0.5, so 6 maps to 1.
  if (hi > lo)
    inverse = 2 / (static_cast<long double>(hi) - lo);
}

void PolyCentring::Restore(long double *c, int32_t n) const {
  // Sum c_p ((x - centre) / h)^p: first the powers of 1 / h, then the Taylor shift by the centre.
  long double f = 1.0L;
  for (int32_t p = 1; p < n; ++p) {
    f *= inverse;
    c[p] *= f;
  }
  // j runs downwards because each step needs the c[j + 1] already updated in this pass. With
  // centre 2, {0, 0, 1} becomes {4, -2, 1} and then {4, -4, 1}, which is (x - 2)².
  for (int32_t i = 0; i + 1 < n; ++i)
    for (int32_t j = n - 2; j >= i; --j)
      c[j] -= centre * c[j + 1];
}

LSqLinearFit::LSqLinearFit(double *parameters, int32_t n, const int16_t *mask, LinearBasis b)
    : CoeffFit(parameters, n, mask), basis(b ? b : PolyBasis) {}

void LSqLinearFit::Fit() {
  const int32_t m = StartLinearFit();
  if (!Rewind())
    throw MathError(kNoDataText);
  const size_t n = static_cast<size_t>(paramCount);
  std::vector<double> b(n);
  std::vector<long double> all(n), row(static_cast<size_t>(m)), c(static_cast<size_t>(m));
  QrLeastSquares qr(m);
  const bool polynomial = basis == PolyBasis;
  const bool centred = polynomial && fixedCount == 0;
  // The cursor is passed by value, so scanning the range leaves xIt at the first point.
  const PolyCentring centring = centred ? PolyCentring(xIt) : PolyCentring();
  const bool weighted = wIt.address != nullptr;
  uint64_t points = 0;
  for (; xIt.IsValid(); xIt.Advance(), yIt.Advance()) {
    long double scale = 1.0L;
    if (weighted) {
      const double w = CursorValue(wIt.address);
      // Stepped before any continue, or the later weights would pair with the wrong points.
      wIt.Next();
      // Testing the square also drops weights so small that it underflows, such as 1e-200.
      if (w * w == 0.0 || !std::isfinite(w))
        continue;
      scale = std::fabs(static_cast<long double>(w));
    }
    const double x = CursorValue(xIt.address), y = CursorValue(yIt.address);
    if (!std::isfinite(x) || !std::isfinite(y))
      continue;
    if (centred) {
      Powers(centring.Map(x), all.data(), paramCount);
    } else if (polynomial) {
      Powers(static_cast<long double>(x), all.data(), paramCount);
    } else {
      basis(x, b.data(), paramCount);
      std::copy(b.begin(), b.end(), all.begin());
    }
    AddLinearRow(qr, all.data(), y, scale, row.data());
    ++points;
  }
  SolveLinearRows(qr, points, c.data());
  if (centred)
    centring.Restore(c.data(), m);
  StoreFree(c.data());
}

double LSqLinearFit::ChiSquare(int mode) {
  if (!Rewind())
    return -1.0;
  std::unique_ptr<double[]> b(new double[static_cast<size_t>(paramCount) + 1]);
  const bool weighted = wIt.address != nullptr;
  uint64_t points = 0;
  double sum = 0.0;
  for (; xIt.IsValid(); xIt.Advance(), yIt.Advance()) {
    double f = 1.0;
    if (weighted) {
      const double w = CursorValue(wIt.address);
      wIt.Next();
      f = w * w;
      if (f == 0.0 || !std::isfinite(w))
        continue;
    }
    double r = CursorValue(yIt.address);
    const double x = CursorValue(xIt.address);
    if (!std::isfinite(x) || !std::isfinite(r))
      continue;
    // Evaluated at the plain x, as the stored parameters are already converted back from the
    // centred variable.
    basis(x, b.get(), paramCount);
    for (int32_t i = 0; i < paramCount; ++i)
      r -= b[i] * params[i];
    sum += r * r * f;
    ++points;
  }
  // With every point skipped this returns 0 rather than dividing by zero.
  if (mode <= 0 || points == 0)
    return sum;
  // A sum of 12 over 4 points with 2 parameters gives 3 in mode 1 and 1.5 in mode 2.
  const double perPoint = sum / static_cast<double>(points);
  return mode == 1 ? perPoint : perPoint / paramCount;
}
