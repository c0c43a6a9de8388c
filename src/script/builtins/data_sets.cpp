// Data-set functions: handles (DS), the list operations of the main client (CREATE, MOVETO,
// GETACTIVE, SETACTIVE; REMOVE shares its handler with the window handles), the columns as
// array views (ARRAY, X, Y, Z) and the geometry of a set (EXCHXY, MAKEGRID, MAKELINE,
// RASTERIZE, TRIANGULATE).

#include "script/builtins/builtin_families.h"
#include "script/builtins/builtin_util.h"

#include "base/array/dset_views.h"
#include "base/compute/delaunay.h"
#include "base/text/any_error.h"
#include "datasets/model/brelix_data.h"
#include "script/script_context.h"
#include "script/script_eval.h"
#include "script/script_request.h"
#include "script/symbol_table.h"

#include <cstdint>

namespace {

// Script handlers that create, move, select and reshape data sets or hand out their columns. List
// operations travel as requests to a receiver that owns the answer, while geometry works directly
// on the set and marks it changed. Model calls report failure as a text, which ThrowIfError turns
// into an exception, so the lines after it run on success alone. RASTERIZE and TRIANGULATE share a
// step that triangulates the source before the target is written, since both may be the same set.
constexpr const char kBadIndex[] = "Ungültiger Datensatzindex!";
constexpr const char kBadOption[] = "Ungültiger Optionsparameter!";

// Operations of environment request 9 and data-set requests of kind 16.
constexpr int32_t kEnsureSets = 0;
constexpr int32_t kMoveSets = 3;
constexpr int32_t kMakeActive = 1063;
constexpr int32_t kActiveIndex = 1064;

// The code field is used twice: the operation goes out in it and the answer comes back in it, so
// it must be read after sending.
int32_t ListRequest(int32_t code, int64_t index, int64_t count, int64_t target) {
  ScriptRequest r;
  r.kind = ReqDataSet;
  r.first = index;
  r.second = count;
  r.third = target;
  r.code = code;
  SendScriptRequest(r);
  return r.code;
}

int32_t ActiveRequest(int32_t code, int64_t index) {
  ScriptRequest r;
  r.kind = ReqDataSetObject;
  r.first = index;
  r.code = code;
  SendScriptRequest(r);
  return r.code;
}

int32_t OptionalInt(const ScriptValue *args, int32_t count, int32_t i, int32_t fallback) {
  // Starts as the fallback because a missing argument leaves it unchanged.
  int32_t v = fallback;
  SvOptional(BuiltinArg(args, count, i), v);
  return v;
}

double OptionalDouble(const ScriptValue *args, int32_t count, int32_t i) {
  double v = 0;
  SvOptional(BuiltinArg(args, count, i), v);
  return v;
}

void SetHandleResult(ScriptValue &result, int32_t index) {
  result = ScriptValue{};
  SvSetDataSetHandle(result, index);
}

void SetColumnResult(ScriptValue &result, Arry &column) {
  result = ScriptValue{};
  // The result points to the set's own array, not to a copy, so it is valid only while that set
  // exists.
  result.kind = SvForeignArray;
  SvPut<Arry *>(result, &column);
}

void ThrowIfError(const char *text) {
  if (text)
    throw MathError(text);
}

// A set flagged noZ is classified by X and Y alone, whatever its Z array holds.
uint32_t Shape(const BrelixData &d) { return ClassifyXYZ(&d.X, &d.Y, d.noZ ? nullptr : &d.Z); }

void DsHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  // Without an argument the handle is -1, which names no set; CREATE takes its path for new sets
  // on a negative index.
  if (IsMissingArg(args, count, 0)) {
    SetHandleResult(result, -1);
    return;
  }
  const int32_t index = SvDataSetIndex(args[0], 0);
  if (index < 0)
    ContextDataSet(index); // the context's own text, else the index's
  SetHandleResult(result, index);
}

void CreateHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  // Kept apart from number: an omitted count and an explicit 1 both give number = 1, but for an
  // existing set they are sent as 0 and 1.
  const bool counted = !IsMissingArg(args, count, 1);
  const int32_t number = OptionalInt(args, count, 1, 1);
  if (counted && number < 1)
    BuiltinFail("Ungültige Anzahl von Datensätzen!");
  const ScriptValue &set = BuiltinArg(args, count, 0);
  if (set.kind == SvMissing || SvDataSetIndex(set, 0) < 0) {
    SetHandleResult(result, ListRequest(kEnsureSets, -1, number, 0));
    // In an object call the variable itself receives the new handle; otherwise the script gets it
    // only as the result.
    if (IsObjectCall(symbol))
      StoreHandleVariable(args[0], result);
    return;
  }
  const int32_t index = DataSetRequest(result, set, kEnsureSets, counted ? number : 0);
  SetHandleResult(result, index);
}

void MoveToHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  const int32_t index = SvVerifiedDataSetIndex(args[0], 0);
  // Unlike the source, the target is not verified here; it goes to the receiver as it is.
  const int32_t target = SvDataSetIndex(BuiltinArg(args, count, 1), 0);
  const int32_t number = OptionalInt(args, count, 2, 1);
  SvSetNumber(result, ListRequest(kMoveSets, index, number, target) != 0 ? 1 : 0);
}

void GetActiveHandler(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t) {
  SvDataSetIndex(args[0], 0); // a data-set number or handle
  // The index read above is dropped, so the set named by the caller has no influence on which
  // handle comes back.
  SetHandleResult(result, ActiveRequest(kActiveIndex, 0));
  if (IsObjectCall(symbol))
    StoreHandleVariable(args[0], result);
}

void SetActiveHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  const int32_t index = SvVerifiedDataSetIndex(args[0], 0);
  // The handle is built from the receiver's answer, not from index.
  SetHandleResult(result, ActiveRequest(kMakeActive, index));
}

// Values other than 0 and 1 select Z, so callers must limit column to 0 to 2 first.
Arry &Column(BrelixData &d, int32_t column) { return column == 0 ? d.X : column == 1 ? d.Y : d.Z; }

void ArrayHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  BrelixData *d = DataSetOf(args[0]);
  // -1 lies outside the range, so a missing column fails the check below like a wrong one.
  int32_t column = -1;
  SvOptional(BuiltinArg(args, count, 1), column);
  if (column < 0 || column > 2)
    BuiltinFail("Ungültige Spalte: 0 (X), 1 (Y) oder 2 (Z) erwartet!");
  SetColumnResult(result, Column(*d, column));
}

// The column is a template argument because the handler signature has no room for it.
template <int C> void ColumnHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  SetColumnResult(result, Column(*DataSetOf(args[0]), C));
}

void ExchXYHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t) {
  BrelixData *d = DataSetOf(args[0]);
  d->SwapXY();
  MarkSetChanged(args[0]);
  SvSetNumber(result, 0);
}

void MakeGridHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  const int32_t index = SvVerifiedDataSetIndex(args[0], 0);
  BrelixData &d = *ContextDataSet(index);
  if (OptionalInt(args, count, 1, 0) == 0) {
    ThrowIfError(d.MakeGrid());
  } else {
    // The set is source and target at once: triangulated with merge distances 0, then rasterized
    // back into itself. An error in either step throws before the set is marked changed.
    Triangulation t;
    ThrowIfError(t.Build(d, 0, 0));
    ThrowIfError(t.Rasterize(d, 0));
  }
  MarkSetChanged(index);
  SetHandleResult(result, index);
}

void MakeLineHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  const int32_t index = SvVerifiedDataSetIndex(args[0], 0);
  BrelixData &d = *ContextDataSet(index);
  // A set without surface shape is no error: the result is 0, and the set stays untouched and
  // unmarked.
  if (!(Shape(d) & XyzSurface)) {
    SvSetNumber(result, 0);
    return;
  }
  ThrowIfError(d.MakeLine(OptionalInt(args, count, 1, 1) != 0));
  MarkSetChanged(index);
  SvSetNumber(result, 1);
}

