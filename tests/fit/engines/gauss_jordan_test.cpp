/*
 * Checks the Gauss-Jordan solver on a 4 x 4 system with a known solution and on three matrices
 * that have no inverse. The solver works in place on 1-based storage: the right-hand side becomes
 * the solution and the matrix its inverse. The tests therefore keep the original rows to check
 * against.
 */
#include "base/compute/gauss_jordan.h"

#include "base/array/vector_storage.h"
#include "base/text/any_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Matrix {
  explicit Matrix(const std::vector<std::vector<double>> &rows) : m(static_cast<int>(rows.size())) {
    a = NewMatrix(m, m);
    // rows counts from 0 and the storage from 1, so rows[0][0] lands in a[1][1]. The row count
    // also bounds the columns, so the input has to be square.
    for (int r = 1; r <= m; ++r)
      for (int c = 1; c <= m; ++c)
        a[r][c] = rows[r - 1][c - 1];
  }
  ~Matrix() { FreeMatrix(a); }
  int m;
  double **a;
};

std::string ThrownText(const std::function<void()> &f) {
  try {
    f();
  } catch (const MathError &e) {
    return e.Message();
  }
  return "";
}

} // namespace

TEST(GaussJordan, SolvesAndInvertsSystemsThatNeedPivoting) {
  // Zero diagonal and rows out of order force row swaps and column pivots.
  const std::vector<std::vector<double>> rows = {
      {0, 2, 1, 0}, {3, 0, 0, 1}, {1, 1, 4, 2}, {0, 5, 0, 7}};
  const std::vector<double> x = {1, -2, 3, 0.5};
  Matrix mat(rows);
  // Element 0 stays unused. Row 1 gives 2 * -2 + 1 * 3 = -1.
  std::vector<double> b(5);
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 4; ++c)
      b[r] += rows[r - 1][c - 1] * x[c - 1];
  GaussJordan(mat.a, 4, b.data());
  for (int i = 1; i <= 4; ++i)
    EXPECT_NEAR(b[i], x[i - 1], 1e-12);
  // The matrix now holds the inverse: A · A⁻¹ = I.
  for (int r = 0; r < 4; ++r)
    for (int c = 1; c <= 4; ++c) {
      double s = 0;
      for (int k = 1; k <= 4; ++k)
        s += rows[r][k - 1] * mat.a[k][c];
      EXPECT_NEAR(s, r + 1 == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
    }
}

TEST(GaussJordan, SingularMatricesThrowTheMessage) {
  const std::string expected =
      "Singul\u00e4re Gauss-Jordan Matrix!\n(Zu wenige X-Werte / zu viele Parameter.)";
  EXPECT_EQ(expected, kSingularGaussJordanText);
  for (const auto &rows : std::vector<std::vector<std::vector<double>>>{
           {{1, 2}, {2, 4}},                  // dependent rows
           {{0, 0}, {0, 0}},                  // all zero
           {{1, 0, 2}, {3, 0, 1}, {4, 0, 5}}, // a column of zeros
       }) {
    Matrix mat(rows);
    // One element more than the rows, again for the unused index 0.
    std::vector<double> b(rows.size() + 1, 1.0);
    EXPECT_EQ(expected, ThrownText([&] { GaussJordan(mat.a, mat.m, b.data()); }));
  }
}
