#include "base/compute/lsq_linear2d_fit.h"

#include "base/text/any_error.h"
#include "base/text/float_specials.h"

#include <cmath>
#include <memory>

int32_t TriangularOrder(int32_t n) {
  if (n <= 0)
    return -1;
  const double root = std::floor(std::sqrt(8.0 * n + 1.0));
  return (static_cast<int32_t>(root) - 3) / 2;
}

void PolyBasis2D(double x, double y, double *basis, int32_t n) {
  if (n <= 0)
    return;
  const int32_t a = TriangularOrder(n);
  int32_t i = 0;
  double yk = 1.0;
  for (int32_t k = 0; k <= a; ++k) {
    double v = yk;
    for (int32_t p = 0; p <= a - k; ++p) {
      basis[i++] = v;
      v *= x;
    }
    yk *= y;
  }
  // A count that is no triangular number: the surplus functions vanish, so a
  // fit with them free is reported singular instead of reading garbage.
  for (; i < n; ++i)
    basis[i] = 0.0;
}

LSqLinear2DFit::LSqLinear2DFit(double *parameters, int32_t n, const int16_t *mask, LinearBasis2D b)
    : CoeffFit(parameters, n, mask), basis(b ? b : PolyBasis2D) {}

void LSqLinear2DFit::SetData(const Arry *x, const Arry *y, const Arry *z, const Arry *weights) {
  SetGridData(x, y, z, weights, zIt, true);
}

bool LSqLinear2DFit::Rewind() {
  if (!CoeffFit::Rewind())
    return false;
  if (zIt.address)
    zIt.Rewind();
  return true;
}

void LSqLinear2DFit::Fit() {
  const size_t n = static_cast<size_t>(paramCount);
  std::unique_ptr<double[]> buffer(new double[3 * n + 4]);
  double *b = buffer.get() + 1;
  double *bFree = b + n + 1;
  double *rhs = bFree + n + 1;
  StartLinearSums(rhs);
  if (!Rewind())
    throw MathError(kNoDataText);
  const bool weighted = wIt.address != nullptr;
  const bool scattered = zIt.cursor[1].step == 0;
  uint64_t points = 0;
  if (zIt.address) {
    do {
      double f = 1.0;
      bool use = true;
      if (weighted) {
        const double w = CursorValue(wIt.address);
        wIt.Next();
        f = w * w;
        use = f != 0.0;
      }
      const double z = CursorValue(zIt.address);
      if (use && !IsNanDouble(z)) {
        basis(CursorValue(xIt.address), CursorValue(yIt.address), b, paramCount);
        AddLinearPoint(b, bFree, z, f, rhs);
        ++points;
      }
      NextGridPosition(scattered);
    } while (zIt.Next());
  }
  SolveLinearSums(rhs, points);
}
