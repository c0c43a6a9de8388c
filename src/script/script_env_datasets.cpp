// Data-set access of the interpreter's environment: the client's data-set list and the bound
// sets whose columns are offered as variables.

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/text/any_error.h"
#include "base/text/expression_hooks.h"
#include "datasets/model/brelix_data.h"
#include "datasets/model/data_head.h"
#include "script/script_context.h"
#include "script/script_run.h"
#include "script/script_values.h"

#include <algorithm>
#include <memory>

// An index is present exactly when DataSet finds an object for it, so a missing list and an index
// out of range both answer false.
bool ScriptEnv::HasDataSet(int32_t index) const { return DataSet(index) != nullptr; }

BrelixData *ScriptEnv::DataSet(int32_t index) const {
  if (!dataList || index < 0 || static_cast<uint32_t>(index) >= dataList->count)
    return nullptr;
  return dataList->GetAt(static_cast<uint32_t>(index));
}

// Clears all three records of a change: the flag in each listed data set, the marks of the bound
// sets and the overall flag.
void ScriptEnv::ResetChanged() {
  std::fill(setChanged.begin(), setChanged.end(), 0);
  if (dataList)
    for (BrelixData *d = dataList->first; d; d = d->next)
      d->flags &= ~uint32_t{DsChanged};
  changed = false;
}

void ScriptEnv::MarkSetChanged(int32_t index) {
  // The same index is tried in the client's list and among the bound sets, and the overall flag is
  // set even when neither has it.
  if (BrelixData *d = DataSet(index))
    d->flags |= DsChanged;
  changed = true;
  if (index >= 0 && index < n)
    setChanged[static_cast<size_t>(index)] = 1;
}

namespace {
// Equal data addresses count only when they are not null; otherwise two arrays without data would
// pass for views of each other.
bool Views(const Arry &column, const Arry &array) {
  return &column == &array || (column.Data() && column.Data() == array.Data());
}
} // namespace

void ScriptEnv::MarkArrayChanged(const Arry &array) {
  if (dataList)
    for (BrelixData *d = dataList->first; d; d = d->next)
      if (Views(d->X, array) || Views(d->Y, array) || Views(d->Z, array)) {
        d->flags |= DsChanged;
        changed = true;
      }
  for (int32_t i = 0; i < n; ++i) {
    const d2DSet &s = sets[i];
    if (Views(s.X, array) || Views(s.Y, array) || Views(s.Z, array))
      setChanged[static_cast<size_t>(i)] = 1;
  }
}

bool ContextHasDataSet(int32_t index) {
  const ScriptContext *c = CurrentScriptContext();
  return c && c->env && c->env->HasDataSet(index);
}

// Unlike ContextHasDataSet, this never answers null: a context without a list and a bad index each
// throw their own text.
BrelixData *ContextDataSet(int32_t index) {
  const ScriptContext *c = CurrentScriptContext();
  if (!c || !c->env || !c->env->dataList)
    throw ScriptTextError("In diesem Kontext kann nicht auf Datensätze zugegriffen werden!");
  BrelixData *d = c->env->DataSet(index);
  if (!d)
    throw ScriptTextError("Ungültiger Datensatzindex!");
  return d;
}

// Reader of the column variables Xn, Yn, Zn: the preset result carries the 1-based data-set
// number and the column.
void ColumnReader(ScriptValue &result, int32_t, ScriptValue *, int32_t) {
  // The number and the column must be read before result is cleared below, because they sit in its
  // payload. Number 1 stands for list index 0.
  const int32_t number = SvGet<int32_t>(result, 0);
  const uint16_t column = SvGet<uint16_t>(result, 4);
  BrelixData *d = ContextDataSet(number - 1);
  Arry *a = column == 0 ? &d->X : column == 1 ? &d->Y : &d->Z;
  result = ScriptValue{};
  // The value only points at the data set's own array, so writes through it reach the data set.
  result.kind = SvForeignArray;
  SvPut<Arry *>(result, a);
}

namespace {
std::shared_ptr<ScriptEnv> BindColumnsEnv(d2DSet &set, int32_t columns, const char *const *names) {
  auto env = std::make_shared<ScriptEnv>();
  env->BindSets(1, &set, columns, names);
  return env;
}
} // namespace

// Installs the interpreter behind the hooks of the text layer, which thus needs no direct call
// into the script code.
void RegisterScriptExpressions() {
  ExpressionHooks &hooks = TheExpressionHooks();
  hooks.evaluate = &EvalTextExpression;
  hooks.bindColumns = &BindColumnsEnv;
}
