#include "script/script_run.h"

#include "base/array/arry.h"
#include "base/array/cost_budget.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "script/script_eval.h"
#include "script/script_lexer.h"
#include "script/script_parser.h"
#include "script/script_request.h"
#include "script/script_values.h"
#include "script/symbol_table.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

// A parsed statement: valid while the symbol table's generation and the cache's epoch are
// those it was parsed under.
struct ParsedStatementTree : ParsedTreeShares {
  uint64_t generation = 0;
  uint64_t epoch = 0;
  std::unique_ptr<ScriptContext> pool;
  ScriptNode *tree = nullptr;
};

void DestroyParsedTree(ParsedTreeShares *tree) { delete static_cast<ParsedStatementTree *>(tree); }

namespace {
ParsedStatementTree *Tree(const ParsedTreeRef &share) {
  return static_cast<ParsedStatementTree *>(share.get());
}
} // namespace

namespace {

ScriptLexer &Lexer() {
  static ScriptLexer lexer;
  return lexer;
}

// Inline: every statement run clears it.
[[gnu::always_inline]] inline NewStr &RunMessage() {
  static NewStr message;
  return message;
}

NewStr &ExpressionMessage() {
  static NewStr message;
  return message;
}

uint64_t gParseCount = 0;

// What one expression text may cost: array storage of 10^7 elements of 8 bytes (80 MB) and
// 10^6 evaluated nodes (or the built-ins' inner work of as many steps), far beyond any label,
// cell or edit, far below a stalled program.
constexpr uint64_t kExpressionElements = 10000000;
constexpr uint64_t kExpressionSteps = 1000000;

// Parsed statements by text. A tree stays valid while the symbol table's names are unchanged
// (declarations, removals and column bindings bump its generation); statements that declare
// or remove names are re-parsed every time, since parsing them is what takes effect.

// Looked up by the statement's text without copying it (hits are the common case in loops).
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TreeCache = std::unordered_map<std::string, ParsedTreeRef, TextHash, std::equal_to<>>;

TreeCache &Cache() {
  static TreeCache cache;
  return cache;
}

constexpr size_t kCacheLimit = 256;
// Counts clearings of the cache: a statement's own tree from before a clearing is not used.
uint64_t gCacheEpoch = 0;

// The result code of the exception being handled, its message into message.
int32_t FailureOf(NewStr &message) {
  try {
    throw;
  } catch (const MathError &e) {
    message.Assign(ScriptErrorText(e));
    return ScriptMathError;
  } catch (const ArryError &e) {
    message.Assign(ScriptErrorText(e));
    return ScriptArrayError;
  } catch (const AnyError &e) {
    message.Assign(ScriptErrorText(e));
    return ScriptOtherError;
  } catch (...) {
    message.Assign("Ausnahmefehler");
    return ScriptOtherError;
  }
}

// Runs the evaluation and maps exceptions to result codes and messages.
int32_t EvaluateTree(const ScriptNode *tree, NewStr &message) {
  ScriptValue value = SvMakeNumber(0);
  int32_t code = ScriptOk;
  try {
    Evaluate(value, tree);
  } catch (...) {
    code = FailureOf(message);
  }
  SvRelease(value);
  return code;
}

// Whether a statement's own tree may be used (the symbol table and the cache unchanged).
bool KeptTreeValid(const ParsedTreeRef &kept) {
  return kept && Tree(kept)->generation == SymbolTable::Generation() &&
         Tree(kept)->epoch == gCacheEpoch;
}

// The run's own message (local) becomes the shared one and goes to the callback. Nested runs
// inside the evaluation may have used the shared message: it is set last.
[[gnu::noinline]] void PassMessageOn(const NewStr &local, NewStr &message,
                                     ScriptCallback callback, void *userData) {
  if ((local.text && *local.text) || !message.text || *message.text)
    message.Assign(local.text ? local.text : "");
  if (callback && message.text && *message.text) {
    ScriptContext *before = CurrentScriptContext();
    ScriptRequest r;
    r.kind = ReqMessage;
    r.first = reinterpret_cast<int64_t>(message.text);
    callback(userData, r);
    SetCurrentScriptContext(before);
  }
}

// Inline: most runs leave no message and find the shared one empty.
inline void PassMessage(const NewStr &local, NewStr &message, ScriptCallback callback,
                        void *userData) {
  if ((local.text && *local.text) || !message.text || *message.text)
    PassMessageOn(local, message, callback, userData);
}

// Parses a statement or takes it from the cache; kept (when given) receives the cached tree,
// or is reset when the statement is not cacheable.
const ScriptNode *ParseLine(const char *text, bool useCache, NewStr &message, bool &syntax,
                            ParsedTreeRef *kept = nullptr) {
  syntax = false;
  if (kept)
    kept->reset();
  auto &cache = Cache();
  const uint64_t generation = SymbolTable::Generation();
  if (useCache) {
    auto it = cache.find(std::string_view(text));
    if (it != cache.end()) {
      if (Tree(it->second)->generation == generation) {
        if (kept)
          *kept = it->second;
        return Tree(it->second)->tree;
      }
      cache.erase(it);
    }
  }
  ScriptLexer &lx = Lexer();
  std::unique_ptr<ScriptContext> pool;
  if (useCache) {
    pool = std::make_unique<ScriptContext>(nullptr, nullptr, nullptr, nullptr);
    SetNodePool(pool.get());
  }
  ++gParseCount;
  lx.Start(text);
  ScriptNode *tree = ParseStatement(lx);
  if (!lx.error && !lx.AtEnd())
    lx.SetError(4);
  SetNodePool(nullptr);
  if (lx.error) {
    lx.FormatError(message, text);
    syntax = true;
    return nullptr;
  }
  if (useCache && !lx.uncacheable && SymbolTable::Generation() == generation) {
    if (cache.size() >= kCacheLimit)
      cache.clear();
    auto *fresh = new ParsedStatementTree;
    fresh->generation = generation;
    fresh->epoch = gCacheEpoch;
    fresh->pool = std::move(pool);
    fresh->tree = tree;
    ParsedTreeRef entry(fresh);
    cache[std::string(text)] = entry;
    if (kept)
      *kept = std::move(entry);
    return tree;
  }
  if (pool) {
    CurrentScriptContext()->AdoptNodes(*pool); // not cacheable: nodes live with the run
  }
  return tree;
}

// The statement's run inside its context: parse (or the kept tree), evaluation, message.
int32_t RunInContext(const char *text, ScriptCallback callback, void *userData, bool reuse,
                     ParsedTreeRef *kept, NewStr &message) {
  int32_t code;
  bool syntax = false;
  NewStr local;
  // The parse is held until the run ends: statements run inside this one (a command file or
  // text it runs) may clear the cache or free the statement that kept it.
  ParsedTreeRef hold;
  const ScriptNode *tree;
  if (kept && KeptTreeValid(*kept)) {
    hold = *kept;
    tree = Tree(hold)->tree;
  } else {
    tree = ParseLine(text, !reuse, local, syntax, &hold);
    if (kept)
      *kept = hold;
  }
  if (syntax)
    code = ScriptSyntaxError;
  else
    code = EvaluateTree(tree, local);
  PassMessage(local, message, callback, userData);
  return code;
}


// RunScriptLine; with kept, a statement's own tree is used while valid and renewed otherwise.
int32_t RunLine(const char *text, ScriptEnv *env, ScriptCallback callback, void *userData,
                bool reuse, ParsedTreeRef *kept) {
  if (!text)
    text = "";
  NewStr &message = RunMessage();
  // Most statements leave no message: an empty one stays as it is.
  if (!message.text || *message.text)
    message.Assign("");
  ScriptContext *current = CurrentScriptContext();
  if (reuse && current) {
    const char *savedSource = current->source;
    current->source = text;
    const int32_t code = RunInContext(text, callback, userData, true, kept, message);
    current->source = savedSource;
    return code;
  }
  // A plain local (an optional one was cleared whole, 184 bytes, on every statement).
  ScriptContext own(env, text, callback, userData);
  own.Enter();
  const int32_t code = RunInContext(text, callback, userData, false, kept, message);
  own.Leave();
  return code;
}

} // namespace

