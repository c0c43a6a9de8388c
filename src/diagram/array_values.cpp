/*
 * Walks 1-D double arrays by their own byte step and turns everything else into a packed double
 * copy.
 */
#include "diagram/array_values.h"

DoubleValues::DoubleValues(const Arry &a) {
  if (!a.Dims() || a.Rank() == 0)
    return;
  // Read in place, so a must outlive this object and keep its buffer.
  if (a.Type() == ArrDouble && a.Rank() == 1) {
    p = a.FirstElementPtr(&step);
    n = a.Count();
    return;
  }
  copy = Arry(a, ArrDouble, 0);
  p = copy.FirstElementPtr();
  step = sizeof(double);
  n = copy.Count();
}

double *NewDoubles(Arry &out, uint32_t n) {
  out = Arry(ArrDouble, n);
  return reinterpret_cast<double *>(out.FirstElementPtr());
}

double *DoubleCopy(Arry &out, const Arry &source, uint32_t &count) {
  out = Arry(source, ArrDouble, 0);
  count = out.Dims() ? out.Count() : 0;
  return count ? reinterpret_cast<double *>(out.FirstElementPtr()) : nullptr;
}
