// Statements that drive the block runner (IF, WHILE, DO, loops, EXIT), run command files and
// nested statements, and answer small queries.

#include "base/array/arry.h"
#include "base/datafile/file_names.h"
#include "base/text/any_error.h"
#include "base/text/new_str.h"
#include "script/script_context.h"
#include "script/script_request.h"
#include "script/script_run.h"
#include "script/script_values.h"
#include "script/statements/loop_record.h"
#include "script/statements/statement_builtins.h"
#include "script/symbol_table.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives statements of the command language their handlers: conditions and loop control, FOREACH,
// running nested text or command files, and small queries. Most handlers turn their arguments into
// a request and let the block runner or the session act on it, then put a number or the argument
// into the result. FOREACH instead builds a record that the block runner steps from pass to pass.
// The status and error text here are set from outside through the two SetLast functions and read
// by GETERROR. The register functions at the end must run before any of this can be called by
// name.
int32_t gStarStatus = 0;
// While this is not empty it takes precedence over gStarStatus in GETERROR.
std::string gErrorText;

[[noreturn]] void Fail(const char *text) { throw ScriptTextError(text); }

// Truth of a condition: a scalar whose value is not 0 (NaN counts as true).
int64_t TruthOf(const ScriptValue &v) {
  // Rejecting other kinds first means that SvNumberOf only sees values of scalar or array kinds.
  if (!SvIsScalarKind(v.kind) && !SvIsArrayKind(v.kind))
    Fail("Diese Funktion benötigt einen skalaren Parameter!");
  const double d = SvNumberOf(v);
  return d != 0.0 ? 1 : 0;
}

// Sends a request by way of the general route and returns the code the receiver left in it.
int32_t Request(int32_t kind, int64_t first = 0) {
  ScriptRequest r;
  r.kind = kind;
  r.first = first;
  SendScriptRequest(r);
  return r.code;
}

// A block-control request (kinds 35-41): straight to the block runner when it takes them so.
int32_t ControlRequest(int32_t kind, int64_t first = 0) {
  const ScriptContext *c = CurrentScriptContext();
  if (c && c->control)
    return c->control(c->userData, kind, first);
  return Request(kind, first);
}

// Shared by IF, ELSIF and WHILE, which differ only in kind. The answer 0 means that no block
// runner accepted the condition, and result stays unset because of the throw.
void Condition(ScriptValue &result, const ScriptValue &arg, int32_t kind) {
  const int64_t truth = TruthOf(arg);
  if (ControlRequest(kind, truth) == 0)
    throw AnyError("Bedingte Ausführung in diesem Kontext nicht möglich!");
  SvCopy(result, arg);
}

void IfHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  Condition(result, args[0], 35);
}
void ElsifHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  Condition(result, args[0], 36);
}
void WhileHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  Condition(result, args[0], 38);
}

void ElseHandler(ScriptValue &result, int32_t, ScriptValue *, int32_t) {
  if (ControlRequest(37) == 0)
    throw AnyError("Falsch platzierte 'else' Anweisung!");
  SvSetNumber(result, 0);
}
void DoHandler(ScriptValue &result, int32_t, ScriptValue *, int32_t) {
  // Unlike its neighbours, DO ignores the answer, so a refused request raises no error here.
  ControlRequest(39);
  SvSetNumber(result, 0);
}
void BreakHandler(ScriptValue &result, int32_t, ScriptValue *, int32_t) {
  if (ControlRequest(40) == 0)
    throw AnyError("Falsch platzierte 'break' Anweisung!");
  SvSetNumber(result, 0);
}
void ContinueHandler(ScriptValue &result, int32_t, ScriptValue *, int32_t) {
  if (ControlRequest(41) == 0)
    throw AnyError("Falsch platzierte 'continue' Anweisung!");
  SvSetNumber(result, 0);
}
void ExitHandler(ScriptValue &result, int32_t, ScriptValue *, int32_t) {
  Request(ReqExit);
  SvSetNumber(result, 0);
}
void QuitHandler(ScriptValue &result, int32_t, ScriptValue *, int32_t) {
  Request(5);
  SvSetNumber(result, 0);
}
void ClrVarsHandler(ScriptValue &result, int32_t, ScriptValue *, int32_t) {
  SymbolTable::ClearVariables(1);
  SvSetNumber(result, 0);
}
void ClrHndlsHandler(ScriptValue &result, int32_t, ScriptValue *, int32_t) {
  SymbolTable::ClearVariables(2);
  SvSetNumber(result, 0);
}

void GetVersionHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  double selector = 0;
  SvOptional(args[0], selector);
  SvSetNumber(result, selector == 0 ? 5.57 : 0);
}
void GetErrorHandler(ScriptValue &result, int32_t, ScriptValue *, int32_t) {
  if (gErrorText.empty())
    SvSetNumber(result, gStarStatus);
  else
    SvSetText(result, gErrorText.c_str(), static_cast<int64_t>(gErrorText.size()));
}
void GetTypeHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  SvSetNumber(result, SvTypeCode(args[0]));
}
void HandleHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count < 1 || !SvIsHandleKind(args[0].kind))
    Fail("Diese Funktion benötigt ein Handle");
  const int32_t id = SvHandleId(args[0]);
  // Data set handles are reported counting from 1, so id 0 gives 1; other handles keep their id.
  SvSetNumber(result, args[0].kind == SvDataSetHandle ? id + 1 : id);
}

// A text that evaluates itself would recurse until the stack is gone: EVAL nests only so deep.
constexpr int32_t kMaxEvalDepth = 32;
static_assert(kMaxEvalDepth == 32, "the message below names the limit");
int32_t gEvalDepth = 0;

void EvalHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  if (!SvIsTextKind(args[0].kind))
    Fail("String erwartet!");
  // The test precedes the increment: at depth 31 one more level is entered, at 32 the call is
  // refused and the counter stays as it is.
  if (gEvalDepth >= kMaxEvalDepth)
    Fail("EVAL ist zu tief verschachtelt (mehr als 32 Ebenen)!");
  // The destructor lowers the counter even when the nested line throws; otherwise each failed EVAL
  // would use up a level for good.
  struct Depth {
    Depth() { ++gEvalDepth; }
    ~Depth() { --gEvalDepth; }
  } depth;
  NewStr text;
  SvTextOf(args[0], text);
  ScriptContext *c = CurrentScriptContext();
  const int32_t code = RunScriptLine(text.text ? text.text : "", c ? c->env : nullptr,
                                     c ? c->callback : nullptr, c ? c->userData : nullptr, true);
  // The nested run may have made another context current, so the caller's is put back before the
  // statement goes on.
  SetCurrentScriptContext(c);
  SvSetNumber(result, code);
}

void ExecHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  if (!SvIsTextKind(args[0].kind))
    Fail("Diese Funktion erwartet einen Dateinamen oder Befehlstext!");
  int32_t mode = 0, option = 0;
  SvOptional(args[1], mode);
  SvOptional(args[2], option);
  // A fourth argument, the parameters, is accepted only from mode 4 on.
  if (args[3].kind != SvMissing && mode < 4)
    Fail("Zu viele Parameter!");
  NewStr name;
  SvTextOf(args[0], name);
  // Mode 0 completes the name with .qcm and mode 4 with .exe, unless that is a device name. Other
  // modes pass the name on as given.
  if (mode == 0 || (mode == 4 && !IsDeviceName(name.text)))
    SetDefaultExt(name, mode == 0 ? ".qcm" : ".exe");
  NewStr parameters;
  if (args[3].kind != SvMissing)
    SvTextOf(args[3], parameters);
  ScriptRequest r;
  r.kind = 3;
  r.first = reinterpret_cast<int64_t>(name.text ? name.text : "");
  // Mode sits in the low byte and option in the next: option 2 with mode 4 gives 516. Higher bits
  // of both are cut off.
  r.second = ((option & 0xFF) << 8) | (mode & 0xFF);
  r.third = args[3].kind != SvMissing ? reinterpret_cast<int64_t>(parameters.text) : 0;
  // The request holds pointers into name and parameters, which live only until this handler
  // returns.
  SendScriptRequest(r);
  SvSetNumber(result, r.code);
}

