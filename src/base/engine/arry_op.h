#pragma once
// Operation codes of the in-place element engine: one numbering for Arry::Apply
// (scalar operand) and Arry::ApplyArray (array operand), and the element predicates
// used by the predicate codes and by Arry::CreateMask.

#include <cstdint>

enum ArryOp : int32_t {
  OpRamp = 0,
  OpPrint = 1,
  OpRampFromDouble = 2,
  OpAssign = 3,
  OpAdd = 4,
  OpSubtract = 5,
  OpMultiply = 6,
  OpDivide = 7,
  OpSum = 8,
  OpProduct = 9,
  OpMin = 10,
  OpMax = 11,
  OpMinAbove = 12,
  OpMaxBelow = 13,
  OpArgMin = 14,
  OpArgMax = 15,
  OpReadRaw = 16,
  OpWriteRaw = 17,
  OpForEach = 18,
  OpForEachWith = 19,
  OpDivideInto = 20,
  OpAtLeast = 21,
  OpAtMost = 22,
  OpReverse = 23,
  OpRealPart = 24, // ApplyArray only
  OpImagPart = 25, // ApplyArray only
  OpLog10Or = 26,
  OpLnOr = 27,
  OpReciprocalOr = 28,
  OpRoundToInt = 29, // ApplyArray only: int target = floor(s + 0.5)
  OpRemainder = 30,
  OpSubtractFrom = 31,
  OpTimesI = 32,
  OpMagnitudeAtLeast = 33,
  OpMagnitudeAtMost = 34,
  OpMinAbs = 35,
  OpMaxAbs = 36,
  OpReplaceWhere = 1000,   // + ArryPredicate
  OpFindFirstWhere = 1020, // + ArryPredicate
  OpFillGapsWhere = 1040,  // + ArryPredicate
};

enum ArryPredicate : int32_t {
  PredNan = 0,
  PredNotNan = 1,
  PredInf = 2,
  PredNotInf = 3,
  PredNotFinite = 4,
  PredFinite = 5,
  PredZero = 6,
  PredNonZero = 7,
  PredNonNegative = 8,
  PredNegative = 9,
  PredMin = 10,
  PredNotMin = 11,
  PredMax = 12,
  PredNotMax = 13,
};
