// Array operators of the command language on a million doubles: AX + BX and AX * 2, each stored into
// a result variable of the same shape (one statement; the parse is cached).

#include "base/array/arry.h"
#include "script/script_run.h"
#include "script/script_values.h"
#include "script/symbol_table.h"

#include <benchmark/benchmark.h>

namespace {

constexpr uint32_t kCount = 1000000;

void PutArray(const char *name, double start) {
  ScriptValue &slot = SymbolTable::At(SymbolTable::Find(name, symtab::kUis, symtab::kUie)).value;
  slot.ReleaseStorage();
  Arry *a = new Arry(ArrDouble, kCount);
  a->FillLinear(start, start + kCount - 1);
  slot.kind = SvArrayVar;
  SvPut<Arry *>(slot, a);
}

void SetUpArrays() {
  SymbolTable::ClearAll();
  RunScriptLine("VAR AX, BX, RX", nullptr, nullptr, nullptr, false);
  PutArray("AX", 0);
  PutArray("BX", 1);
  PutArray("RX", 0);
}

void RunLine(benchmark::State &state, const char *line) {
  SetUpArrays();
  for (auto _ : state)
    if (RunScriptLine(line, nullptr, nullptr, nullptr, false) != 0)
      state.SkipWithError(LastScriptMessage());
  state.SetItemsProcessed(state.iterations() * kCount);
  SymbolTable::ClearAll();
}

void BM_ScriptArrayPlusArray(benchmark::State &state) { RunLine(state, "RX = AX + BX"); }
BENCHMARK(BM_ScriptArrayPlusArray)->Unit(benchmark::kMicrosecond);

void BM_ScriptArrayTimesNumber(benchmark::State &state) { RunLine(state, "RX = AX * 2"); }
BENCHMARK(BM_ScriptArrayTimesNumber)->Unit(benchmark::kMicrosecond);

} // namespace
