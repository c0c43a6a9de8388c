/*
 * Sorts by first turning the key into an index array and then gathering the key and its companions
 * through that one order, so elements that belong together stay together even among equal keys.
 * Shapes are checked against the length of the order before anything is gathered. Reordering by a
 * given index skips the sort and cleans the caller's indices instead.
 */
#include "base/compute/dset_sort.h"

#include "base/array/arry.h"
#include "base/text/any_error.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

Arry OrderOf(const Arry &key, bool ascending) {
  Arry order(ArrInt, 1u);
  order.SortIndex(key, ascending); // ArryError 7 for keys that are not 1-D
  return order;
}

// Arrays reordered with a key of n elements must be 1-D of that length.
void CheckCompanion(const Arry &a, uint32_t n) {
  if (a.Rank() != 1)
    throw ArryError(5, &a, a.Rank());
  if (a.DimSize(0) != n)
    throw ArryError(5, &a, static_cast<int32_t>(a.DimSize(0)));
}

void CheckLines(const Arry &matrix, int dim, uint32_t n) {
  if (matrix.Rank() != 2 || dim < 0 || dim > 1)
    throw ArryError(5, &matrix, 2);
  if (matrix.DimSize(dim) != n)
    throw ArryError(5, &matrix, static_cast<int32_t>(matrix.DimSize(dim)));
}

// A null pointer and an array without dimensions both count as absent.
bool Present(const Arry *a) { return a && a->Dims(); }

} // namespace

void SortArray(Arry &A, bool ascending) {
  const Arry order = OrderOf(A, ascending);
  Arry::GatherInPlace(A, order, 0);
}

void SortXYZ(Arry *X, Arry *Y, Arry *Z, int coordinate, bool ascending) {
  if (coordinate < 0 || coordinate > 2)
    return;
  Arry *arrays[3] = {X, Y, Z};
  const Arry *key = arrays[coordinate];
  if (!Present(key))
    return;
  const Arry order = OrderOf(*key, ascending);
  const uint32_t n = order.DimSize(0);
  for (Arry *a : arrays)
    if (Present(a))
      CheckCompanion(*a, n);
  // Gathered aside and exchanged at the end, so that an error changes nothing.
  Arry sorted[3];
  for (int k = 0; k < 3; ++k)
    if (Present(arrays[k]))
      Arry::GatherFrom(sorted[k], *arrays[k], order, 0);
  for (int k = 0; k < 3; ++k)
    if (Present(arrays[k]))
      arrays[k]->Swap(sorted[k]);
}

void SortAndReorder(Arry &key, Arry &matrix, int dim, bool ascending) {
  const Arry order = OrderOf(key, ascending);
  // Comes before the gathers because the order indexes the matrix lines too: a key of 5 elements
  // needs exactly 5 lines along dim.
  CheckLines(matrix, dim, order.DimSize(0));
  Arry sortedKey, reordered;
  Arry::GatherFrom(sortedKey, key, order, 0);
  Arry::GatherSlices(reordered, matrix, order, dim, 0);
  key.Swap(sortedKey);
  matrix.Swap(reordered);
}

void SortGrid(Arry &X, Arry &Y, Arry &Z, bool ascending) {
  // Permuting dimension 0 keeps the count of dimension 1, so Y still fits Z in the second step.
  SortAndReorder(X, Z, 0, ascending);
  SortAndReorder(Y, Z, 1, ascending);
}

void ReorderByIndex(Arry &matrix, const Arry &index, int dim) {
  if (matrix.Rank() != 2 || dim < 0 || dim > 1)
    throw ArryError(5, &matrix, 2);
  if (index.Rank() != 1)
    throw ArryError(5, &index, 1);
  // Rounded and clamped as the picking gathers do: NaN to 0, then 0 ... last.
  const Arry values(index, ArrDouble, 0);
  const double *v = reinterpret_cast<const double *>(values.Data());
  const uint32_t n = values.DimSize(0);
  const double last = static_cast<double>(matrix.DimSize(dim)) - 1;
  Arry clamped(ArrInt, n);
  int32_t *c = reinterpret_cast<int32_t *>(clamped.Data());
  for (uint32_t i = 0; i < n; ++i) {
    // Halves round up: with 4 lines, 1.5 gives 2, while 9 ends at 3 and -2 at 0. Clamping happens
    // while the value is still a double, since converting one outside the int32_t range would be
    // undefined.
    double r = std::isnan(v[i]) ? 0 : std::floor(v[i] + 0.5);
    r = r < 0 ? 0 : (r > last ? last : r);
    c[i] = static_cast<int32_t>(r);
  }
  Arry::GatherAlongDim(matrix, clamped, dim, 0);
}
