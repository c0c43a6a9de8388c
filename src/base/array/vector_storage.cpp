/*
 * Allocates vectors and matrices with one spare element, so that 1-based indices stay inside the
 * block.
 */
#include "base/array/vector_storage.h"

#include <cstddef>
#include <new>

void NewVector(double **out, int n) {
  if (n < 0)
    throw std::bad_alloc();
  *out = new double[static_cast<std::size_t>(n) + 1];
}

double **NewMatrix(int rows, int columns) {
  if (rows < 0 || columns < 0)
    throw std::bad_alloc();
  // For 3 x 4 this gives 13 cells; m[3][4] is block[8 + 4], the last one.
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) + 1;
  double **row = new double *[static_cast<std::size_t>(rows) + 1];
  double *block;
  try {
    block = new double[cells];
  } catch (...) {
    delete[] row;
    throw;
  }
  // The spare cell in front lets column 1 of row r be block[(r - 1) * columns + 1].
  row[0] = block;
  for (int r = 1; r <= rows; ++r)
    row[r] = block + static_cast<std::size_t>(r - 1) * columns;
  return row;
}

void FreeMatrix(double **matrix) {
  if (!matrix)
    return;
  // Row 0 holds the block's address even for a matrix of zero rows.
  delete[] matrix[0];
  delete[] matrix;
}
