#pragma once
// Entry points of the interpreter: one statement line for the command window and EVAL, and
// expression texts for the rest of the program (edits, grids, labels, fit start values).

#include "base/array/cost_budget.h"
#include "script/script_context.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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

// The count of shares of a parsed statement (the tree itself is the interpreter's).
struct ParsedTreeShares {
  uint32_t shares = 1;
};
// Frees a parsed statement whose last share went.
void DestroyParsedTree(ParsedTreeShares *tree);

// A share of a parsed statement, counted inline and without atomic operations: the interpreter
// runs on one thread, and loops take a share for every statement they run.
class ParsedTreeRef {
public:
  ParsedTreeRef() = default;
  explicit ParsedTreeRef(ParsedTreeShares *adopted) : tree(adopted) {}
  ParsedTreeRef(const ParsedTreeRef &other) : tree(other.tree) {
    if (tree)
      ++tree->shares;
  }
  ParsedTreeRef &operator=(const ParsedTreeRef &other) {
    if (other.tree)
      ++other.tree->shares;
    reset();
    tree = other.tree;
    return *this;
  }
  ~ParsedTreeRef() { reset(); }
  ParsedTreeShares *get() const { return tree; }
  explicit operator bool() const { return tree != nullptr; }
  void reset() {
    if (tree && --tree->shares == 0)
      DestroyParsedTree(tree);
    tree = nullptr;
  }

private:
  ParsedTreeShares *tree = nullptr;
};

// A statement run many times from one text (a statement of a loop's line): it keeps its parsed
// tree between runs while the tree stays valid, so a repeated run skips the cache lookup. A run
// is the same as RunScriptLine(text, env, callback, userData, false).
class ScriptStatement {
public:
  explicit ScriptStatement(std::string_view statement) : text(statement) {}
  int32_t Run(ScriptEnv *env, ScriptCallback callback, void *userData);
  // The same run in a context the caller keeps for several statements (its environment,
  // callback and rights are the run's): the context is current during the run, and what the
  // statement leaves (temporaries, nodes parsed for this run) goes when it ends.
  int32_t RunIn(ScriptContext &context);
  const std::string &Text() const { return text; }

private:
  std::string text;
  ParsedTreeRef parsed;
};

// Message of the last RunScriptLine (empty after success); valid until the next run.
const char *LastScriptMessage();

// The cost limit of a text from a file or a paste (expressions, formulas of fit models): the
// storage and the steps it may take before it ends with a German message.
class ExpressionBudget : public CostBudget {
public:
  ExpressionBudget();
};

// Evaluates an expression text without side effects. mode > 0: target is an Arry; mode 0: a
// double; mode < 0: a double, only the first -mode characters are read and text literals are
// refused. Returns null on success, else the message (valid until the next call).
const char *EvalTextExpression(const char *text, ScriptEnv *env, void *target, int32_t mode);

// Sets the hooks through which the folders below evaluate expression texts
// (base/text/expression_hooks.h): where the program, a command-file run or a test program starts.
void RegisterScriptExpressions();

// Number of statements parsed since start (parsed statements are reused from a cache while the
// symbol table keeps its names).
uint64_t ScriptParseCount();
void ClearScriptCache();
