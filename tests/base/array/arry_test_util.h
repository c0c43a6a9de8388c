/*
 * Moves array elements in and out of test code as doubles, whatever type the array stores. Make
 * builds an array and hands it to Fill, and Values reads one back; both step one index per
 * dimension and take each address from ElementPtr, so strides and sub-ranges are honoured without
 * being computed here. ExpectArryError checks the code and value of a thrown ArryError.
 */
#pragma once
// Small helpers of the array tests: filling compact arrays and reading any
// view back as doubles by element addresses.

#include "base/array/arry.h"
#include "base/text/any_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace arrytest {

inline double ReadAs(const char *p, ArryType t) {
  switch (t) {
  case ArrChar:
    return static_cast<int8_t>(*p);
  case ArrInt:
  case ArrLong: {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  case ArrFloat: {
    float v;
    std::memcpy(&v, p, 4);
    return v;
  }
  default: {
    double v;
    std::memcpy(&v, p, 8);
    return v;
  }
  }
}

// The integer cases need x to be in the type's range and not NaN, since such a conversion from
// double is undefined.
inline void WriteAs(char *p, ArryType t, double x) {
  switch (t) {
  case ArrChar:
    *p = static_cast<char>(static_cast<int8_t>(x));
    break;
  case ArrInt:
  case ArrLong: {
    int32_t v = static_cast<int32_t>(x);
    std::memcpy(p, &v, 4);
    break;
  }
  case ArrFloat: {
    float v = static_cast<float>(x);
    std::memcpy(p, &v, 4);
    break;
  }
  case ArrComplex: {
    double v[2] = {x, 0};
    std::memcpy(p, v, 16);
    break;
  }
  default:
    std::memcpy(p, &x, 8);
  }
}

// The view's elements in row-major order (complex: real parts).
inline std::vector<double> Values(const Arry &a) {
  std::vector<double> out;
  if (a.Rank() == 0)
    return out;
  int32_t idx[Arry::MaxRank] = {};
  uint32_t counts[Arry::MaxRank];
  const int r = a.GetCounts(counts);
  for (;;) {
    out.push_back(ReadAs(a.ElementPtr(idx, r - 1), a.Type()));
    int k = r - 1;
    // Counts up like an odometer: in a 2 x 3 view, index (0, 2) wraps in the last dimension and
    // carries to (1, 0). When the first dimension wraps too, k ends at -1 and the walk is
    // complete.
    for (; k >= 0; --k) {
      if (static_cast<uint32_t>(++idx[k]) < counts[k])
        break;
      idx[k] = 0;
    }
    if (k < 0)
      return out;
  }
}

// Fills the view in row-major order.
inline void Fill(Arry &a, const std::vector<double> &v) {
  int32_t idx[Arry::MaxRank] = {};
  uint32_t counts[Arry::MaxRank];
  const int r = a.GetCounts(counts);
  // The length of v sets the number of writes: a shorter list leaves the remaining elements
  // untouched, and a longer one wraps round and overwrites from the first element.
  for (double x : v) {
    WriteAs(a.ElementPtr(idx, r - 1), a.Type(), x);
    for (int k = r - 1; k >= 0; --k) {
      if (static_cast<uint32_t>(++idx[k]) < counts[k])
        break;
      idx[k] = 0;
    }
  }
}

inline Arry Make(ArryType t, std::vector<uint32_t> counts, const std::vector<double> &v) {
  Arry a(t, static_cast<int>(counts.size()), counts.data());
  Fill(a, v);
  return a;
}

inline std::vector<double> Ramp(int n, double from = 0) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i)
    v.push_back(from + i);
  return v;
}

inline void ExpectArryError(const std::function<void()> &f, int code, int value) {
  try {
    f();
    ADD_FAILURE() << "no ArryError, expected code " << code;
  } catch (const ArryError &e) {
    EXPECT_EQ(e.Code(), code);
    EXPECT_EQ(e.Value(), value);
  }
}

} // namespace arrytest
