/*
 * Binds and rewinds the label cursors and Z together, keeping them aligned.
 */
#include "base/array/arr_xy_iter.h"

void ArrXYZIter::Init(const Arry *xArray, const Arry *yArray, const Arry *zArray) {
  x.Init(xArray);
  y.Init(yArray);
  z.Init(zArray);
}

void ArrXYZIter::Rewind() {
  x.Rewind();
  y.Rewind();
  z.Rewind();
}
