#pragma once
// Entry points of the interpreter: one statement line for the command window and EVAL, and
// expression texts for the rest of the program (edits, grids, labels, fit start values).

#include "script/script_context.h"

#include <cstdint>

// Result codes of RunScriptLine.
enum : int32_t {
  ScriptOk = 0,
  ScriptMathError = -1,
  ScriptArrayError = -2,
  ScriptOtherError = -3,
  ScriptSyntaxError = -4,
};

int32_t RunScriptLine(const char *text, ScriptEnv *env, ScriptCallback callback, void *userData,
                      bool reuse);
// Message of the last RunScriptLine (empty after success); valid until the next run.
const char *LastScriptMessage();

// Evaluates an expression text without side effects. mode > 0: target is an Arry; mode 0: a
// double; mode < 0: a double, only the first -mode characters are read and text literals are
// refused. Returns null on success, else the message (valid until the next call).
const char *EvalTextExpression(const char *text, ScriptEnv *env, void *target, int32_t mode);

// Number of statements parsed since start (parsed statements are reused from a cache while the
// symbol table keeps its names).
uint64_t ScriptParseCount();
void ClearScriptCache();
