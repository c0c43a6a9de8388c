/*
 * Holds the steps that built-in functions share: argument checks, double copies, result hand-over
 * and data set access. A failed check throws, so code after it can rely on the condition. A
 * function that builds a new value typically runs RequireNumeric, works on a DenseDoubles copy and
 * ends in SetTempResult, while an object call fetches its array with ObjectArray, changes it in
 * place and ends in FinishObject.
 */
#include "script/builtins/builtin_util.h"

#include "base/array/dset_views.h"
#include "base/text/any_error.h"
#include "datasets/model/brelix_data.h"
#include "script/script_context.h"

void BuiltinFail(const char *text) { throw ScriptTextError(text); }

const ScriptValue &BuiltinArg(const ScriptValue *args, int32_t count, int32_t i) {
  // Static, so the returned reference stays valid after the call and callers may keep its address.
  static const ScriptValue missing = [] {
    ScriptValue v{};
    v.kind = SvMissing;
    return v;
  }();
  return i < count ? args[i] : missing;
}

void RequireNumeric(const ScriptValue &v) {
  if (SvIsScalarKind(v.kind))
    return;
  if (!SvIsArrayKind(v.kind))
    BuiltinFail("Numerischer Parameter erwartet!");
  if (!SvArrayPtr(v))
    BuiltinFail("Dieses Array ist nicht korrekt initialisiert!");
  SvRequireData(*SvArrayPtr(v));
}

std::unique_ptr<Arry> DenseDoubles(const Arry &a) {
  return std::make_unique<Arry>(a, ArrDouble, 0);
}

std::unique_ptr<Arry> NewDoubles(int rank, const uint32_t *counts) {
  return std::make_unique<Arry>(ArrDouble, rank, counts);
}

std::unique_ptr<Arry> NewDoubles1D(uint32_t n) { return std::make_unique<Arry>(ArrDouble, n); }

void SetTempResult(ScriptValue &result, std::unique_ptr<Arry> array) {
  // release() gives up ownership here, so the caller must not use the array afterwards.
  SvSetTempArray(result, array.release());
}

Arry &ObjectArray(ScriptValue &object) {
  if (!SvIsStaticArray(object))
    BuiltinFail("Diese Funktion benötigt ein statisches Array!");
  return *SvArrayPtr(object);
}

void FinishObject(ScriptValue &result, ScriptValue &object) {
  SvNotifyWrite(object, true);
  SvCopy(result, object);
}

void ReplaceContents(Arry &target, Arry &source) {
  // Views sharing the old block keep it; the object takes the new one.
  target.Swap(source);
}

BrelixData *DataSetOf(const ScriptValue &v) {
  BrelixData *set = nullptr;
  SvVerifiedDataSetIndex(v, -1, &set);
  return set;
}

void MarkSetChanged(int32_t index) {
  if (ScriptContext *c = CurrentScriptContext(); c && c->env)
    c->env->MarkSetChanged(index);
}

void MarkSetChanged(const ScriptValue &v) { MarkSetChanged(SvHandleDataSet(v)); }

uint32_t ShapeOf(const BrelixData &d) {
  return ClassifyXYZ(d.X.Data() ? &d.X : nullptr, d.Y.Data() ? &d.Y : nullptr,
                     d.HasZ() && d.Z.Data() ? &d.Z : nullptr);
}

void CheckTrailingShape(const Arry &a, const Arry &b) {
  const bool aLarger = a.Rank() > b.Rank();
  const Arry &big = aLarger ? a : b;
  const Arry &small = aLarger ? b : a;
  uint32_t cb[Arry::MaxRank], cs[Arry::MaxRank];
  // d is the difference in rank and lines up the last dimensions: counts {3} against {2,3} give d
  // = 1, so 3 is compared with cb[1] = 3.
  const int d = big.GetCounts(cb) - small.GetCounts(cs);
  for (int i = 0; i < small.Rank(); ++i)
    if (cs[i] != cb[d + i])
      throw ArryError(10, &small, static_cast<int32_t>(cs[i]));
}

std::unique_ptr<Arry> ValueAsDoubles(const ScriptValue &v) {
  if (SvIsArrayKind(v.kind))
    return DenseDoubles(*SvArrayPtr(v));
  // One element lets CombineNew repeat a number across the other operand by wrapping its index.
  auto a = NewDoubles1D(1);
  DoublesOf(*a)[0] = SvNumberOf(v);
  return a;
}
