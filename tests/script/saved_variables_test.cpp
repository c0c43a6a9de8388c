// Variables through a project's xdf container and back.

#include "script_test_util.h"

#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "script/saved_variables.h"
#include "script/statements/statement_builtins.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class SavedVariables : public ScriptTest {
protected:
  void SetUp() override {
    ScriptTest::SetUp();
    RegisterStatementBuiltins(); // the text operators build lists
  }
  std::string path = (std::filesystem::temp_directory_path() /
                      ("orv_script_vars_" + std::to_string(getpid()) + ".xdf"))
                         .string();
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

// A variables entry with one item of the given kind and payload, written byte by byte.
void WriteItem(const std::string &path, const char *name, int16_t kind, const uint8_t (&payload)[8],
               bool predeclared = false) {
  unsigned char block[20 + 26] = {};
  block[2] = 20;
  block[12] = 1; // one item
  block[16] = predeclared ? 1 : 0;
  std::memcpy(block + 20, name, std::strlen(name));
  block[36] = static_cast<unsigned char>(kind);
  block[37] = static_cast<unsigned char>(static_cast<uint16_t>(kind) >> 8);
  std::memcpy(block + 38, payload, 8);
  std::remove(path.c_str());
  XtdDataFile file;
  ASSERT_EQ(file.Create(path.c_str(), 0, "t"), nullptr);
  ASSERT_EQ(file.WriteBlob(XDF_CMD_VARIABLE, block, sizeof block, 0), nullptr);
  file.Close(true);
}

TEST_F(SavedVariables, AStoredItemNeverCarriesAnAddress) {
  const uint8_t address[8] = {0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41};
  // Kinds whose payload would be a pointer or a source offset, and kinds that do not exist:
  // the entry is refused as damaged and no variable changes.
  const int16_t damaged[] = {SvElementRef, SvTempArray, SvSourceText, SvStaticText, 18, -1};
  for (const int16_t kind : damaged) {
    WriteItem(path, "P", kind, address);
    RunOk("VAR KEEP = 5");
    XtdDataFile file;
    ASSERT_EQ(file.Open(path.c_str(), false), nullptr);
    NewStr warning;
    EXPECT_STREQ(RestoreVariables(0, file, warning, nullptr), "Datentyp nicht bekannt") << kind;
    EXPECT_EQ(Value("KEEP"), 5) << kind;
    EXPECT_EQ(SymbolTable::Find("P", symtab::kUis, symtab::kUie), 0) << kind;
  }
  // A nameless item goes to no variable (a nameless slot would outlive every clearing).
  const uint8_t two[8] = {0, 0, 0, 0, 0, 0, 0, 0x40};
  WriteItem(path, "", SvNumber, two);
  {
    XtdDataFile file;
    ASSERT_EQ(file.Open(path.c_str(), false), nullptr);
    NewStr warning;
    EXPECT_EQ(RestoreVariables(0, file, warning, nullptr), nullptr);
    EXPECT_STREQ(warning.text, "Nicht alle Daten und Referenzen konnten wiederhergestellt werden!");
  }
  // Of the predeclared entries only the variables take a value: every other one keeps its own
  // (a reader of a system value would take the stored bytes for an address).
  for (int32_t i = symtab::kScs + 1; i < symtab::kSce; ++i) {
    const SymbolEntry &e = SymbolTable::At(i);
    if (!e.name[0] || e.handler == SymbolTable::At(symtab::kV0).handler)
      continue;
    const std::string name(e.name, strnlen(e.name, sizeof e.name));
    const ScriptValue before = e.value;
    WriteItem(path, name.c_str(), SvNumberRef, address, true);
    XtdDataFile file;
    ASSERT_EQ(file.Open(path.c_str(), false), nullptr);
    NewStr warning;
    EXPECT_EQ(RestoreVariables(0, file, warning, nullptr), nullptr) << name;
    EXPECT_EQ(SymbolTable::At(i).value.kind, before.kind) << name;
    EXPECT_EQ(std::memcmp(SymbolTable::At(i).value.payload, before.payload, 8), 0) << name;
  }
  // A handle is rebuilt from its numbers: the slot field names its own variable.
  const uint8_t handle[8] = {0xFF, 0x7F, 0xB4, 0x4F, 0x41, 0x41, 0x41, 0x41}; // window 20404
  WriteItem(path, "HP", HandlePlot, handle); // not "H": Planck's constant keeps its name
  XtdDataFile file;
  ASSERT_EQ(file.Open(path.c_str(), false), nullptr);
  NewStr warning;
  ASSERT_EQ(RestoreVariables(0, file, warning, nullptr), nullptr);
  const int32_t h = SymbolTable::Find("HP", symtab::kUis, symtab::kUie);
  ASSERT_GT(h, 0);
  const ScriptValue &v = SymbolTable::At(h).value;
  EXPECT_EQ(v.kind, HandlePlot);
  EXPECT_EQ(SvHandleWindow(v), 20404);
  EXPECT_EQ(SvHandleSlot(v), h);
}

} // namespace

// A stored name takes a variable only where VAR would: the names of built-ins, constants,
// keywords and columns, and what is no name at all, stay what they are.
TEST_F(SavedVariables, StoredNamesNeverHideBuiltIns) {
  const uint8_t seven[8] = {0, 0, 0, 0, 0, 0, 0x1C, 0x40};
  for (const char *name : {"SQRT", "EXEC", "DELETE", "PI", "H", "VAR", "X1", "1A", "A B", "+"}) {
    WriteItem(path, name, SvNumber, seven);
    XtdDataFile file;
    ASSERT_EQ(file.Open(path.c_str(), false), nullptr);
    NewStr warning;
    EXPECT_EQ(RestoreVariables(0, file, warning, nullptr), nullptr) << name;
    EXPECT_STREQ(warning.text, "Nicht alle Daten und Referenzen konnten wiederhergestellt werden!")
        << name;
    EXPECT_EQ(SymbolTable::Find(name, symtab::kUis, symtab::kUie), 0) << name;
  }
  EXPECT_EQ(Value("SQRT(16)"), 4);
  WriteItem(path, "SQRT2", SvNumber, seven);
  XtdDataFile file;
  ASSERT_EQ(file.Open(path.c_str(), false), nullptr);
  NewStr warning;
  EXPECT_EQ(RestoreVariables(0, file, warning, nullptr), nullptr);
  EXPECT_EQ(Value("SQRT2"), 7);
}
