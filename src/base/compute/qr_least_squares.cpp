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

// Sum of a[i] b[i] over n values, n up to kBlockRows: four partial sums, so that the additions do
// not wait for each other (long double has no vector form).
long double Dot(const long double *a, const long double *b, int32_t n) {
  long double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    s0 += a[i] * b[i];
    s1 += a[i + 1] * b[i + 1];
    s2 += a[i + 2] * b[i + 2];
    s3 += a[i + 3] * b[i + 3];
  }
  for (; i < n; ++i)
    s0 += a[i] * b[i];
  return (s0 + s1) + (s2 + s3);
}

} // namespace

QrLeastSquares::QrLeastSquares(int32_t columns)
    : m(std::max(columns, 0)), r(static_cast<size_t>(m) * (m + 1), 0.0L),
      pending(static_cast<size_t>(kBlockRows) * (m + 1)) {}

void QrLeastSquares::AddRow(const long double *row, long double y) {
  long double *p = &pending[static_cast<size_t>(pendingRows)];
  for (int32_t k = 0; k < m; ++k)
    p[k * kBlockRows] = row[k];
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
    const long double sigma = Dot(v, v, rows);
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
      const long double s = (rk[j] + Dot(v, a, rows)) * tau;
      rk[j] -= s;
      for (int32_t i = 0; i < rows; ++i)
        a[i] -= s * v[i];
    }
    rk[k] = beta;
  }
  pendingRows = 0;
}

void QrLeastSquares::Absorb(QrLeastSquares &part) {
  if (part.pendingRows > 0)
    part.Fold();
  const size_t w = static_cast<size_t>(m) + 1;
  for (int32_t k = 0; k < m && k < part.m; ++k)
    AddRow(&part.r[k * w], part.r[k * w + m]);
}

void QrLeastSquares::Solve(long double *c) {
  if (pendingRows > 0)
    Fold();
  const size_t w = static_cast<size_t>(m) + 1;
  // The rank test is relative to each column's length, so it does not depend on the columns'
  // scales (powers of x differ by hundreds of orders). The reflections keep the lengths: column
  // k of R is as long as column k of A.
  for (int32_t k = 0; k < m; ++k) {
    long double length = 0;
    for (int32_t i = 0; i <= k; ++i)
      length += r[i * w + k] * r[i * w + k];
    if (std::fabs(r[k * w + k]) <= kRankTolerance * std::sqrt(length))
      throw MathError(kSingularGaussJordanText);
  }
  for (int32_t k = m - 1; k >= 0; --k) {
    long double s = r[k * w + m];
    for (int32_t j = k + 1; j < m; ++j)
      s -= r[k * w + j] * c[j];
    c[k] = s / r[k * w + k];
  }
}
