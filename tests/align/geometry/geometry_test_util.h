#pragma once
// Helpers of the alignment-geometry tests: arrays filled from value lists and
// read back as doubles.

#include "base/array/arry.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace geomtest {

inline Arry DoubleArray(std::initializer_list<double> values) {
  Arry a(ArrDouble, static_cast<uint32_t>(values.size()));
  std::memcpy(a.Data(), values.begin(), values.size() * sizeof(double));
  return a;
}

inline Arry DoubleMatrix(uint32_t rows, uint32_t cols, const std::vector<double> &values) {
  DimSpec spec;
  spec.Set2D(rows, cols);
  Arry a(ArrDouble, spec);
  std::memcpy(a.Data(), values.data(), values.size() * sizeof(double));
  return a;
}

inline std::vector<double> Doubles(const Arry &a) {
  std::vector<double> v(a.Count());
  std::memcpy(v.data(), a.Data(), v.size() * sizeof(double));
  return v;
}

} // namespace geomtest
