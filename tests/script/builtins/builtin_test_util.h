#pragma once
// Helpers of the built-in function tests: array variables read back as vectors of doubles.

#include "../script_test_util.h"

#include <vector>

class BuiltinTest : public ScriptTest {
protected:
  // The variables the tests assign to are declared up front.
  void SetUp() override {
    ScriptTest::SetUp();
    for (const char *name : {"A", "B",  "CC", "D", "EE", "F", "I", "J", "L", "M", "N",
                             "P", "RR", "S",  "T", "W",  "X", "Y", "Z", "x", "y"})
      SymbolTable::FindOrAddVariable(name, SvNumberRef);
  }
  // Elements of the array variable name, in storage order, as doubles.
  static std::vector<double> Values(const char *name) {
    ScriptValue &v = Slot(name);
    EXPECT_EQ(v.kind, SvArrayVar) << name;
    std::vector<double> out;
    if (v.kind != SvArrayVar || !SvArrayPtr(v) || !SvArrayPtr(v)->Data())
      return out;
    Arry d(*SvArrayPtr(v), ArrDouble, 0);
    const double *p = reinterpret_cast<const double *>(d.FirstElementPtr());
    out.assign(p, p + d.Count());
    return out;
  }
  static std::vector<uint32_t> Counts(const char *name) {
    const Arry &a = *SvArrayPtr(Slot(name));
    uint32_t c[Arry::MaxRank];
    const int n = a.GetCounts(c);
    return std::vector<uint32_t>(c, c + n);
  }
  // Runs a line that must fail with the given message.
  void RunFails(const std::string &line, const char *message) {
    EXPECT_NE(Run(line), 0) << line;
    EXPECT_STREQ(LastScriptMessage(), message) << line;
  }
};

using V = std::vector<double>;
