/*
 * Turns formula text into a tree and runs it for single numbers or whole arrays. Compile parses
 * the text in an emptied variable section of the symbol table, can compare scalar with array
 * results, and then binds the tree: argument nodes are listed in bindings, declared parameters
 * point into values, and the remaining variables become literals. EvalScalar and EvalArray point
 * the argument nodes at the caller's storage before a run, and RunTree evaluates under the context
 * kept with the tree. ApplyFormula tries a new text before SetFormula stores it. When no tree can
 * be run, both evaluators hand back the input as output.
 */
#include "script/user_function.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/text/any_error.h"
#include "script/script_eval.h"
#include "script/script_lexer.h"
#include "script/script_parser.h"
#include "script/script_values.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>

using namespace symtab;

namespace {

const char kDifferent[] =
    "Unterschiedliches Ergebnis für Skalare und Felder!\n\n(Mögliche Ursachen sind fehlende "
    "Zuweisung an die Ergebnisvariable, Rundungsfehler bzw. fehlende\n Signifikanz, nicht korrekt "
    "initialisierte Variable oder unerlaubte Zugriffe auf Feld-Elemente.)";

// The lexer's error "Der Bezeichner wird schon verwendet".
constexpr int32_t kNameInUse = 12;

// The name that starts at from, as written.
std::string NameAt(const std::string &text, int32_t from) {
  size_t end = static_cast<size_t>(std::max(from, 0));
  // A start beyond the text gives an empty name, which the caller takes as having no name to
  // report.
  const size_t start = std::min(end, text.size());
  end = start;
  while (end < text.size() &&
         (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
    ++end;
  return text.substr(start, end - start);
}

bool IsBlank(const char *text) {
  if (!text)
    return true;
  for (const char *p = text; *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p)))
      return false;
  return true;
}

// The node is visited before its children, so fn may change its kind and value on the spot.
void Walk(ScriptNode *n, const std::function<void(ScriptNode *)> &fn) {
  if (!n)
    return;
  fn(n);
  Walk(n->left, fn);
  Walk(n->right, fn);
}

// There is no tolerance: a difference in the last bit already counts as a different result.
bool Same(double a, double b) { return a == b; } // NaN counts as different

std::string Upper(const std::string &s) {
  std::string u(s);
  for (char &c : u)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Spelling of an upper-cased name as written: its first whole-word occurrence in the formula.
void SpellingIn(const char *formula, const char *upperName, char out[16]) {
  // Zero-filling and copying at most 15 characters keep the name terminated. The upper-case form
  // stays as the fallback when the formula has no whole-word match.
  std::memset(out, 0, 16);
  std::memcpy(out, upperName, strnlen(upperName, 15));
  if (!formula)
    return;
  const std::string f(formula), u = Upper(f);
  const size_t n = std::strlen(upperName);
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // For A in "max(a,1)" the hit at 1 is skipped because a letter precedes it, and the hit at 4
  // supplies "a".
  for (size_t at = u.find(upperName); at != std::string::npos; at = u.find(upperName, at + 1)) {
    if ((at > 0 && word(u[at - 1])) || (at + n < u.size() && word(u[at + n])))
      continue;
    // Upper works byte by byte, so an offset found in u is valid in f as well.
    std::memcpy(out, f.data() + at, std::min<size_t>(n, 15));
    return;
  }
}

} // namespace

UserFunction::UserFunction(std::vector<std::string> args, int32_t n)
    : argumentNames(std::move(args)) {
  values.reserve(static_cast<size_t>(std::max(n, 0)));
}

UserFunction::~UserFunction() = default;

// The kind of reference sits in the node's value, so one tree can be run with numbers and then
// with arrays just by rebinding. Only the address is stored: the target must outlive the run.
void UserFunction::BindScalar(std::vector<Binding> &list, int32_t argument, double *target) {
  for (Binding &b : list)
    if (b.argument == argument) {
      b.node->value = ScriptValue{};
      b.node->value.kind = SvNumberRef;
      SvPut<double *>(b.node->value, target);
    }
}

void UserFunction::BindArray(std::vector<Binding> &list, int32_t argument, Arry *target) {
  for (Binding &b : list)
    if (b.argument == argument) {
      b.node->value = ScriptValue{};
      b.node->value.kind = SvArrayVar;
      SvPut<Arry *>(b.node->value, target);
    }
}

// The value of the statement itself is dropped; the result reaches the caller through the storage
// bound to the output argument.
bool UserFunction::RunTree(ScriptNode *root, std::vector<Binding> &, ScriptContext &ctx) {
  if (!root) {
    error.Assign("Die Funktion konnte nicht ausgeführt werden!");
    return false;
  }
  // Compile runs its tests with the context already entered, while later evaluations arrive from
  // outside and must enter and leave it here.
  const bool enter = CurrentScriptContext() != &ctx;
  if (enter)
    ctx.Enter();
  ScriptValue value = SvMakeNumber(0);
  bool ok = true;
  try {
    Evaluate(value, root);
  } catch (const AnyError &e) {
    error.Assign(ScriptErrorText(e));
    ok = false;
  } catch (...) {
    error.Assign("Ausnahmefehler");
    ok = false;
  }
  // Reached after a failure too, since the handlers above swallow the exception; the statement is
  // thus ended in either case.
  SvRelease(value);
  ctx.EndStatement();
  if (enter)
    ctx.Leave();
  return ok;
}

int32_t UserFunction::DefineParameters(const int32_t *symbols, int32_t n, bool queryOnly) {
  for (int32_t i = 0; i < n; ++i)
    if (SymbolTable::At(symbols[i]).value.kind > SvNumber) {
      error.Assign("Ungültiger Parametertyp!");
      return -1;
    }
  // A query returns before any member is touched, so checking a text leaves the parameters in use
  // alone.
  if (queryOnly)
    return n;
  std::vector<int32_t> order;
  // Names without a trailing underscore come first, each group in order of declaration: A_, B, C_,
  // D becomes B, D, A_, C_ with leading = 2.
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t i = 0; i < n; ++i) {
      const char *name = SymbolTable::At(symbols[i]).name;
      const size_t len = std::strlen(name);
      const bool underscore = len > 0 && name[len - 1] == '_';
      if (underscore == (pass == 1))
        order.push_back(symbols[i]);
    }
  count = n;
  values.assign(static_cast<size_t>(n), 0);
  flags.assign(static_cast<size_t>(n), 1);
  names.assign(static_cast<size_t>(n), {});
  leading = 0;
  for (int32_t k = 0; k < n; ++k) {
    const SymbolEntry &e = SymbolTable::At(order[static_cast<size_t>(k)]);
    // The VAR statement has already been evaluated, so the cell holds the declared start value.
    values[static_cast<size_t>(k)] = SvGet<double>(e.value);
    SpellingIn(formula.text, e.name, names[static_cast<size_t>(k)].data());
    const size_t len = std::strlen(e.name);
    if (!(len > 0 && e.name[len - 1] == '_'))
      ++leading;
  }
  return n;
}

