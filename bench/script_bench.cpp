// The interpreter on a loop body: S += A[I] * 2 over a million elements, one statement run per
// element as the block runner does it (the statement is parsed once and taken from the cache).

#include "base/array/arry.h"
#include "script/script_run.h"
#include "script/script_values.h"
#include "script/symbol_table.h"

#include <benchmark/benchmark.h>

namespace {

void SetUpVariables(uint32_t n) {
  SymbolTable::ClearAll();
  RunScriptLine("VAR S = 0, I = 0, A", nullptr, nullptr, nullptr, false);
  ScriptValue &slot = SymbolTable::At(SymbolTable::Find("A", symtab::kUis, symtab::kUie)).value;
  slot.ReleaseStorage();
  Arry *a = new Arry(ArrDouble, n);
  a->FillLinear(0, n - 1);
  slot.kind = SvArrayVar;
  SvPut<Arry *>(slot, a);
}

void BM_ScriptLoopBody(benchmark::State &state) {
  constexpr uint32_t n = 1000000;
  SetUpVariables(n);
  for (auto _ : state) {
    RunScriptLine("S = 0, I = 0", nullptr, nullptr, nullptr, false);
    for (uint32_t i = 0; i < n; ++i) {
      RunScriptLine("S += A[I] * 2", nullptr, nullptr, nullptr, false);
      RunScriptLine("I += 1", nullptr, nullptr, nullptr, false);
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  SymbolTable::ClearAll();
}
BENCHMARK(BM_ScriptLoopBody)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same body as one statement per element (index advanced in the statement itself).
void BM_ScriptOneStatement(benchmark::State &state) {
  constexpr uint32_t n = 1000000;
  SetUpVariables(n);
  for (auto _ : state) {
    RunScriptLine("S = 0, I = 0", nullptr, nullptr, nullptr, false);
    for (uint32_t i = 0; i < n; ++i)
      RunScriptLine("S += A[I] * 2, I += 1", nullptr, nullptr, nullptr, false);
  }
  state.SetItemsProcessed(state.iterations() * n);
  SymbolTable::ClearAll();
}
BENCHMARK(BM_ScriptOneStatement)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
