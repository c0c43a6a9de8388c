/*
 * Replaces one coordinate of a data set by evenly spaced values between its minimum and maximum
 * and reads the other arrays at those places. Checks come first, then the work runs on sorted
 * copies: the copy of the chosen coordinate serves as lookup table, turns the even values into
 * positions, and these gather the partners. Swapping the results in is the last step.
 */
#include "base/compute/resample.h"

#include "base/array/arry.h"
#include "base/compute/dset_sort.h"
#include "base/text/any_error.h"

#include <cmath>

void ResampleEquidistant(Arry *X, Arry *Y, Arry *Z, int coordinate, bool alreadySorted,
                         int32_t count) {
  if (coordinate < 0 || coordinate > 2 || count < 1)
    return;
  Arry *arrays[3] = {X, Y, Z};
  Arry *chosen = arrays[coordinate];
  if (!chosen || !chosen->Dims() || chosen->Count() == 0)
    return;
  if (chosen->Rank() != 1)
    throw ArryError(7, chosen, chosen->Rank());
  const uint32_t n = chosen->DimSize(0);
  for (Arry *a : arrays)
    if (a && a->Dims() && (a->Rank() != 1 || a->DimSize(0) != n))
      throw ArryError(5, a, a->Rank() != 1 ? a->Rank() : static_cast<int32_t>(a->DimSize(0)));

  // Worked on copies and exchanged at the end, so that an error changes nothing.
  Arry work[3];
  for (int k = 0; k < 3; ++k)
    if (arrays[k] && arrays[k]->Dims())
      work[k] = Arry(*arrays[k], arrays[k]->Type(), 0);
  if (!alreadySorted)
    SortXYZ(&work[0], &work[1], &work[2], coordinate, true);

  const Arry table(work[coordinate], ArrDouble, 0);
  const double *c = reinterpret_cast<const double *>(table.Data());
  double lo = NAN, hi = NAN;
  // NaN values are skipped; lo and hi start as NaN to mark that no value was found yet.
  for (uint32_t i = 0; i < n; ++i) {
    if (std::isnan(c[i]))
      continue;
    if (std::isnan(lo) || c[i] < lo)
      lo = c[i];
    if (std::isnan(hi) || c[i] > hi)
      hi = c[i];
  }
  if (std::isnan(lo))
    return; // no value to spread over

  // count values from the minimum to the maximum, both exact.
  const uint32_t m = static_cast<uint32_t>(count);
  Arry even(ArrDouble, m);
  double *e = reinterpret_cast<double *>(even.Data());
  // For lo 0, hi 10 and count 5 the step is 2.5; a count of 1 must not divide by zero and yields
  // just the minimum.
  const double step = m > 1 ? (hi - lo) / (m - 1) : 0;
  for (uint32_t i = 0; i < m; ++i)
    e[i] = lo + i * step;
  if (m > 1)
    e[m - 1] = hi;

  Arry positions(ArrDouble, m);
  Arry::IndexInterpolate(positions, table, even);
  for (int k = 0; k < 3; ++k)
    if (k != coordinate && work[k].Dims())
      Arry::GatherInPlace(work[k], positions, 2);

  for (int k = 0; k < 3; ++k) {
    if (k == coordinate)
      chosen->Swap(even);
    else if (work[k].Dims())
      arrays[k]->Swap(work[k]);
  }
}