// Returns the number of parameters, or -1 with the reason in error. scalarTest[0] is the input and
// scalarTest[1] both the output's initial value and its result; setTest supplies X and receives Y.
int32_t UserFunction::Compile(const char *text, ScriptEnv *env, bool checkOnly, double *scalarTest,
                              d2DSet *setTest) {
  error.Assign("");
  auto fresh = std::make_unique<ScriptContext>(env, nullptr, nullptr, nullptr);
  fresh->safety = ScriptSafety::Local;
  fresh->Enter();
  // The formula must see none of the user's variables, and the user's must survive it, so the
  // section is set aside here and put back at the end.
  SymbolTable::Slice *slice = SymbolTable::SaveSlice(kUis, kUie);
  SymbolTable::ClearSection(kUis, kUie);
  std::vector<int32_t> formal;
  for (const std::string &a : argumentNames)
    formal.push_back(SymbolTable::FindOrAddVariable(Upper(a).c_str(), SvNumberRef));
  // The formal arguments take the first slots, so later ones belong to declarations: with two
  // arguments in 85 and 86, the declared variables start at 84 + 1 + 2 = 87.
  const int32_t firstDeclared = SymbolTable::UsedSlots();
  ScriptNode *newTree = nullptr;
  int32_t parameters = -1;
  std::vector<int32_t> declared;
  const int32_t varIndex = SymbolTable::Find("VAR", kSfs, kSfe);
  const std::string all = text ? text : "";
  size_t start = 0;
  ScriptLexer lx;
  while (error.Length() == 0 && start <= all.size()) {
    size_t end = all.find(';', start);
    if (end == std::string::npos)
      end = all.size();
    const std::string statement = all.substr(start, end - start);
    start = end + 1;
    lx.Start(statement.c_str());
    const int32_t first = lx.Next();
    // Empty pieces are skipped, so a trailing semicolon after the function is allowed.
    if (first == TokEnd)
      continue;
    if (newTree) {
      error.Assign(
          "Nach der Funktion darf keine weitere Anweisung (nach einem Strichpunkt) folgen!");
      break;
    }
    // The first token is read only to recognise VAR; the rewind lets the parser see the statement
    // from its beginning.
    const bool isVar = first == TokFunction && lx.symbol == varIndex;
    lx.Rewind();
    ScriptNode *node = ParseStatement(lx);
    if (!lx.error && !lx.AtEnd())
      lx.SetError(4);
    if (lx.error) {
      lx.FormatError(error, statement.c_str());
      // A parameter named like a constant of the language (c, h, k, ...): say which name.
      if (lx.error == kNameInUse)
        if (const std::string name = NameAt(statement, lx.tokenStart); !name.empty())
          error.Assign((std::string(error.text) + ": \"" + name + "\"").c_str());
      break;
    }
    // Declarations are evaluated at once, because the statements after them are parsed against the
    // variables they create.
    if (isVar) {
      ScriptValue v = SvMakeNumber(0);
      try {
        Evaluate(v, node);
      } catch (const AnyError &e) {
        error.Assign(ScriptErrorText(e));
      } catch (...) {
        error.Assign("Ausnahmefehler");
      }
      SvRelease(v);
      continue;
    }
    newTree = node;
    for (int32_t i = kUis + 1 + firstDeclared; i <= kUis + SymbolTable::UsedSlots(); ++i)
      if (SymbolTable::At(i).name[0])
        declared.push_back(i);
    parameters =
        DefineParameters(declared.data(), static_cast<int32_t>(declared.size()), checkOnly);
  }
  if (error.Length() == 0 && !newTree)
    error.Assign("Funktionsdefinition fehlt!");

  // Variable nodes: formal arguments become parameter nodes bound per run.
  std::vector<Binding> newBindings;
  bool allScalar = true;
  if (newTree)
    Walk(newTree, [&](ScriptNode *n) {
      if (n->kind != NodeVariable)
        return;
      // formal was filled in the order of argumentNames, so the position found is the argument
      // number: 0 for the input, 1 for the output.
      const auto it = std::find(formal.begin(), formal.end(), n->symbol);
      if (it != formal.end()) {
        n->kind = NodeParameter;
        newBindings.push_back({n, static_cast<int32_t>(it - formal.begin())});
      } else if (SymbolTable::At(n->symbol).value.kind != SvNumberRef) {
        allScalar = false;
      }
    });

  if (error.Length() == 0 && newTree && scalarTest) {
    double in = scalarTest[0], out = scalarTest[1];
    BindScalar(newBindings, 0, &in);
    BindScalar(newBindings, 1, &out);
    if (!RunTree(newTree, newBindings, *fresh)) {
      scalarTest[1] = scalarTest[0];
    } else {
      // The array output starts from the scalar result, which exposes a formula that reads its
      // output before assigning it. With y=y+x and a test of {2, 5}, the scalar run gives 7 and
      // the array run 9.
      Arry x(ArrDouble, 1u), y(ArrDouble, 1u);
      *reinterpret_cast<double *>(x.FirstElementPtr()) = scalarTest[0];
      *reinterpret_cast<double *>(y.FirstElementPtr()) = out;
      BindArray(newBindings, 0, &x);
      BindArray(newBindings, 1, &y);
      if (RunTree(newTree, newBindings, *fresh) &&
          !Same(out, *reinterpret_cast<double *>(y.FirstElementPtr())))
        error.Assign(kDifferent);
      scalarTest[1] = out;
    }
  }
  if (error.Length() == 0 && newTree && setTest) {
    Arry &x = setTest->X;
    Arry y(x, ArrDouble, 0);
    Arry xs(x, ArrDouble, 0);
    BindArray(newBindings, 0, &xs);
    BindArray(newBindings, 1, &y);
    // One run over the whole array is compared with a run for each element; the first deviation or
    // failure ends the loop.
    if (RunTree(newTree, newBindings, *fresh)) {
      const double *px = reinterpret_cast<const double *>(xs.FirstElementPtr());
      const double *py = reinterpret_cast<const double *>(y.FirstElementPtr());
      for (uint32_t i = 0, n = xs.Count(); i < n && error.Length() == 0; ++i) {
        double in = px[i], out = px[i];
        BindScalar(newBindings, 0, &in);
        BindScalar(newBindings, 1, &out);
        if (RunTree(newTree, newBindings, *fresh) && !Same(out, py[i]))
          error.Assign(kDifferent);
      }
    }
    error.Assign(error.Length() ? error.text : "");
    if (error.Length() == 0) {
      // The argument nodes still point at the loop's local numbers, which no longer exist, so
      // fresh arrays are bound before the run that fills Y.
      Arry out(x, ArrDouble, 0);
      Arry in(x, ArrDouble, 0);
      BindArray(newBindings, 0, &in);
      BindArray(newBindings, 1, &out);
      if (!RunTree(newTree, newBindings, *fresh)) {
        Arry copy(x, ArrDouble, 0);
        setTest->Y.Swap(copy);
        if (strcasecmp(Error(), "Variable nicht gefunden!") == 0)
          error.Assign("Lokale Variable können keine Felder aufnehmen!");
      } else {
        setTest->Y.Swap(out);
      }
    }
  }
  // A check leaves tree, bindings and context as they were, so the function in use can still be
  // evaluated afterwards.
  if (checkOnly) {
    if (error.Length() == 0 && !scalarTest && !setTest && !allScalar)
      error.Assign("Variable dürfen nur als Skalare deklariert werden!");
    fresh->Leave();
  } else if (error.Length() != 0) {
    fresh->Leave();
    // The old tree goes as well: DefineParameters may already have refilled values, to which its
    // parameter nodes point.
    tree = nullptr;
    bindings.clear();
    context.reset();
  } else {
    // Bind for use: declared parameters read the function's values, other variables are
    // frozen into their current numbers.
    Walk(newTree, [&](ScriptNode *n) {
      // Argument nodes became NodeParameter earlier and are passed over here; they stay in
      // bindings to be set for each run.
      if (n->kind != NodeVariable)
        return;
      const auto it = std::find(declared.begin(), declared.end(), n->symbol);
      const char *name = SymbolTable::At(n->symbol).name;
      int32_t k = -1;
      if (it != declared.end())
        for (int32_t i = 0; i < count; ++i)
          if (strcasecmp(names[static_cast<size_t>(i)].data(), name) == 0)
            k = i;
      if (k >= 0) {
        n->kind = NodeParameter;
        n->value = ScriptValue{};
        n->value.kind = SvNumberRef;
        // The node keeps the address of the element, so a fit can change values and run again
        // without compiling. Resizing values while the tree is in use would break these pointers.
        SvPut<double *>(n->value, &values[static_cast<size_t>(k)]);
      } else {
        const ScriptValue &slot = SymbolTable::At(n->symbol).value;
        n->kind = NodeLiteral;
        // A variable that holds no number is frozen as 0.
        n->value = SvMakeNumber(slot.kind == SvNumberRef ? SvGet<double>(slot) : 0);
      }
    });
    fresh->Leave();
    tree = newTree;
    bindings = std::move(newBindings);
    context = std::move(fresh);
  }
  // Must come after the binding walk, which still reads names and numbers from the temporary
  // slots.
  SymbolTable::RestoreSlice(slice);
  return error.Length() ? -1 : parameters;
}

