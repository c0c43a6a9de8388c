#pragma once
// Codes of the element operations that build a new array from a scalar and an
// array (Arry::CreateScalarOp) or from two arrays (Arry::CreateBinaryOp).
// "Rev" codes exchange the operands: a first, b second.

#include <cstdint>

enum ArryBinOp : int32_t {
  BinAdd = 0,           // a + b
  BinSubtract = 1,      // a - b
  BinSubtractRev = 2,   // b - a
  BinMultiply = 3,      // a * b
  BinDivide = 4,        // a / b
  BinDivideRev = 5,     // b / a
  BinRemainder = 6,     // a rem b
  BinRemainderRev = 7,  // b rem a
  BinPower = 8,         // a to the power b
  BinPowerRev = 9,      // b to the power a
  BinMax = 10,          // the larger of a and b
  BinMin = 11,          // the smaller of a and b
  BinEqual = 12,        // 1 if a = b, else 0
  BinNotEqual = 13,     // 1 if a != b, else 0
  BinGreater = 14,      // 1 if a > b, else 0
  BinLess = 15,         // 1 if a < b, else 0
  BinGreaterEqual = 16, // 1 if a >= b, else 0
  BinLessEqual = 17,    // 1 if a <= b, else 0
  BinClampIndex = 18,   // element clamped to the index range 0..s (scalar form only)
  BinRotate = 19,       // every run rotated by s places (scalar form only)
  BinAtan2 = 20,        // atan2(a, b)
  BinAtan2Rev = 21,     // atan2(b, a)
};

constexpr int ArryBinOpCount = 22;
