#pragma once
// Small helpers of the fit tests: double arrays from lists and functions.

#include "base/array/arry.h"
#include "base/text/any_error.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace fittest {

inline Arry Vec(const std::vector<double> &values) {
  Arry a(ArrDouble, static_cast<uint32_t>(values.size()));
  std::memcpy(a.Data(), values.data(), values.size() * sizeof(double));
  return a;
}

inline Arry Vec(std::initializer_list<double> values) { return Vec(std::vector<double>(values)); }

// A grid Z[i][j] = f(x[i], y[j]): the first dimension runs along X.
template <class F> Arry Grid(const std::vector<double> &x, const std::vector<double> &y, F f) {
  const uint32_t counts[] = {static_cast<uint32_t>(x.size()), static_cast<uint32_t>(y.size())};
  Arry z(ArrDouble, 2, counts);
  double *p = reinterpret_cast<double *>(z.Data());
  for (size_t i = 0; i < x.size(); ++i)
    for (size_t j = 0; j < y.size(); ++j)
      p[i * y.size() + j] = f(x[i], y[j]);
  return z;
}

inline std::vector<double> Linspace(double a, double b, int n) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] = n == 1 ? a : a + (b - a) * i / (n - 1);
  return v;
}

// The message of the MathError that f throws; empty when it throws none.
inline std::string MathText(const std::function<void()> &f) {
  try {
    f();
  } catch (const MathError &e) {
    return e.Message();
  }
  return "";
}

// Seeded noise in [-0.5, 0.5): the same sequence on every machine.
inline double SeededNoise(uint32_t &seed) {
  seed = seed * 1664525u + 1013904223u;
  return static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
}

inline const double *Values(const Arry &a) { return reinterpret_cast<const double *>(a.Data()); }

} // namespace fittest
