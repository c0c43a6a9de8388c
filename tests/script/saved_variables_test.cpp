// Variables through a project's xdf container and back.

#include "script_test_util.h"

#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "script/saved_variables.h"
#include "script/statements/statement_builtins.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

class SavedVariables : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    RegisterStatementBuiltins(); // the text operators build lists
  }
  std::string path = "/tmp/orv_script_vars_" + std::to_string(getpid()) + ".xdf";
  void TearDown() override {
    std::remove(path.c_str());
    ScriptTest::TearDown();
  }
};

TEST_F(SavedVariables, RoundTripThroughAContainer) {
  RunOk("VAR NUM = 2.5, TXT = \"Hallo\", ARR, LST = \"x\" / \"y\" / \"z\"");
  RunOk("ASSIGN(ARR, 1, 2, 3)");
  RunOk("HANDLE HW");
  SvMakeHandle(Slot("HW"), 20400, HandlePlot);
  RunOk("V3 = 7");
  {
    XtdDataFile file;
    ASSERT_EQ(file.Create(path.c_str(), 0, "t"), nullptr);
    NewStr warning;
    ASSERT_EQ(SaveVariables(file, 0, warning), nullptr);
    EXPECT_STREQ(warning.text, "");
    EXPECT_EQ(file.CountEntries(XDF_CMD_VARIABLE), 1u);
    EXPECT_EQ(file.CountEntries(XDF_ARRAY), 1u);
    EXPECT_EQ(file.CountEntries(XDF_STRINGS), 2u);
    file.Close(true);
  }
  SymbolTable::ClearAll();
  RunOk("V3 = 0, VAR OTHER = 1");
  XtdDataFile file;
  ASSERT_EQ(file.Open(path.c_str(), false), nullptr);
  NewStr warning;
  ASSERT_EQ(RestoreVariables(-1, file, warning, nullptr), nullptr);
  EXPECT_STREQ(warning.text, "");
  EXPECT_EQ(Value("NUM"), 2.5);
  EXPECT_EQ(Value("ARR[2]"), 3);
  EXPECT_EQ(Value("V3"), 7);
  EXPECT_STREQ(SvGet<const char *>(Slot("TXT")), "Hallo");
  EXPECT_EQ(Value("SHAPE(LST)[0]"), 3); // every entry of a text list
  EXPECT_EQ(Value("LEN(LST[2])"), 1);
  EXPECT_EQ(Slot("HW").kind, HandlePlot);
  EXPECT_EQ(SvHandleWindow(Slot("HW")), 20400);
  EXPECT_EQ(SymbolTable::Find("OTHER", symtab::kUis, symtab::kUie), 0);
  // The restored variables work in statements.
  RunOk("NUM += ARR[0]");
  EXPECT_EQ(Value("NUM"), 3.5);
}

TEST_F(SavedVariables, UnsavableVariablesAndAFullTableWarn) {
  RunOk("VAR A = 1, B = 2");
  ScriptValue &b = Slot("B");
  b.kind = SvForeignArray; // a view owned elsewhere is not saved
  SvPut<Arry *>(b, nullptr);
  {
    XtdDataFile file;
    ASSERT_EQ(file.Create(path.c_str(), 0, "t"), nullptr);
    NewStr warning;
    ASSERT_EQ(SaveVariables(file, 0, warning), nullptr);
    EXPECT_STREQ(warning.text, "Eine oder mehrere Variable konnten nicht gespeichert werden!");
    file.Close(true);
  }
  b = SvMakeNumber(0);
  b.kind = SvNumberRef;
  {
    XtdDataFile file;
    ASSERT_EQ(file.Open(path.c_str(), false), nullptr);
    NewStr warning;
    ASSERT_EQ(RestoreVariables(0, file, warning, nullptr), nullptr);
    EXPECT_STREQ(warning.text,
                 "Eine oder mehrere Referenzen konnten nicht wiederhergestellt werden!");
    EXPECT_EQ(Value("A"), 1);
  }
}

} // namespace
