#include "script/script_context.h"

#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/text/any_error.h"
#include "script/script_values.h"

// Data-set access of the environment (bound to the client's data-set list).

bool ScriptEnv::HasDataSet(int32_t index) const { return DataSet(index) != nullptr; }

BrelixData *ScriptEnv::DataSet(int32_t) const { return nullptr; }

void ScriptEnv::ResetChanged() {
  std::fill(setChanged.begin(), setChanged.end(), 0);
  changed = false;
}

void ScriptEnv::MarkSetChanged(int32_t index) {
  changed = true;
  if (index >= 0 && index < n)
    setChanged[static_cast<size_t>(index)] = 1;
}

void ScriptEnv::MarkArrayChanged(const Arry &array) {
  for (int32_t i = 0; i < n; ++i) {
    const d2DSet &s = sets[i];
    for (const Arry *column : {&s.X, &s.Y, &s.Z})
      if (column == &array || (column->Data() && column->Data() == array.Data()))
        setChanged[static_cast<size_t>(i)] = 1;
  }
}

bool ContextHasDataSet(int32_t index) {
  const ScriptContext *c = CurrentScriptContext();
  return c && c->env && c->env->HasDataSet(index);
}

BrelixData *ContextDataSet(int32_t index) {
  const ScriptContext *c = CurrentScriptContext();
  if (!c || !c->env || !c->env->dataList)
    throw MathError("In diesem Kontext kann nicht auf Datensätze zugegriffen werden!");
  BrelixData *d = c->env->DataSet(index);
  if (!d)
    throw MathError("Ungültiger Datensatzindex!");
  return d;
}

void ColumnReader(ScriptValue &result, int32_t, ScriptValue *, int32_t) {
  // result holds the column node's value: the data-set number and the column.
  const int32_t number = SvGet<int32_t>(result, 0);
  ContextDataSet(number - 1);
  throw MathError("Ungültiger Datensatzindex!");
}