// A given text is only checked, while null compiles the stored formula for use. With skipBlank, a
// blank source drops the compiled function and passes the input through, with 0 parameters.
int32_t UserFunction::Prepare(const char *text, double *scalarTest, d2DSet *setTest,
                              bool skipBlank) {
  const char *source = text ? text : formula.text;
  if (skipBlank && IsBlank(source)) {
    if (!text)
      formula.Assign("");
    tree = nullptr;
    bindings.clear();
    context.reset();
    if (scalarTest)
      scalarTest[1] = scalarTest[0];
    if (setTest) {
      Arry copy(setTest->X, ArrDouble, 0);
      setTest->Y.Swap(copy);
    }
    return 0;
  }
  return Compile(source, nullptr, text != nullptr, scalarTest, setTest);
}

bool UserFunction::ApplyFormula(const char *text, bool keepParameters) {
  if (!text) {
    const std::string stored = formula.text ? formula.text : "";
    if (IsBlank(stored.c_str())) {
      tree = nullptr;
      return true;
    }
    return Compile(stored.c_str(), nullptr, false, nullptr, nullptr) >= 0;
  }
  if (IsBlank(text))
    return SetFormula(text, 0);
  d2DSet test;
  Arry x(ArrDouble, 2u);
  x.FillLinear(0, 1);
  test.X.Swap(x);
  // The trial run on two elements comes first, so a text that fails it leaves the stored formula
  // and its tree untouched.
  const int32_t n = Compile(text, nullptr, true, nullptr, &test);
  if (n < 0)
    return false;
  return SetFormula(text, keepParameters ? n : 0);
}

