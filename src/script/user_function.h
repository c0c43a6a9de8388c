#pragma once
// A formula in the command language used as a model function (curve fits): optional VAR
// declarations of parameters, then one defining statement that computes the output argument
// from the input argument. Compiled once, evaluated for numbers or whole arrays.

#include "base/text/new_str.h"
#include "script/script_context.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Arry;
class d2DSet;
struct ScriptNode;

class UserFunction {
public:
  // Formal argument names (argument 0 the input, 1 the output), room for n parameters.
  UserFunction(std::vector<std::string> argumentNames, int32_t n);
  virtual ~UserFunction();
  UserFunction(const UserFunction &) = delete;
  UserFunction &operator=(const UserFunction &) = delete;

  virtual bool ApplyFormula(const char *text, bool keepParameters);
  // symbols: indices of the declared variables in the symbol table.
  virtual int32_t DefineParameters(const int32_t *symbols, int32_t count, bool queryOnly);

  int32_t Compile(const char *text, ScriptEnv *env, bool checkOnly, double *scalarTest,
                  d2DSet *setTest);
  int32_t Prepare(const char *text, double *scalarTest, d2DSet *setTest, bool skipBlank);
  bool SetFormula(const char *text, int32_t expected);
  bool EvalScalar(double input, double &output);
  bool EvalArray(Arry &x, Arry &y);
  bool Run();

  const char *Error() const { return error.text ? error.text : ""; }
  bool HasTree() const { return tree != nullptr; }

  NewStr formula;
  int32_t count = 0;
  std::vector<double> values;
  std::vector<uint16_t> flags;
  std::vector<std::array<char, 16>> names;
  int32_t leading = 0;
  uint32_t state = 0;

protected:
  struct Binding {
    ScriptNode *node;
    int32_t argument; // formal argument number
  };
  bool RunTree(ScriptNode *root, std::vector<Binding> &bindings, ScriptContext &context);
  static void BindScalar(std::vector<Binding> &bindings, int32_t argument, double *target);
  static void BindArray(std::vector<Binding> &bindings, int32_t argument, Arry *target);

  std::vector<std::string> argumentNames;
  ScriptNode *tree = nullptr;
  std::unique_ptr<ScriptContext> context;
  std::vector<Binding> bindings;
  NewStr error;
};