// Writes a number into an element of any type.
void StoreElement(char *p, int type, double d) {
  switch (type) {
  case ArrChar: {
    // The value is cut to a whole number first and then to 8 bits, so 200.7 becomes 200 and is
    // stored as -56.
    const auto c = static_cast<signed char>(static_cast<int>(d));
    std::memcpy(p, &c, 1);
    break;
  }
  case ArrInt:
  // Both integer types take 4 bytes in the array; a type not listed in this switch is written as
  // an 8-byte double.
  case ArrLong: {
    const auto i = static_cast<int32_t>(d);
    std::memcpy(p, &i, 4);
    break;
  }
  case ArrFloat: {
    const auto f = static_cast<float>(d);
    std::memcpy(p, &f, 4);
    break;
  }
  default:
    std::memcpy(p, &d, 8);
    break;
  }
}

// FOREACH: a cursor over all elements, the element variable and one index variable per
// dimension. The element's address and the counts are kept from one pass to the next while
// the array keeps its block and shape; a body that reshapes or replaces the array has them
// found anew (and an index now outside the array ends the run with the array's error).
class ForEachRecord : public LoopRecord {
public:
  int32_t Kind() const override { return 0; }
  // Writes the element variable back, then moves the cursor and loads the next element. The write
  // comes first so that the last element is stored too, before false ends the loop.
  bool Step() override {
    const bool same = SameShape();
    if (!same)
      Remember();
    // After a change of block or shape, loaded may point into released memory, so the address is
    // looked up again from the cursor.
    char *element = same ? loaded : array->ElementPtr(cursor.data(), array->Rank() - 1);
    if (elementVar)
      StoreElement(element, array->Type(), SvLoad(elementVar));
    // The last dimension runs fastest: with counts 2 and 3, (0,2) is followed by (1,0), and after
    // (1,2) d falls to -1 and the loop ends.
    int d = static_cast<int>(counts.size()) - 1;
    for (; d >= 0; --d) {
      if (++cursor[d] < counts[d])
        break;
      cursor[d] = 0;
    }
    if (d < 0)
      return false;
    // In an array without fixed dimensions the next element is one step of dimension d on
    // from the last one, back to the start of the dimensions after d.
    if (same && elementVar && dims.size() == counts.size()) {
      // For 2 x 3 doubles with steps 24 and 8, going from (0,2) to (1,0) gives offset 16 + 24 - 2
      // * 8 = 24.
      char *next = loaded + dims[static_cast<size_t>(d)].ByteStep();
      for (size_t e = static_cast<size_t>(d) + 1; e < counts.size(); ++e)
        next -= (counts[e] - 1) * dims[e].ByteStep();
      Load(next);
    } else {
      Load();
    }
    return true;
  }
  void Load(char *element = nullptr) {
    for (size_t d = 0; d < indexVars.size(); ++d)
      if (indexVars[d])
        SvStore(indexVars[d], cursor[d]);
    if (elementVar) {
      loaded = element ? element : array->ElementPtr(cursor.data(), array->Rank() - 1);
      SvStore(elementVar, SvElementAsDouble(loaded, array->Type()));
    }
  }
  // Takes the array's present block and shape (the cursor grows with a rank that grew).
  void Remember() {
    const int rank = array->Rank();
    // The cursor never shrinks, because Load reads one entry for each index variable even after
    // the array has lost a dimension.
    if (cursor.size() < static_cast<size_t>(rank))
      cursor.resize(static_cast<size_t>(rank), 0);
    counts.resize(static_cast<size_t>(rank));
    for (int d = 0; d < rank; ++d)
      counts[static_cast<size_t>(d)] = static_cast<int32_t>(array->DimSize(d));
    data = array->Data();
    records = array->Dims();
    // The records are copied, since they could be altered in place while their address stays the
    // same.
    dims.assign(records, records + array->RecordCount());
    type = array->Type();
  }

  Arry *array = nullptr;
  std::vector<int32_t> cursor;
  void *elementVar = nullptr;
  std::vector<void *> indexVars;

private:
  // The comparison by memcmp comes last: by then the pointer is known to be the array's present
  // one and the lengths agree.
  bool SameShape() const {
    return array->Data() == data && array->Dims() == records &&
           static_cast<size_t>(array->RecordCount()) == dims.size() &&
           static_cast<size_t>(array->Rank()) == counts.size() && array->Type() == type &&
           std::memcmp(records, dims.data(), dims.size() * sizeof(ArryDim)) == 0;
  }

  char *loaded = nullptr;
  char *data = nullptr;
  const ArryDim *records = nullptr;
  std::vector<ArryDim> dims;
  std::vector<int32_t> counts;
  int32_t type = -1;
};

