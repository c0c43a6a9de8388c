// Fit functions: the model, weights and simulation grid of a fit window, its parameters, the
// iteration, chi-square, the model's name and equation, simulated curves and undo. Each sends one
// request to the fit window a handle names; the window answers.

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"
#include "script/builtins/object_requests.h"

#include "base/text/new_str.h"
#include "script/fit_request_records.h"
#include "script/script_request.h"
#include "script/statements/statement_builtins.h"
#include "script/symbol_table.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

// Script functions that talk to a fit window. Each handler packs its arguments into a request for
// the window named by a[0] and turns the answer into the script result. Numbers travel in the
// request fields, while arrays, texts, records and output variables travel as addresses of objects
// the handler holds. Results are read as soon as the request returns, so the window must have
// finished with those addresses by then.
constexpr const char *kBadResolution =
    "Ungültiger Wert für Parameter chi_resolution! (War vor Version 5.5 nicht vorhanden!)";
// Used when ITERATE gets no third argument. It passes the test that refuses 0 and 1.
constexpr double kDefaultResolution = 1e-6;

bool Given(const ScriptValue *a, int32_t count, int32_t i) { return !IsMissingArg(a, count, i); }

// The argument is read only after Given has shown that it is there, so a short argument list
// yields the fallback.
int32_t IntOr(const ScriptValue *a, int32_t count, int32_t i, int32_t fallback) {
  return Given(a, count, i) ? SvIntOf(a[i]) : fallback;
}

// Sends code to the fit a[0] names; the answer.
int32_t SendToFit(const ScriptValue *a, int32_t code, int64_t second = 0, int64_t third = 0) {
  // The code field works in both directions: it carries the request out and holds the window's
  // answer afterwards.
  ScriptRequest r;
  FitRequest(r, a[0], code, second, third);
  return r.code;
}

void Answer(ScriptValue &result, int32_t answer) { SvSetNumber(result, answer); }

// A number the window writes through the first argument (preset), for GETCHISQR and GETMODEL.
void NumberThroughFirst(ScriptValue &result, const ScriptValue *a, int32_t code, double preset) {
  // The answer code is not looked at, so a window that writes nothing leaves the preset as the
  // result: 0 for GETCHISQR and -1 for GETMODEL.
  double value = preset;
  SendToFit(a, code, RequestPointer(&value));
  SvSetNumber(result, value);
}

// A text the window answers as a pointer in the target field; empty when it answers 0 or leaves
// the field as it was sent.
void TextAnswer(ScriptValue &result, const ScriptValue *a, int32_t code, int64_t second = 0) {
  ScriptRequest r;
  FitRequest(r, a[0], code, second, 0);
  // The first field goes out holding the window handle. If it still does, it is no text pointer
  // and must not be read as one.
  const bool answered = r.code != 0 && r.first != SvHandleWindow(a[0]);
  const char *text = answered ? reinterpret_cast<const char *>(r.first) : nullptr;
  SetTextResult(result, text ? text : "");
}

// ---- weights and simulation ----

void SetWeightHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  const ScriptValue &w = BuiltinArg(a, count, 1);
  // An array is sent by address as individual weights. Anything else selects a weighting mode by
  // number, with 0 when the argument is omitted.
  if (IsArrayValue(w))
    Answer(result, SendToFit(a, kFitReqWeights, RequestPointer(&SvArrayOf(w))));
  else
    Answer(result, SendToFit(a, kFitReqWeightMode, IntOr(a, count, 1, 0)));
}

void SetSimHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  const ScriptValue &x = BuiltinArg(a, count, 1);
  // Either bound is enough to choose the range form, which then reads both bounds and sends the
  // second argument as an integer next to them.
  if (Given(a, count, 2) || Given(a, count, 3)) {
    const double bounds[2] = {SvNumberOf(BuiltinArg(a, count, 2)),
                              SvNumberOf(BuiltinArg(a, count, 3))};
    Answer(result, SendToFit(a, kFitReqSimRange, SvIntOf(x), RequestPointer(bounds)));
    return;
  }
  if (IsArrayValue(x)) {
    Answer(result, SendToFit(a, kFitReqSimGrid, RequestPointer(&SvArrayOf(x))));
    return;
  }
  // The number chooses the request. 50 asks for that many points, 0 for a curve at the data
  // points, and a negative or omitted number for the automatic grid.
  const int32_t n = IntOr(a, count, 1, -1);
  const int32_t code = n == 0 ? kFitReqSimAtData : n < 0 ? kFitReqSimAuto : kFitReqSimPoints;
  Answer(result, SendToFit(a, code, n));
}

void GetSimHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  const int32_t which = SvIntOf(BuiltinArg(a, count, 1));
  // The handler makes the array and the window fills it through its address. It becomes the result
  // without a look at the answer code.
  auto array = std::make_unique<Arry>();
  ScriptRequest r;
  // An optics handle accepts the same code and the same two fields, but its request has to be
  // built by OpticsRequest.
  if (a[0].kind == HandleOptics)
    OpticsRequest(r, a[0], kFitReqGetSim, RequestPointer(array.get()), which);
  else
    FitRequest(r, a[0], kFitReqGetSim, RequestPointer(array.get()), which);
  SetTempResult(result, std::move(array));
}

void CalcSimHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  const ScriptValue &x = BuiltinArg(a, count, 1);
  // Without x values the request carries no addresses and its answer is the result. With them the
  // window gets the positions and an array to fill, and that array is returned instead.
  if (x.kind == SvMissing) {
    Answer(result, SendToFit(a, kFitReqCalcSim));
    return;
  }
  const Arry &at = SvArrayOf(x);
  auto values = std::make_unique<Arry>();
  SendToFit(a, kFitReqCalcSim, RequestPointer(&at), RequestPointer(values.get()));
  SetTempResult(result, std::move(values));
}

// ---- parameters ----

void GetParCountHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  Answer(result, SendToFit(a, kFitReqParamCount));
}

void GetParamHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  const int32_t i = SvIntOf(BuiltinArg(a, count, 1));
  // The initial 0 is what the script sees if the window writes no value.
  double value = 0;
  SendToFit(a, kFitReqGetParam, i, RequestPointer(&value));
  SvSetNumber(result, value);
}

void SetParamHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  // This field carries the parameter index plus markers that are added to it. The markers say
  // which optional arguments were left out, so an omitted value cannot be mistaken for a value of
  // 0.
  int32_t first = SvIntOf(BuiltinArg(a, count, 1));
  double value = 0;
  if (Given(a, count, 2))
    value = SvNumberOf(a[2]);
  else
    first += kFitParamNoValue;
  // There are three cases: an omitted fourth argument leaves the fixed or free state alone, a
  // nonzero one fixes the parameter, and 0 adds no marker.
  if (!Given(a, count, 3))
    first += kFitParamKeepFree;
  else if (SvNumberOf(a[3]) != 0)
    first += kFitParamFixed;
  Answer(result, SendToFit(a, kFitReqSetParam, first, RequestPointer(&value)));
}

void GetParNameHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  TextAnswer(result, a, kFitReqParamName, SvIntOf(BuiltinArg(a, count, 1)));
}

void GetParStrHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  NewStr text("");
  const int32_t answer =
      SendToFit(a, kFitReqParamText, IntOr(a, count, 1, 0), RequestPointer(&text));
  // The text counts only when the answer is nonzero and the pointer is set. Otherwise the script
  // gets an empty string.
  SetTextResult(result, answer != 0 && text.text ? text.text : "");
}

void SetParFmtHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  // The string is held in a local because the request carries only the address of its characters.
  const std::string format = ScriptText(BuiltinArg(a, count, 1));
  Answer(result, SendToFit(a, kFitReqSetTemplate, RequestPointer(format.c_str())));
}

// ---- fitting ----

void IterateHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  double resolution = kDefaultResolution;
  if (Given(a, count, 2))
    resolution = SvNumberOf(a[2]);
  // The default is already in place here, so this can refuse only a value the script passed. It
  // happens before any request, and the fit stays untouched.
  if (resolution == 0 || resolution == 1)
    BuiltinFail(kBadResolution);
  FitIterateRecord run;
  // An omitted iteration count is sent as 0 and an omitted report setting as 1. The resolution
  // travels separately as the address of a double.
  run.iterations = IntOr(a, count, 1, 0);
  run.report = IntOr(a, count, 3, 1);
  Answer(result, SendToFit(a, kFitReqIterate, RequestPointer(&run), RequestPointer(&resolution)));
}

void GetChiSqrHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  NumberThroughFirst(result, a, kFitReqChiSquare, 0);
}

void UndoHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  Answer(result, SendToFit(a, kFitReqUndo));
}

void SetIterCountHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  Answer(result, SendToFit(a, kFitReqIterCount, SvIntOf(BuiltinArg(a, count, 1))));
}

// ---- the model ----

void SetModelHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t count) {
  const ScriptValue &m = BuiltinArg(a, count, 1);
  if (SvIsTextKind(m.kind)) {
    // The third argument belongs to the numeric form, so it is refused next to a formula.
    SvRequireMissing(BuiltinArg(a, count, 2));
    const std::string formula = ConvertEscapes(ScriptText(m));
    ScriptRequest r;
    // The -1 stands where the numeric form puts the model number, and the third field then holds
    // the formula's address.
    FitRequest(r, a[0], kFitReqSetModel, -1, RequestPointer(formula.c_str()));
    // A refused formula's reason comes back as a text, for GETERROR.
    const bool told = r.code == 0 && r.first != 0 && r.first != SvHandleWindow(a[0]);
    // A null pointer is passed when no reason came back, so an earlier formula's error does not
    // remain for GETERROR.
    SetLastErrorText(told ? reinterpret_cast<const char *>(r.first) : nullptr);
    Answer(result, r.code);
    return;
  }
  // Selecting a model by number also clears the stored error text, before the request is sent.
  SetLastErrorText(nullptr);
  Answer(result, SendToFit(a, kFitReqSetModel, IntOr(a, count, 1, 0), IntOr(a, count, 2, 0)));
}

void GetModelHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  NumberThroughFirst(result, a, kFitReqModelId, -1);
}

void GetNameHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  TextAnswer(result, a, kFitReqModelName);
}

void GetEquationHandler(ScriptValue &result, int32_t, ScriptValue *a, int32_t) {
  TextAnswer(result, a, kFitReqEquation);
}

} // namespace

void RegisterFitFunctions() {
  // The table pairs script names with handlers, and the loop below registers each row. A new
  // handler becomes callable by adding a row.
  static const struct {
    const char *name;
    ScriptHandler handler;
  } kHandlers[] = {
      {"SETWEIGHT", SetWeightHandler},
      {"GETSIM", GetSimHandler},
      {"SETSIM", SetSimHandler},
      {"CALCSIM", CalcSimHandler},
      {"GETMODEL", GetModelHandler},
      {"SETMODEL", SetModelHandler},
      {"GETNAME", GetNameHandler},
      {"GETEQUATION", GetEquationHandler},
      {"GETPARAM", GetParamHandler},
      {"SETPARAM", SetParamHandler},
      {"GETPARNAME", GetParNameHandler},
      {"GETPARSTR", GetParStrHandler},
      {"SETPARFMT", SetParFmtHandler},
      {"GETPARCOUNT", GetParCountHandler},
      {"SETITERCOUNT", SetIterCountHandler},
      {"ITERATE", IterateHandler},
      {"GETCHISQR", GetChiSqrHandler},
      {"UNDO", UndoHandler},
  };
  for (const auto &h : kHandlers)
    SymbolTable::SetHandler(h.name, h.handler);
}
