/*
 * Prepares least-squares fits in which a mask holds some parameters fixed. The data setters check
 * array types and lengths before the point loops run; the linear steps then reduce each point to a
 * row over the free parameters, solve, and write the results back. StartLinearFit must precede the
 * row, solve and store steps, because the free count is kept negative until then.
 */
#include "base/compute/coeff_fit.h"

#include "base/array/arry.h"
#include "base/array/vector_storage.h"
#include "base/compute/gauss_jordan.h"
#include "base/compute/qr_least_squares.h"
#include "base/text/any_error.h"

const char *const kNoFreeParametersText = "LinFit: Keine Parameter anzupassen!";
const char *const kNoDataText = "LinFit: Keine Daten vorhanden!";

CoeffFit::CoeffFit(double *parameters, int32_t n, const int16_t *m)
    : paramCount(n < 0 ? 0 : n), mask(m), params(parameters) {
  matrix = NewMatrix(paramCount, paramCount);
  try {
    freeIndex = new int32_t[2 * static_cast<size_t>(paramCount) + 1];
  } catch (...) {
    // The destructor does not run when the constructor throws, so the matrix is freed here.
    FreeMatrix(matrix);
    throw;
  }
  CountFree();
}

CoeffFit::~CoeffFit() {
  FreeMatrix(matrix);
  delete[] freeIndex;
}

// Splits the parameter indices into two lists within one allocation, the fixed ones starting at
// paramCount. A mask of {1, 0, 1} gives free {0, 2}, fixed {1} and freeCount -2; a null mask frees
// every parameter.
void CoeffFit::CountFree() {
  fixedIndex = freeIndex + paramCount;
  int32_t k = 0;
  fixedCount = 0;
  for (int32_t i = 0; i < paramCount; ++i) {
    if (!mask || mask[i] != 0)
      freeIndex[k++] = i;
    else
      fixedIndex[fixedCount++] = i;
  }
  freeCount = -k;
}

// The mask is kept by pointer, but the lists are built only here and in the constructor, so a mask
// edited in place needs another call. The count turns negative again, so StartLinearFit must
// follow.
int32_t CoeffFit::SetMask(const int16_t *m) {
  mask = m;
  CountFree();
  return -freeCount;
}

bool CoeffFit::Rewind() {
  if (!xIt.address)
    return false;
  xIt.Rewind();
  yIt.Rewind();
  if (wIt.address)
    wIt.Rewind();
  return true;
}

void CoeffFit::RequireDoubles(const Arry *array) {
  // A null array or one of rank 0 passes, so optional weights need no special case.
  if (array && array->Rank() > 0 && array->Type() != ArrDouble && array->Type() != ArrLongDouble)
    throw ArryError(8, array, array->Type());
}

uint64_t CoeffFit::CursorTotal(const Arr2DIter &it) {
  if (!it.address)
    return 0;
  // An outer count of 0 stands for a single pass, not for no elements.
  const uint64_t outer = it.cursor[1].count ? it.cursor[1].count : 1;
  return uint64_t{it.cursor[0].count} * outer;
}

void CoeffFit::SetData(const Arry *x, const Arry *y, const Arry *weights) {
  RequireDoubles(x);
  RequireDoubles(y);
  RequireDoubles(weights);
  Arr1DIter xi, yi;
  Arr2DIter wi;
  xi.Init(x);
  yi.Init(y);
  wi.Init(weights);
  if (xi.address) {
    // The point loops read Y and the weights once per X element.
    if (yi.count < xi.count)
      throw ArryError(5, y, static_cast<int32_t>(yi.count));
    if (wi.address && CursorTotal(wi) < xi.count)
      throw ArryError(5, weights, static_cast<int32_t>(CursorTotal(wi)));
  }
  // The members change only after all checks have passed; a throw leaves the previous data in
  // place.
  xIt = xi;
  yIt = yi;
  wIt = wi;
}

void CoeffFit::SetGridData(const Arry *x, const Arry *y, const Arry *z, const Arry *weights,
                           Arr2DIter &zi, bool yPerPoint) {
  RequireDoubles(x);
  RequireDoubles(y);
  RequireDoubles(z);
  RequireDoubles(weights);
  Arr1DIter xi, yi;
  Arr2DIter wi, zn;
  xi.Init(x);
  yi.Init(y);
  wi.Init(weights);
  zn.Init(z);
  const uint64_t points = CursorTotal(zn);
  if (points > 0) {
    // Checked first because the X count is the divisor below.
    if (xi.count == 0)
      throw ArryError(5, x, 0);
    // The last point reads Y at this index.
    const uint64_t lastY =
        yPerPoint && zn.cursor[1].step == 0 ? points - 1 : (points - 1) / xi.count;
    // With 12 points over 4 X values the last Y index is 11 / 4 = 2, so three Y values suffice;
    // read per point it is 11 and twelve are needed.
    if (yi.count <= lastY)
      throw ArryError(5, y, static_cast<int32_t>(yi.count));
    if (wi.address && CursorTotal(wi) < points)
      throw ArryError(5, weights, static_cast<int32_t>(CursorTotal(wi)));
  }
  xIt = xi;
  yIt = yi;
  wIt = wi;
  zi = zn;
}

int32_t CoeffFit::StartLinearFit() {
  if (freeCount == 0)
    throw MathError(kNoFreeParametersText);
  // A repeated call leaves the count positive.
  if (freeCount < 0)
    freeCount = -freeCount;
  return freeCount;
}

void CoeffFit::AddLinearRow(QrLeastSquares &qr, const long double *all, long double y,
                            long double scale, long double *row) const {
  // Without fixed parameters the free list is 0, 1, 2 and so on, so the full row can be used as it
  // is.
  if (fixedCount == 0 && scale == 1) {
    qr.AddRow(all, y);
    return;
  }
  // The fixed parameters' share moves to the right-hand side: a fixed value 2 with basis value 5
  // takes 10 off y. This comes before the scaling, which must cover the reduced y.
  for (int32_t i = 0; i < fixedCount; ++i)
    y -= all[fixedIndex[i]] * params[fixedIndex[i]];
  // A weight w counts the point w² times: its row enters scaled by |w|.
  for (int32_t k = 0; k < freeCount; ++k)
    row[k] = all[freeIndex[k]] * scale;
  qr.AddRow(row, y * scale);
}

void CoeffFit::SolveLinearRows(QrLeastSquares &qr, uint64_t points, long double *c) const {
  // No usable point (all skipped or weight 0) says so instead of "singular".
  if (points == 0)
    throw MathError(kNoDataText);
  // Fewer points than free parameters can never determine them.
  if (points < static_cast<uint64_t>(freeCount))
    throw MathError(kSingularGaussJordanText);
  qr.Solve(c);
}

void CoeffFit::StoreFree(const long double *c) {
  // Only free positions are written; c is indexed by free parameter, so with free {0, 2} c[1] goes
  // to params[2].
  for (int32_t k = 0; k < freeCount; ++k)
    params[freeIndex[k]] = static_cast<double>(c[k]);
}
