#pragma once
// Linear least squares min |A c - y| by Householder reflections, the rows of A given one at a
// time. Forming the normal matrix AᵀA would square A's condition, which loses every digit of a
// tenth-degree polynomial; the reflections work on A itself. They run in long double, whose
// three extra digits the hardest polynomial problems need when their residuals are large.

#include <cstdint>
#include <vector>

class QrLeastSquares {
public:
  explicit QrLeastSquares(int32_t columns);

  // One row of A (columns values) and its measured value; a weight is applied by the caller,
  // to the row and the value alike.
  void AddRow(const long double *row, long double y);

  // Adds the rows another decomposition gathered (its triangle stands for them).
  void Absorb(QrLeastSquares &part);

  // The solution into c (columns values). A column that is numerically a combination of the
  // columns before it throws the singular-matrix MathError of the fit engines.
  void Solve(long double *c);

private:
  // Reflects the rows gathered so far into the triangle.
  void Fold();

  int32_t m;
  // The upper triangle R, m rows of m + 1 values: the last one of each row is Qᵀy.
  std::vector<long double> r;
  // Rows not yet folded, by columns: a block's column k (then y) is contiguous.
  std::vector<long double> pending;
  int32_t pendingRows = 0;
};
