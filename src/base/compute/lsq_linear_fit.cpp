#include "base/compute/lsq_linear_fit.h"

#include "base/text/any_error.h"
#include "base/text/float_specials.h"

#include <memory>

void PolyBasis(double x, double *basis, int32_t n) {
  if (n <= 0)
    return;
  basis[0] = 1.0;
  for (int32_t k = 1; k < n; ++k)
    basis[k] = basis[k - 1] * x;
}

LSqLinearFit::LSqLinearFit(double *parameters, int32_t n, const int16_t *mask, LinearBasis b)
    : CoeffFit(parameters, n, mask), basis(b ? b : PolyBasis) {}

void LSqLinearFit::Fit() {
  // Basis values (0-based), the free ones 1-based, and the right-hand side.
  const size_t n = static_cast<size_t>(paramCount);
  std::unique_ptr<double[]> buffer(new double[3 * n + 4]);
  double *b = buffer.get() + 1;
  double *bFree = b + n + 1;
  double *rhs = bFree + n + 1;
  StartLinearSums(rhs);
  if (!Rewind())
    throw MathError(kNoDataText);
  const bool weighted = wIt.address != nullptr;
  uint64_t points = 0;
  for (; xIt.IsValid(); xIt.Advance(), yIt.Advance()) {
    double f = 1.0;
    if (weighted) {
      const double w = CursorValue(wIt.address);
      wIt.Next();
      f = w * w;
      if (f == 0.0)
        continue;
    }
    const double y = CursorValue(yIt.address);
    if (IsNanDouble(y))
      continue;
    basis(CursorValue(xIt.address), b, paramCount);
    AddLinearPoint(b, bFree, y, f, rhs);
    ++points;
  }
  SolveLinearSums(rhs, points);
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