uint64_t ScriptParseCount() { return gParseCount; }
void ClearScriptCache() {
  Cache().clear();
  ++gCacheEpoch;
}

const char *LastScriptMessage() {
  const NewStr &m = RunMessage();
  return m.text ? m.text : "";
}

int32_t RunScriptLine(const char *text, ScriptEnv *env, ScriptCallback callback, void *userData,
                      bool reuse) {
  return RunLine(text, env, callback, userData, reuse, nullptr);
}

int32_t ScriptStatement::Run(ScriptEnv *env, ScriptCallback callback, void *userData) {
  return RunLine(text.c_str(), env, callback, userData, false, &parsed);
}

int32_t ScriptStatement::RunIn(ScriptContext &context) {
  NewStr &message = RunMessage();
  if (!message.text || *message.text)
    message.Assign("");
  context.source = text.c_str();
  context.Enter();
  int32_t code;
  if (KeptTreeValid(parsed)) {
    // RunInContext on the kept tree, its message steps taken only when there is a message.
    const ParsedTreeRef hold = parsed; // statements run inside this one may free it
    ScriptValue value = SvMakeNumber(0);
    try {
      Evaluate(value, Tree(hold)->tree);
      if (value.kind == SvTempText || value.kind == SvTempArray)
        SvRelease(value);
      if (!message.text || *message.text)
        message.Assign("");
      code = ScriptOk;
    } catch (...) {
      NewStr local;
      code = FailureOf(local);
      SvRelease(value);
      PassMessage(local, message, context.callback, context.userData);
    }
  } else {
    code = RunInContext(text.c_str(), context.callback, context.userData, false, &parsed, message);
  }
  context.Leave();
  context.EndReusedStatement();
  return code;
}

