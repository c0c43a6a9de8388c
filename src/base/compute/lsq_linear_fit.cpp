#include "base/compute/lsq_linear_fit.h"

#include "base/compute/gauss_jordan.h"
#include "base/compute/qr_least_squares.h"
#include "base/text/any_error.h"
#include "base/text/float_specials.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

void PolyBasis(double x, double *basis, int32_t n) {
  if (n <= 0)
    return;
  basis[0] = 1.0;
  for (int32_t k = 1; k < n; ++k)
    basis[k] = basis[k - 1] * x;
}

LSqLinearFit::LSqLinearFit(double *parameters, int32_t n, const int16_t *mask, LinearBasis b)
    : CoeffFit(parameters, n, mask), basis(b ? b : PolyBasis) {}

namespace {

// The default basis in long double: its powers keep the digits that a tenth power in double
// would round away before the solve could use them.
void LongPolyBasis(long double x, long double *basis, int32_t n) {
  basis[0] = 1.0L;
  for (int32_t k = 1; k < n; ++k)
    basis[k] = basis[k - 1] * x;
}

} // namespace

void LSqLinearFit::Fit() {
  if (freeCount == 0)
    throw MathError(kNoFreeParametersText);
  if (freeCount < 0)
    freeCount = -freeCount;
  if (!Rewind())
    throw MathError(kNoDataText);
  const int32_t m = freeCount;
  const size_t n = static_cast<size_t>(paramCount);
  std::vector<double> b(n);
  std::vector<long double> all(n), row(static_cast<size_t>(m)), c(static_cast<size_t>(m));
  QrLeastSquares qr(m);
  const bool weighted = wIt.address != nullptr;
  uint64_t points = 0;
  for (; xIt.IsValid(); xIt.Advance(), yIt.Advance()) {
    long double scale = 1.0L;
    if (weighted) {
      const double w = CursorValue(wIt.address);
      wIt.Next();
      if (w * w == 0.0)
        continue;
      // A weight w counts the point w² times: its row enters scaled by |w|.
      scale = std::fabs(static_cast<long double>(w));
    }
    const double yv = CursorValue(yIt.address);
    if (IsNanDouble(yv))
      continue;
    const double x = CursorValue(xIt.address);
    if (basis == PolyBasis) {
      LongPolyBasis(x, all.data(), paramCount);
    } else {
      basis(x, b.data(), paramCount);
      std::copy(b.begin(), b.end(), all.begin());
    }
    long double y = yv;
    for (int32_t i = 0; i < fixedCount; ++i)
      y -= all[static_cast<size_t>(fixedIndex[i])] * params[fixedIndex[i]];
    for (int32_t k = 0; k < m; ++k)
      row[static_cast<size_t>(k)] = all[static_cast<size_t>(freeIndex[k])] * scale;
    qr.AddRow(row.data(), y * scale);
    ++points;
  }
  if (points == 0)
    throw MathError(kNoDataText);
  // Fewer points than free parameters can never determine them.
  if (points < static_cast<uint64_t>(m))
    throw MathError(kSingularGaussJordanText);
  qr.Solve(c.data());
  for (int32_t k = 0; k < m; ++k)
    params[freeIndex[k]] = static_cast<double>(c[static_cast<size_t>(k)]);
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
      if (f == 0.0)
        continue;
    }
    double r = CursorValue(yIt.address);
    if (IsNanDouble(r))
      continue;
    basis(CursorValue(xIt.address), b.get(), paramCount);
    for (int32_t i = 0; i < paramCount; ++i)
      r -= b[i] * params[i];
    sum += r * r * f;
    ++points;
  }
  if (mode <= 0 || points == 0)
    return sum;
  const double perPoint = sum / static_cast<double>(points);
  return mode == 1 ? perPoint : perPoint / paramCount;
}