// Target and source of RASTERIZE and TRIANGULATE, triangulated with the merge distances.
struct Triangulated {
  // The handlers fill target and targetSet, while Triangulate fills only t; both must happen
  // before anything is stored.
  int32_t target;
  BrelixData *targetSet;
  Triangulation t;
};

void Triangulate(Triangulated &out, ScriptValue *args, int32_t count) {
  // Without a second argument the target is its own source.
  const ScriptValue &source = IsMissingArg(args, count, 1) ? args[0] : args[1];
  BrelixData *from = nullptr;
  SvVerifiedDataSetIndex(source, 0, &from);
  ThrowIfError(out.t.Build(*from, OptionalDouble(args, count, 2), OptionalDouble(args, count, 3)));
}

void RasterizeHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  Triangulated tri;
  tri.target = SvVerifiedDataSetIndex(args[0], 0, &tri.targetSet);
  const int32_t mode = OptionalInt(args, count, 4, 0);
  if (mode < 0 || mode > 2)
    BuiltinFail(kBadOption);
  // Modes 0 and 1 need a target that already has surface shape, mode 2 does not. Testing this
  // first saves a useless triangulation.
  if (mode < 2 && !(Shape(*tri.targetSet) & XyzSurface))
    BuiltinFail("Der Zieldatensatz hat keine geeignete Form!");
  Triangulate(tri, args, count);
  // Marked before the write, so a set left partly written by an error also counts as changed.
  // Errors of Triangulate come earlier and leave the target unmarked.
  MarkSetChanged(tri.target);
  ThrowIfError(tri.t.Rasterize(*tri.targetSet, mode));
  SetHandleResult(result, tri.target);
}

void TriangulateHandler(ScriptValue &result, int32_t, ScriptValue *args, int32_t count) {
  Triangulated tri;
  tri.target = SvVerifiedDataSetIndex(args[0], 0, &tri.targetSet);
  Triangulate(tri, args, count);
  const bool separated = OptionalInt(args, count, 4, 1) != 0;
  MarkSetChanged(tri.target);
  // The triangulated source, not the target, decides whether the edges carry Z.
  if (tri.t.HasZ()) {
    ThrowIfError(tri.t.StoreEdges3D(*tri.targetSet, separated));
  } else {
    ThrowIfError(tri.t.StoreEdges(*tri.targetSet, separated));
    // Z values from the target's earlier content must not remain beside the new X and Y.
    tri.targetSet->Z.Clear();
  }
  SetHandleResult(result, tri.target);
}

} // namespace

void RegisterDataSetFunctions() {
  SymbolTable::SetHandler("DS", DsHandler);
  SymbolTable::SetHandler("CREATE", CreateHandler);
  SymbolTable::SetHandler("MOVETO", MoveToHandler);
  SymbolTable::SetHandler("GETACTIVE", GetActiveHandler);
  SymbolTable::SetHandler("SETACTIVE", SetActiveHandler);
  SymbolTable::SetHandler("ARRAY", ArrayHandler);
  // The template numbers are those of Column, the same that ARRAY takes at run time.
  SymbolTable::SetHandler("X", ColumnHandler<0>);
  SymbolTable::SetHandler("Y", ColumnHandler<1>);
  SymbolTable::SetHandler("Z", ColumnHandler<2>);
  SymbolTable::SetHandler("EXCHXY", ExchXYHandler);
  SymbolTable::SetHandler("MAKEGRID", MakeGridHandler);
  SymbolTable::SetHandler("MAKELINE", MakeLineHandler);
  SymbolTable::SetHandler("RASTERIZE", RasterizeHandler);
  SymbolTable::SetHandler("TRIANGULATE", TriangulateHandler);
}
