#pragma once
// Codes of Arry::CreateUnary: reductions of every run along the last visible
// dimension, running values along it, and element-wise operations.

#include <cstdint>

enum ArryUnaryOp : int32_t {
  UnaryMin = 0,        // smallest element of each run; one dimension less
  UnaryMax = 1,        // largest element of each run; one dimension less
  UnaryCumSum = 2,     // running sum along the run
  UnaryCumProduct = 3, // running product
  UnaryCumMin = 4,     // running minimum
  UnaryCumMax = 5,     // running maximum
  UnarySquare = 6,     // x * x
  UnaryAbs = 7,        // absolute value
  UnaryNegate = 8,     // -x
  UnarySign = 9,       // sign (z / |z| for complex elements)
};

constexpr int ArryUnaryOpCount = 10;
