#include "base/array/vector_storage.h"

#include <gtest/gtest.h>

TEST(VectorStorage, MatrixRowsAreConsecutiveAndOneBased) {
  double **m = NewMatrix(3, 4);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 4; ++c)
      m[r][c] = r * 10 + c;
  // Consecutive rows: the cell after row 1's last column is row 2's first.
  EXPECT_EQ(&m[1][4] + 1, &m[2][1]);
  EXPECT_EQ(m[3][4], 34);
  FreeMatrix(m);

  double *v = nullptr;
  NewVector(&v, 5);
  for (int i = 1; i <= 5; ++i)
    v[i] = i;
  EXPECT_EQ(v[5], 5);
  delete[] v;
}
