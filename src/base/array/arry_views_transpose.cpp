// Transposition: a compact copy of a view with the first two dimensions exchanged.

#include "base/array/arry.h"
#include "base/array/arry_views.h"
#include "base/text/any_error.h"

#include <utility>

void Arry::Transpose() {
  if (rank < 2)
    throw ArryError(2, this, 2);
  // A shared view with the records of visible dimensions 0 and 1 exchanged
  // reads the elements in transposed order; a compact copy of it is the result.
  Arry view;
  view.type = type;
  view.CopyRecords(*this);
  view.rank = rank;
  view.ShareData(*this);
  int first = -1, second = -1;
  for (int r = 0; r < recordCount && second < 0; ++r)
    if (!records[r].collapse)
      (first < 0 ? first : second) = r;
  std::swap(view.records[first], view.records[second]);

  uint32_t counts[MaxRank];
  view.GetCounts(counts);
  Arry result;
  result.Create(Type(), rank, counts);
  CopyViewBytes(result, view);
  Swap(result);
}
