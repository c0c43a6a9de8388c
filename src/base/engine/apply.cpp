/*
 * Routes an operation code to the engine function for its family, passing on s and d, whose
 * meaning depends on the code. The raw transfer returns a result of its own; the other branches
 * return 0. The setters below are thin uses of the assign and ramp codes.
 */
#include "base/engine/arry_op.h"
#include "base/engine/engine_internal.h"
#include "base/text/any_error.h"

#include <cstdint>
#include <cstring>

int Arry::Apply(int32_t op, void *s, void *d) const {
  switch (op) {
  case OpPrint:
    EnginePrint(*this, static_cast<const char *>(s));
    return 0;
  case OpRamp:
  case OpRampFromDouble:
  case OpAssign:
  case OpAdd:
  case OpSubtract:
  case OpMultiply:
  case OpDivide:
  case OpForEach:
  case OpForEachWith:
  case OpDivideInto:
  case OpAtLeast:
  case OpAtMost:
  case OpLog10Or:
  case OpLnOr:
  case OpReciprocalOr:
  case OpRemainder:
  case OpSubtractFrom:
  case OpTimesI:
  case OpMagnitudeAtLeast:
  case OpMagnitudeAtMost:
    EngineArithmetic(*this, op, s, d);
    return 0;
  case OpSum:
  case OpProduct:
  case OpMin:
  case OpMax:
  case OpMinAbove:
  case OpMaxBelow:
  case OpArgMin:
  case OpArgMax:
  case OpMinAbs:
  case OpMaxAbs:
    EngineReduction(*this, op, s, d);
    return 0;
  case OpReadRaw:
  case OpWriteRaw:
    return EngineRawTransfer(*this, op, s, d);
  case OpReverse:
    // The dimension number travels as a plain integer in place of the address.
    EngineReverse(*this, static_cast<int>(reinterpret_cast<intptr_t>(s)));
    return 0;
  default:
    // The code is a base plus the predicate's number, so each family covers the range from its
    // base up to and including PredNotMax.
    if ((op >= OpReplaceWhere && op <= OpReplaceWhere + int32_t{PredNotMax}) ||
        (op >= OpFindFirstWhere && op <= OpFindFirstWhere + int32_t{PredNotMax}) ||
        (op >= OpFillGapsWhere && op <= OpFillGapsWhere + int32_t{PredNotMax}))
      EnginePredicate(*this, op, s);
    return 0; // codes without an operation
  }
}

Arry &Arry::SetValues(const Arry &other) {
  ApplyArray(*this, OpAssign, other);
  return *this;
}

void Arry::SetZero() {
  unsigned char zero[16];
  std::memset(zero, 0, sizeof zero); // all-zero bytes are 0 of every element type
  Apply(OpAssign, zero);
}

void Arry::FillLinear(double start, double end) {
  const uint32_t c = Count();
  // Five elements from 0 to 1 get a step of 0.25. Below two elements c - 1 would be 0 or wrap
  // around, so the step is 0.
  double step = c < 2 ? 0.0 : (end - start) / (c - 1);
  Apply(OpRampFromDouble, &start, &step);
}
