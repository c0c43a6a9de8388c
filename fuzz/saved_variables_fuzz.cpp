// Restores the command language's variables from a container written from the input, then
// reads every variable of the table through the interpreter and saves the table again, so a
// value restored with a kind its payload cannot back shows up when used. The last byte chooses
// the entry (the next variables entry or the first), whether data sets are at hand for column
// references, and a second restore from the same container. Any crash, hang or runaway
// allocation is a finding.

#include "base/array/arry.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "datasets/model/data_head.h"
#include "script/saved_variables.h"
#include "script/script_context.h"
#include "script/script_run.h"
#include "script/symbol_table.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string TempName(const char *tag) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "/tmp/saved_variables_fuzz_%s_XXXXXX", tag);
  const int fd = mkstemp(pattern);
  if (fd >= 0)
    close(fd);
  return pattern;
}

// Two data sets with columns of 8 values, for references to data-set columns.
ScriptEnv &DataSets() {
  static DDataHead list;
  static ScriptEnv env;
  if (!list.count && list.InsertNew(0, 2)) {
    for (uint32_t i = 0; i < 2; ++i) {
      BrelixData *d = list.GetAt(i);
      Arry x(ArrDouble, 8u), y(ArrDouble, 8u);
      x.FillLinear(0, 1);
      y.FillLinear(1, 2);
      d->X.Swap(x);
      d->Y.Swap(y);
    }
    env.SetDataList(&list);
  }
  return env;
}

// Every named entry of the predeclared and the user section, read as an expression.
void ReadBack(ScriptEnv *env) {
  for (int32_t i = symtab::kScs + 1; i < symtab::kUie; ++i) {
    if (i == symtab::kSce || i == symtab::kUis)
      continue;
    const SymbolEntry &e = SymbolTable::At(i);
    char name[sizeof e.name + 1] = {};
    std::memcpy(name, e.name, sizeof e.name);
    if (!name[0])
      continue;
    double d = 0;
    EvalTextExpression(name, env, &d, 0);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string in = TempName("in"), out = TempName("out");
  FILE *f = std::fopen(in.c_str(), "wb");
  if (!f)
    return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const uint8_t flags = size ? data[size - 1] : 0;
  ScriptEnv *env = (flags & 2) ? &DataSets() : nullptr;

  {
    XtdDataFile container;
    if (container.Open(in.c_str(), false) == nullptr) {
      NewStr warning;
      RestoreVariables((flags & 1) ? 0 : -1, container, warning, env);
      if (flags & 4)
        RestoreVariables(-1, container, warning, env);
      container.Close(false);
      ReadBack(env);
      XtdDataFile again;
      std::remove(out.c_str()); // Create refuses an existing file
      if (again.Create(out.c_str(), 0, "F") == nullptr) {
        SaveVariables(again, 0, warning);
        again.Close(true);
      }
    }
  }
  SymbolTable::ClearAll();
  ClearScriptCache();
  return 0;
}
