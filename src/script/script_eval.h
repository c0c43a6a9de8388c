#pragma once
// The evaluator: walks a parse tree and calls the handlers of the symbol table. Also the
// handlers that give variables their dynamic typing: assignment, comma, the readers of
// constants and variables, SET and ASSIGN, and the index operator.

#include "base/array/script_value.h"

#include <cstdint>

struct ScriptNode;

// Computes node's value into result (which must hold a valid value; it is overwritten).
void Evaluate(ScriptValue &result, const ScriptNode *node);

void VariableReader(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count);
void ColumnReader(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count);
void CommaHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count);
void AssignHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count);
void AssignFunction(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count);
void SetFunction(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count);
void IndexHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count);

using ScriptHandler = void (*)(ScriptValue &result, int32_t symbol, ScriptValue *args,
                               int32_t count);
// Operators on two numbers (operands of any scalar kind) computed in place of their handlers
// (with the operators, script_operators.cpp), answering as the handlers' general paths do:
// loops evaluate these on every pass. False (nothing done) for any other handler or operand.
bool ScalarOperation(ScriptValue &result, ScriptHandler handler, ScriptValue &left,
                     const ScriptValue &right);

class Arry;
// Writes a number into every element (converted to the element type).
void FillArray(Arry &array, double value);

// Assignment of R to L as `=` does it (L is left holding the assigned value).
void AssignValue(ScriptValue &left, ScriptValue &right);

// When v was read from a handle variable (a user variable or THIS), that variable takes the
// handle h (keeping its own slot field).
void StoreHandleVariable(const ScriptValue &v, const ScriptValue &h);
