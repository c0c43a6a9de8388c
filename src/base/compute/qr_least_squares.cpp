#include "base/compute/qr_least_squares.h"

#include "base/compute/gauss_jordan.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows folded at once: one square root per column and block instead of per row.
constexpr int32_t kBlockRows = 32;

// A column whose part outside the span of the columns before it is below this share of its
// length is taken as dependent: the rounding of double input alone leaves some 1e-16.
constexpr long double kRankTolerance = 1e-13L;

} // namespace

QrLeastSquares::QrLeastSquares(int32_t columns)
    : m(std::max(columns, 0)), r(static_cast<size_t>(m) * (m + 1), 0.0L),
      pending(static_cast<size_t>(kBlockRows) * (m + 1)), columnSquares(static_cast<size_t>(m)) {}

void QrLeastSquares::AddRow(const long double *row, long double y) {
  long double *p = &pending[static_cast<size_t>(pendingRows)];
  for (int32_t k = 0; k < m; ++k) {
    p[k * kBlockRows] = row[k];
    columnSquares[static_cast<size_t>(k)] += row[k] * row[k];
  }
  p[m * kBlockRows] = y;
  if (++pendingRows == kBlockRows)
    Fold();
}

void QrLeastSquares::Fold() {
  const size_t w = static_cast<size_t>(m) + 1;
  const int32_t rows = pendingRows;
  for (int32_t k = 0; k < m; ++k) {
    // Column k below the triangle is (R[k][k], the pending rows' column k): one reflection
    // brings it onto R[k][k].
    long double *v = &pending[static_cast<size_t>(k) * kBlockRows];
    long double sigma = 0;
    for (int32_t i = 0; i < rows; ++i)
      sigma += v[i] * v[i];
    if (sigma == 0)
      continue;
    long double *rk = &r[k * w];
    const long double alpha = rk[k];
    const long double norm = std::sqrt(alpha * alpha + sigma);
    const long double beta = alpha > 0 ? -norm : norm; // no cancellation in alpha - beta
    const long double tau = (beta - alpha) / beta;
    const long double scale = 1 / (alpha - beta);
    for (int32_t i = 0; i < rows; ++i)
      v[i] *= scale; // the reflection's vector, 1 at R[k][k]
    for (size_t j = static_cast<size_t>(k) + 1; j < w; ++j) {
      long double *a = &pending[j * kBlockRows];
      long double s = rk[j];
      for (int32_t i = 0; i < rows; ++i)
        s += v[i] * a[i];
      s *= tau;
      rk[j] -= s;
      for (int32_t i = 0; i < rows; ++i)
        a[i] -= s * v[i];
    }
    rk[k] = beta;
  }
  pendingRows = 0;
}

void QrLeastSquares::Solve(long double *c) {
  if (pendingRows > 0)
    Fold();
  const size_t w = static_cast<size_t>(m) + 1;
  // The rank test is relative to each column's length, so it does not depend on the columns'
  // scales (powers of x differ by hundreds of orders).
  for (int32_t k = 0; k < m; ++k)
    if (std::fabs(r[k * w + k]) <= kRankTolerance * std::sqrt(columnSquares[k]))
      throw MathError(kSingularGaussJordanText);
  for (int32_t k = m - 1; k >= 0; --k) {
    long double s = r[k * w + m];
    for (int32_t j = k + 1; j < m; ++j)
      s -= r[k * w + j] * c[j];
    c[k] = s / r[k * w + k];
  }
}