ExpressionBudget::ExpressionBudget() : CostBudget(kExpressionElements, kExpressionSteps) {}

const char *EvalTextExpression(const char *text, ScriptEnv *env, void *target, int32_t mode) {
  NewStr &message = ExpressionMessage();
  if (!text)
    text = "";
  const char *start = text;
  while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n')
    ++start;
  if (*start == '=')
    ++start;
  const int32_t skipped = static_cast<int32_t>(start - text);
  int32_t length = 0;
  if (mode < 0) {
    length = -mode - skipped;
    if (length <= 0) {
      // Nothing of the text is left to read: parse an empty expression.
      start = "";
      length = 0;
    }
  }
  ScriptContext context(env, mode < 0 ? nullptr : start, nullptr, nullptr);
  context.safety = ScriptSafety::Pure;
  context.Enter();
  ScriptLexer lx; // its own lexer: expression texts may be evaluated inside a statement's run
  lx.Start(start, length);
  ScriptNode *tree = ParseExpression(lx);
  if (!lx.error && !lx.AtEnd())
    lx.SetError(4);
  if (lx.error) {
    std::string line(start, lx.length);
    lx.FormatError(message, line.c_str());
    return message.text;
  }
  ScriptValue value = SvMakeNumber(0);
  const char *answer = nullptr;
  try {
    {
      // The text comes from a file or a paste: it may cost no more than an expression needs.
      ExpressionBudget budget;
      Evaluate(value, tree);
    }
    if (mode > 0) {
      Arry &out = *static_cast<Arry *>(target);
      if (SvIsScalarKind(value.kind)) {
        const double d = SvNumberOf(value);
        if (!out.Data() || out.Rank() == 0) {
          Arry one(ArrDouble, 1u);
          out.Swap(one);
        }
        FillArray(out, d);
      } else if (SvIsArrayKind(value.kind) && SvArrayPtr(value) && SvArrayPtr(value)->Data()) {
        const Arry &r = *SvArrayPtr(value);
        if (out.Data() && out.Rank() > 0) {
          try {
            out.SetValues(r);
          } catch (const AnyError &) {
            answer = "Hier wird ein Feld geeigneter Größe oder ein Zahlenwert erwartet!";
          }
        } else {
          Arry copy(r, r.Type(), 0);
          out.Swap(copy);
        }
      } else {
        answer = "Hier wird ein Feld geeigneter Größe oder ein Zahlenwert erwartet!";
      }
    } else {
      bool scalar = SvIsScalarKind(value.kind);
      if (SvIsArrayKind(value.kind)) {
        const Arry *a = SvArrayPtr(value);
        scalar = a && a->Data() && a->Rank() > 0 && a->Count() == 1;
      }
      if (!scalar)
        answer = "Das Ergebnis ist kein skalarer Zahlenwert!";
      else
        *static_cast<double *>(target) = SvNumberOf(value);
    }
  } catch (const AnyError &e) {
    message.Assign(ScriptErrorText(e));
    answer = message.text;
  } catch (...) {
    answer = "Ausnahmefehler";
  }
  SvRelease(value);
  if (answer && answer != message.text) {
    message.Assign(answer);
    answer = message.text;
  }
  return answer;
}