// Null stands for a variable that was left out or cannot be stored to; the loop then skips it.
void *ScalarStorage(const ScriptValue &v) {
  if (v.kind == SvNumberRef || v.kind == SvElementRef)
    return SvGet<void *>(v);
  return nullptr;
}

void ForEachHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  if (count < 1)
    Fail("Zu wenige Parameter!");
  Arry &array = SvStaticArrayWithData(args[0], false);
  auto record = std::make_unique<ForEachRecord>();
  record->array = &array;
  record->cursor.assign(static_cast<size_t>(array.Rank()), 0);
  record->Remember();
  record->elementVar = count > 1 ? ScalarStorage(args[1]) : nullptr;
  record->indexVars.assign(static_cast<size_t>(array.Rank()), nullptr);
  for (int d = 0; d < array.Rank() && d + 2 < count; ++d)
    record->indexVars[static_cast<size_t>(d)] = ScalarStorage(args[d + 2]);
  // The first element must be in the variables before the request is sent, because Step only loads
  // the following ones.
  record->Load();
  ScriptRequest r;
  r.kind = 42;
  r.first = reinterpret_cast<int64_t>(record.get());
  SendScriptRequest(r);
  // Without a positive code the record was not taken over, and the unique_ptr deletes it on
  // return.
  if (r.code > 0)
    record.release(); // the block runner owns it now
  ScriptContext *c = CurrentScriptContext();
  if (c && c->env)
    c->env->MarkArrayChanged(array);
  SvCopy(result, args[0]);
}

void SetKeyword(const char *name, ScriptHandler handler) {
  const int32_t i = SymbolTable::IndexOf(name);
  // A name missing from the table is passed over silently.
  if (i > 0)
    SymbolTable::At(i).handler = handler;
}

} // namespace

// Clears the text as well, so a caller who wants GETERROR to return a text must set it after the
// status.
void SetLastStarStatus(int32_t status) {
  gStarStatus = status;
  gErrorText.clear();
}

void SetLastErrorText(const char *text) { gErrorText = text ? text : ""; }

// Splits a running number into indices, last dimension fastest: in a 2 x 3 array, 4 gives (1,1).
// Each dimension must be at least 1, since it is used as a divisor, and linear must lie below the
// element count, as 6 would wrap to (0,0).
void StoreArrayElement(Arry &array, uint64_t linear, double value) {
  const int rank = array.Rank();
  std::vector<int32_t> index(static_cast<size_t>(rank), 0);
  for (int d = rank - 1; d >= 0; --d) {
    const uint32_t size = array.DimSize(d);
    index[static_cast<size_t>(d)] = static_cast<int32_t>(linear % size);
    linear /= size;
  }
  StoreElement(array.ElementPtr(index.data(), rank - 1), array.Type(), value);
}

void RegisterControlStatements() {
  SymbolTable::SetHandler("IF", IfHandler);
  SymbolTable::SetHandler("ELSIF", ElsifHandler);
  SymbolTable::SetHandler("WHILE", WhileHandler);
  SymbolTable::SetHandler("FOREACH", ForEachHandler);
  SymbolTable::SetHandler("GETVERSION", GetVersionHandler);
  SymbolTable::SetHandler("GETERROR", GetErrorHandler);
  SymbolTable::SetHandler("GETTYPE", GetTypeHandler);
  SymbolTable::SetHandler("HANDLE", HandleHandler);
  SymbolTable::SetHandler("EVAL", EvalHandler);
  SymbolTable::SetHandler("EXEC", ExecHandler);
  // These words need their table entries to exist already, because SetKeyword only fills in the
  // handler.
  SetKeyword("ELSE", ElseHandler);
  SetKeyword("DO", DoHandler);
  SetKeyword("BREAK", BreakHandler);
  SetKeyword("CONTINUE", ContinueHandler);
  SetKeyword("EXIT", ExitHandler);
  SetKeyword("QUIT", QuitHandler);
  SetKeyword("CLRVARS", ClrVarsHandler);
  SetKeyword("CLRHNDLS", ClrHndlsHandler);
}

void RegisterStatementBuiltins() {
  RegisterControlStatements();
  RegisterOutputFunctions();
  RegisterTextFunctions();
  RegisterFileDateFunctions();
  RegisterDialogFunctions();
  RegisterToolStatements();
  RegisterColourLoops();
}
