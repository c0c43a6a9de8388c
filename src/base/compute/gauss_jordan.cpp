/*
 * Solves a linear system in place by elimination, leaving the inverse in the matrix and the
 * solution in the vector. Each step takes the largest remaining element, swaps its row onto the
 * diagonal and clears its column from the other rows. The recorded row swaps are turned back at
 * the end.
 */
#include "base/compute/gauss_jordan.h"

#include "base/text/any_error.h"

#include <cmath>
#include <utility>
#include <vector>

const char *const kSingularGaussJordanText =
    "Singuläre Gauss-Jordan Matrix!\n(Zu wenige X-Werte / zu viele Parameter.)";

void GaussJordan(double **a, int m, double *b) {
  if (m <= 0)
    return;
  // 1-based bookkeeping: pivot count per column, and the row and column of
  // every elimination step.
  std::vector<int> pivots(static_cast<size_t>(m) + 1, 0);
  std::vector<int> rowOf(static_cast<size_t>(m) + 1, 0);
  std::vector<int> colOf(static_cast<size_t>(m) + 1, 0);

  for (int step = 1; step <= m; ++step) {
    double big = 0.0;
    int row = 0, col = 0;
    for (int j = 1; j <= m; ++j) {
      if (pivots[j] == 1)
        continue; // already a pivot row
      for (int k = 1; k <= m; ++k) {
        if (pivots[k] == 0) {
          // A later element of equal magnitude wins.
          const double v = std::fabs(a[j][k]);
          // Because big starts at 0, even a zero can be chosen, and the zero-pivot test below then
          // rejects it; a NaN compares false.
          if (v >= big) {
            big = v;
            row = j;
            col = k;
          }
        } else if (pivots[k] > 1) {
          throw MathError(kSingularGaussJordanText);
        }
      }
    }
    // Nothing comparable found (only NaN left): no usable pivot.
    if (col == 0)
      throw MathError(kSingularGaussJordanText);
    ++pivots[col];
    if (row != col) {
      for (int k = 1; k <= m; ++k)
        std::swap(a[row][k], a[col][k]);
      std::swap(b[row], b[col]);
    }
    rowOf[step] = row;
    colOf[step] = col;
    if (a[col][col] == 0.0)
      throw MathError(kSingularGaussJordanText);
    const double inv = 1.0 / a[col][col];
    // Writing 1 before scaling leaves the reciprocal here: a 1x1 system 4x = 8 ends with 0.25 and
    // 2.
    a[col][col] = 1.0;
    double *pivotRow = a[col];
    for (int k = 1; k <= m; ++k)
      pivotRow[k] *= inv;
    b[col] *= inv;
    for (int j = 1; j <= m; ++j) {
      if (j == col)
        continue;
      double *r = a[j];
      const double f = r[col];
      r[col] = 0.0;
      for (int k = 1; k <= m; ++k)
        r[k] -= pivotRow[k] * f;
      b[j] -= b[col] * f;
    }
  }
  // Row swaps of the input become column swaps of the inverse, undone newest first.
  for (int step = m; step >= 1; --step) {
    if (rowOf[step] == colOf[step])
      continue;
    for (int j = 1; j <= m; ++j)
      std::swap(a[j][rowOf[step]], a[j][colOf[step]]);
  }
}