// expected is the parameter count whose current values are to be kept; 0 takes the start values of
// the new text.
bool UserFunction::SetFormula(const char *text, int32_t expected) {
  if (expected != 0 && count > 0 && expected != count) {
    error.Assign(
        "Parameter können nur dann übernommen werden, wenn sich ihre Anzahl nicht ändert!");
    return false;
  }
  // Compile refills values and flags through DefineParameters, so the present ones are copied
  // beforehand.
  const std::vector<double> keptValues = values;
  const std::vector<uint16_t> keptFlags = flags;
  const int32_t before = count;
  formula.Assign(text ? text : "");
  state |= 1;
  if (IsBlank(formula.text)) {
    tree = nullptr;
    bindings.clear();
    context.reset();
    return true;
  }
  const int32_t n = Compile(formula.text, nullptr, false, nullptr, nullptr);
  if (n < 0)
    return false;
  // Values are carried over by position, not by name. The lengths are equal here, and the new
  // parameter nodes already point at the elements of values.
  if (n == before && expected != 0) {
    values = keptValues;
    flags = keptFlags;
  } else {
    std::fill(flags.begin(), flags.end(), uint16_t{1});
  }
  return true;
}

// The caller's output is also the initial value the formula sees. False means that output is
// merely the input.
bool UserFunction::EvalScalar(double input, double &output) {
  if (!tree) {
    output = input;
    return false;
  }
  BindScalar(bindings, 0, &input);
  BindScalar(bindings, 1, &output);
  if (!RunTree(tree, bindings, *context)) {
    output = input;
    return false;
  }
  return true;
}

bool UserFunction::EvalArray(Arry &x, Arry &y) {
  if (tree) {
    BindArray(bindings, 0, &x);
    BindArray(bindings, 1, &y);
    if (RunTree(tree, bindings, *context))
      return true;
  }
  // A target of fitting shape takes the input's values into its existing array; otherwise it is
  // replaced by a copy of x as doubles.
  if (y.Data() && y.CompareShape(x) >= 0 && y.CompareShape(x) <= 1)
    y.SetValues(x);
  else {
    Arry copy(x, ArrDouble, 0);
    y.Swap(copy);
  }
  return false;
}

// Binds nothing itself: argument nodes keep the target bound last, which must still exist if the
// formula uses them.
bool UserFunction::Run() {
  if (!tree) {
    error.Assign("Die Funktion konnte nicht ausgeführt werden!");
    return false;
  }
  return RunTree(tree, bindings, *context);
}
