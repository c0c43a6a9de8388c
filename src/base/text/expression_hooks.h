#pragma once
// The folders below the command language (number fields, label formats, rich-text codes, the
// columns of a painted curve) evaluate expression texts through these hooks. The language sets
// them with RegisterScriptExpressions (script/script_run.h) where the program, a command-file
// run or a test program starts.

#include <cassert>
#include <cstdint>
#include <memory>

class ScriptEnv;
class d2DSet;

struct ExpressionHooks {
  // EvalTextExpression: null on success, else the message.
  const char *(*evaluate)(const char *text, ScriptEnv *env, void *target, int32_t mode) = nullptr;
  // A fresh environment offering the columns of set as the variables names[0..columns-1]; the
  // set and the names must outlive it.
  std::shared_ptr<ScriptEnv> (*bindColumns)(d2DSet &set, int32_t columns,
                                            const char *const *names) = nullptr;
};

inline ExpressionHooks &TheExpressionHooks() {
  static ExpressionHooks hooks;
  return hooks;
}

// EvalTextExpression through the hook. Without one the text cannot be evaluated and gets the
// parser's answer to an expression it does not know.
inline const char *EvaluateExpressionText(const char *text, ScriptEnv *env, void *target,
                                           int32_t mode) {
  const ExpressionHooks &hooks = TheExpressionHooks();
  assert(hooks.evaluate && "RegisterScriptExpressions was not called");
  return hooks.evaluate ? hooks.evaluate(text, env, target, mode) : "Unbekannter Ausdruck";
}
