#pragma once
// Helpers of the interpreter tests: a clean symbol table per test and short forms of the
// entry points.

#include "base/array/arry.h"
#include "base/text/any_error.h"
#include "script/script_run.h"
#include "script/script_values.h"
#include "script/symbol_table.h"

#include <gtest/gtest.h>

#include <string>

class ScriptTest : public ::testing::Test {
protected:
  void SetUp() override {
    SymbolTable::ClearAll();
    for (int i = 0; i < 10; ++i) {
      ScriptValue &v = SymbolTable::At(symtab::kV0 + i).value;
      v = SvMakeNumber(0);
      v.kind = SvNumberRef;
    }
    ClearScriptCache();
  }
  void TearDown() override { SymbolTable::ClearAll(); }

  int32_t Run(const std::string &line) {
    return RunScriptLine(line.c_str(), nullptr, nullptr, nullptr, false);
  }
  void RunOk(const std::string &line) {
    ASSERT_EQ(Run(line), 0) << line << ": " << LastScriptMessage();
  }
  // Value of an expression (evaluated as an expression text).
  double Value(const std::string &expression) {
    double d = -12345;
    const char *error = EvalTextExpression(expression.c_str(), nullptr, &d, 0);
    EXPECT_EQ(error, nullptr) << expression << ": " << (error ? error : "");
    return d;
  }
  static ScriptValue &Slot(const char *name) {
    const int32_t i = SymbolTable::Find(name, symtab::kScs, symtab::kUie);
    EXPECT_GT(i, 0) << name;
    return SymbolTable::At(i > 0 ? i : 0).value;
  }
  // Puts a new array variable of the given shape (counts) into the table, filled 0, 1, 2, ...
  static Arry &MakeArrayVar(const char *name, std::initializer_list<uint32_t> counts,
                            ArryType type = ArrDouble) {
    const int32_t i = SymbolTable::FindOrAddVariable(name, SvNumberRef);
    ScriptValue &slot = SymbolTable::At(i).value;
    slot.ReleaseStorage();
    Arry *a = new Arry(type, static_cast<int>(counts.size()), counts.begin());
    const uint32_t n = a->Count();
    Arry ramp(ArrDouble, n);
    for (uint32_t k = 0; k < n; ++k)
      reinterpret_cast<double *>(ramp.FirstElementPtr())[k] = k;
    Arry flat(type, 1, &n);
    flat.SetValues(ramp);
    std::memcpy(a->FirstElementPtr(), flat.FirstElementPtr(), size_t{n} * a->ElementSize());
    slot.kind = SvArrayVar;
    SvPut<Arry *>(slot, a);
    return *a;
  }
};
