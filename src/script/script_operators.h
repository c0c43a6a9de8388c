#pragma once
// Handlers of the arithmetic, bit, logical, comparison and compound-assignment operators and
// of the internal negation. Numbers follow IEEE rules (no errors for division by zero); any
// array operand gives a new temporary double array.

#include "base/array/script_value.h"

#include <cstdint>

#define ORV_SCRIPT_OPERATOR(name)                                                                  \
  void name(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count)
ORV_SCRIPT_OPERATOR(OpPlus);
ORV_SCRIPT_OPERATOR(OpMinus);
ORV_SCRIPT_OPERATOR(OpTimes);
ORV_SCRIPT_OPERATOR(OpDivide);
ORV_SCRIPT_OPERATOR(OpRemainderOp);
ORV_SCRIPT_OPERATOR(OpPower);
ORV_SCRIPT_OPERATOR(OpComplement);
ORV_SCRIPT_OPERATOR(OpNot);
ORV_SCRIPT_OPERATOR(OpNegate);
ORV_SCRIPT_OPERATOR(OpBitAnd);
ORV_SCRIPT_OPERATOR(OpBitOr);
ORV_SCRIPT_OPERATOR(OpBitXor);
ORV_SCRIPT_OPERATOR(OpAnd);
ORV_SCRIPT_OPERATOR(OpOr);
ORV_SCRIPT_OPERATOR(OpEqual);
ORV_SCRIPT_OPERATOR(OpNotEqual);
ORV_SCRIPT_OPERATOR(OpLess);
ORV_SCRIPT_OPERATOR(OpGreater);
ORV_SCRIPT_OPERATOR(OpLessEqual);
ORV_SCRIPT_OPERATOR(OpGreaterEqual);
ORV_SCRIPT_OPERATOR(OpPlusAssign);
ORV_SCRIPT_OPERATOR(OpMinusAssign);
ORV_SCRIPT_OPERATOR(OpTimesAssign);
ORV_SCRIPT_OPERATOR(OpDivideAssign);
#undef ORV_SCRIPT_OPERATOR

// Text forms of + (0), += (1), / (2) and /= (3) for a text left operand; installed by the text
// functions.
using ScriptTextOperator = void (*)(ScriptValue &result, ScriptValue *args, int32_t op);
void SetScriptTextOperator(ScriptTextOperator fn);
