// Arbitrary statement text through the whole interpreter: lexer, parser, evaluator.

#include "script/script_run.h"
#include "script/symbol_table.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 4000) // the command window's longest line
    return 0;
  static int runs = 0;
  if (++runs % 64 == 0) {
    SymbolTable::ClearAll(); // keep the variable table from filling up for good
    ClearScriptCache();
  }
  const std::string line(reinterpret_cast<const char *>(data), size);
  RunScriptLine(line.c_str(), nullptr, nullptr, nullptr, false);
  double d;
  EvalTextExpression(line.c_str(), nullptr, &d, 0);
  return 0;
}
