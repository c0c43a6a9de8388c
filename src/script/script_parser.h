#pragma once
// Recursive-descent parser of the command language: one statement into a tree of nodes taken
// from the running context's node pool. Folds literals, rewrites declarations with initialisers
// into SET and ASSIGN calls and simplifies signs; the first error is kept in the lexer.

#include "base/array/script_value.h"

#include <cstdint>

class ScriptLexer;

enum ScriptNodeKind : int32_t {
  NodeComma = 3,
  NodeQuery = 5,
  NodeUnary = 17,
  NodeIndex = 18,
  NodeConstant = 19,
  NodeVariable = 21,
  NodeUserCall = 22,
  NodeCall = 23,
  NodeText = 24,
  NodeLiteral = 25,
  NodeColumn = 26,
  NodeParameter = 28,
};

struct ScriptNode {
  int32_t kind;
  int32_t symbol;
  ScriptValue value;
  ScriptNode *left;
  ScriptNode *right;
  int32_t depth; // height of the subtree, bounds the evaluator's recursion
};

// A comma list of assignment expressions (statements and user functions).
ScriptNode *ParseStatement(ScriptLexer &lexer);
// One expression at the level of `||` (expression texts).
ScriptNode *ParseExpression(ScriptLexer &lexer);

// Deepest tree the parser builds; deeper text is refused as "Unbekannter Ausdruck".
constexpr int32_t kMaxScriptDepth = 400;
