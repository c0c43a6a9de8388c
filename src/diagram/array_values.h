#pragma once
// Reading and building double arrays in the diagram model: 1-D double arrays are read where
// they stand, anything else through one compact double copy.

#include "base/array/arry.h"

#include <cstdint>

// The elements of an array as doubles, in memory order.
class DoubleValues {
public:
  explicit DoubleValues(const Arry &a);
  uint32_t Count() const { return n; }
  // The elements when they lie one after the other, else null.
  const double *Contiguous() const {
    return step == sizeof(double) ? reinterpret_cast<const double *>(p) : nullptr;
  }
  double operator[](uint32_t i) const {
    return *reinterpret_cast<const double *>(p + static_cast<int64_t>(i) * step);
  }

private:
  Arry copy;
  const char *p = nullptr;
  int64_t step = 0;
  uint32_t n = 0;
};

// A new compact 1-D double array of n elements; its element pointer.
double *NewDoubles(Arry &out, uint32_t n);
// A new compact double copy of any array (shape kept); its element pointer and count.
double *DoubleCopy(Arry &out, const Arry &source, uint32_t &count);
