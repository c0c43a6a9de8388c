// Declarations, the variable table and dynamic typing by assignment.

#include "script_test_util.h"

#include "base/text/new_str.h"

namespace {

using Variables = ScriptTest;

// Runs script lines that declare, assign, index and remove variables, then looks at the values,
// the kind of each slot and the symbol table. Arrays come from MakeArrayVar, which numbers the
// elements 0, 1, 2 and so on row by row; the expected sums below rest on that. An assignment can
// change what a slot holds, so the tests fetch the slot again after it instead of keeping an old
// array reference.
double Element(const Arry &a, int32_t i) {
  return SvElementAsDouble(a.ElementPtr(&i, 0), a.Type());
}

// A declaration is also an expression whose value is that of its last variable, so V0 becomes 2.
// UNDEF tells whether there was something to remove: 1 the first time, 0 the second. After that
// the bare name is a syntax error.
TEST_F(Variables, DeclarationsUndefAndIsdef) {
  RunOk("V0 = (VAR A = 1, B, CC(2))");
  EXPECT_EQ(Value("V0"), 2);
  EXPECT_EQ(Value("A"), 1);
  EXPECT_EQ(Value("B"), 0);
  EXPECT_EQ(Value("CC"), 2);
  RunOk("V1 = ISDEF(A), V2 = ISDEF A, V3 = ISDEF \"A\", V4 = ISDEF(NOPE), V5 = ISDEF \"X7\"");
  for (const char *v : {"V1", "V2", "V3", "V5"})
    EXPECT_EQ(Value(v), 1) << v;
  EXPECT_EQ(Value("V4"), 0);
  RunOk("V6 = UNDEF CC");
  EXPECT_EQ(Value("V6"), 1);
  RunOk("V6 = UNDEF CC");
  EXPECT_EQ(Value("V6"), 0);
  EXPECT_EQ(Run("CC"), ScriptSyntaxError);
  EXPECT_STREQ(LastScriptMessage(), "\nSyntaxfehler:  CC...   <<--  Unbekanntes Symbol");
  // Names are case-insensitive.
  RunOk("var lower = 4");
  EXPECT_EQ(Value("LOWER"), 4);
}

// UsedSlots gives the end of the used range, not the number of variables, so a hole in the middle
// does not lower it.
TEST_F(Variables, TableHoldsAtMost171UserVariables) {
  for (int i = 0; i < 171; ++i)
    ASSERT_EQ(Run("VAR N" + std::to_string(i)), 0) << i;
  EXPECT_EQ(Run("VAR ONEMORE"), ScriptSyntaxError);
  EXPECT_STREQ(LastScriptMessage(),
               "\nSyntaxfehler:  VAR ONEMORE...   <<--  Zu viele Einträge in der Symboltabelle");
  // A hole is reused without changing the count; removing the last shrinks over holes.
  RunOk("UNDEF N5");
  EXPECT_EQ(SymbolTable::UsedSlots(), 171);
  RunOk("VAR HOLE");
  EXPECT_EQ(SymbolTable::UsedSlots(), 171);
  RunOk("UNDEF N169");
  // N169 is already a hole, so removing N170 steps back over both and leaves 169.
  RunOk("UNDEF N170");
  EXPECT_EQ(SymbolTable::UsedSlots(), 169);
  RunOk("UNDEF N168");
  EXPECT_EQ(SymbolTable::UsedSlots(), 168);
  // Going upwards, N160 to N166 become holes and N167, then the last one, takes them all along:
  // 160 remain. N159 makes it 159.
  for (int i = 160; i < 168; ++i)
    RunOk("UNDEF N" + std::to_string(i));
  RunOk("UNDEF N159");
  EXPECT_EQ(SymbolTable::UsedSlots(), 159);
}

// Kind 1 covers numbers and texts, kind 2 handles. V0 is not a declared variable and keeps its 9.
// Find gives 0 for a name that is absent.
TEST_F(Variables, ClearingByKindKeepsTheOtherKind) {
  RunOk("VAR NUM = 3, T = \"x\"");
  RunOk("HANDLE HW");
  RunOk("V0 = 9");
  SymbolTable::ClearVariables(1);
  EXPECT_EQ(SymbolTable::Find("NUM", symtab::kUis, symtab::kUie), 0);
  EXPECT_EQ(SymbolTable::Find("T", symtab::kUis, symtab::kUie), 0);
  EXPECT_GT(SymbolTable::Find("HW", symtab::kUis, symtab::kUie), 0);
  EXPECT_EQ(Value("V0"), 9);
  RunOk("VAR NUM = 3");
  SymbolTable::ClearVariables(2);
  EXPECT_EQ(SymbolTable::Find("HW", symtab::kUis, symtab::kUie), 0);
  EXPECT_GT(SymbolTable::Find("NUM", symtab::kUis, symtab::kUie), 0);
}

// The slot's kind follows the value, with one exception: a plain number assigned to an array fills
// it and keeps it an array. To get a number back, ASSIGN with a single value is needed.
TEST_F(Variables, AssignmentChangesTheVariablesKind) {
  RunOk("VAR S = 5, A");
  RunOk("ASSIGN(A, 1, 2)");
  RunOk("S = A");
  ASSERT_EQ(Slot("S").kind, SvArrayVar);
  EXPECT_EQ(SvArrayPtr(Slot("S"))->Count(), 2u);
  RunOk("S = 0"); // a number fills the array
  ASSERT_EQ(Slot("S").kind, SvArrayVar);
  EXPECT_EQ(Element(*SvArrayPtr(Slot("S")), 0), 0);
  EXPECT_EQ(Element(*SvArrayPtr(Slot("S")), 1), 0);
  EXPECT_EQ(Element(*SvArrayPtr(Slot("A")), 1), 2); // A keeps its own data
  RunOk("ASSIGN(S, 7)");
  ASSERT_EQ(Slot("S").kind, SvNumberRef);
  EXPECT_EQ(Value("S"), 7);
  // A doubled quote inside a text stands for one quote, and neighbouring texts separated by blanks
  // are joined, which gives text"qr.
  RunOk("S = \"text\"\"q\"  \"r\"");
  ASSERT_EQ(Slot("S").kind, SvTextVar);
  EXPECT_STREQ(SvGet<const char *>(Slot("S")), "text\"qr");
  RunOk("S = 2");
  ASSERT_EQ(Slot("S").kind, SvNumberRef);
  EXPECT_EQ(Value("S"), 2);
  RunOk("A = \"t\""); // an array variable becomes a text
  EXPECT_EQ(Slot("A").kind, SvTextVar);
  // Vector ASSIGN joins numbers and one-dimensional arrays.
  RunOk("VAR V3E");
  // S becomes 1, then 2, 3, 4 from V3E, then 4: five elements, with 4 at both index 3 and index 4.
  RunOk("ASSIGN(V3E, 2, 3, 4), ASSIGN(S, 1, V3E, 4)");
  ASSERT_EQ(Slot("S").kind, SvArrayVar);
  const Arry &s = *SvArrayPtr(Slot("S"));
  ASSERT_EQ(s.Count(), 5u);
  EXPECT_EQ(Element(s, 0), 1);
  EXPECT_EQ(Element(s, 3), 4);
  EXPECT_EQ(Element(s, 4), 4);
  EXPECT_EQ(Run("ASSIGN(S)"), ScriptMathError);
  EXPECT_STREQ(LastScriptMessage(), "Zu wenige Parameter!");
  EXPECT_EQ(Run("ASSIGN(3, 1, 2)"), ScriptMathError);
  EXPECT_STREQ(LastScriptMessage(), "Vektor-Assign() ist nur für lokale Variablen möglich!");
  EXPECT_EQ(Run("ASSIGN(S, 1, \"x\")"), ScriptMathError);
  EXPECT_STREQ(LastScriptMessage(), "Skalar oder eindimensionales Array erwartet!");
}

// ROW has as many elements as M has columns, so it is repeated in each row and element (2, 1) is
// ROW[1] = 1. W with 5 elements does not fit, and M takes over its shape.
TEST_F(Variables, ArrayAssignmentBroadcastsOrReplaces) {
  Arry &m = MakeArrayVar("M", {4, 3});
  MakeArrayVar("ROW", {3});
  MakeArrayVar("W", {5});
  RunOk("M = ROW"); // a row spreads over every row
  int32_t idx[2] = {2, 1};
  EXPECT_EQ(SvElementAsDouble(m.ElementPtr(idx, 1), m.Type()), 1);
  RunOk("M = W"); // another shape: M becomes a copy
  EXPECT_EQ(SvArrayPtr(Slot("M"))->Rank(), 1);
  EXPECT_EQ(SvArrayPtr(Slot("M"))->Count(), 5u);
  EXPECT_EQ(Run("V0 = W"), 0);
  // Plain assignment may turn the number V1 into an array, whereas += on a number, the first case
  // below, refuses one.
  EXPECT_EQ(Run("V1 = 1, V1 = W, V1 = 3, V1[0] + V1[4]"), 0);
  struct Case {
    const char *line;
    const char *message;
  } errors[] = {
      {"V2 = 0, V2 += W", "Die Zuweisung eines Arrays an einen Skalar ist nicht sinnvoll!"},
      {"W + 1 = 2", "Die Zuweisung an temporäre Felder ist nicht sinnvoll!"},
      {"\"a\" = 2", "Die Zuweisung an Zahlenwerte ist nicht sinnvoll!"},
      {"5 = \"a\"", "Die Zuweisung eines Strings ist hier nicht möglich!"},
      {"5 += 1", "Diese Zuweisung ist nicht möglich!"},
  };
  for (const auto &e : errors) {
    EXPECT_EQ(Run(e.line), ScriptMathError) << e.line;
    EXPECT_STREQ(LastScriptMessage(), e.message) << e.line;
  }
}

// Negative indices count from the end: M[1, -1] is column 3, 4 + 3 = 7. An omitted index keeps
// that dimension, so M[, 2] is a column whose entry 1 is 6. Temporary results such as M + 1 can be
// indexed as well.
TEST_F(Variables, IndexingWithNegativeAndOmittedIndices) {
  MakeArrayVar("M", {3, 4}); // row r, column c holds 4 r + c
  MakeArrayVar("I", {3}, ArrInt);
  struct Case {
    const char *text;
    double value;
  } cases[] = {
      {"M[1, 2]", 6},   {"M[1, -1]", 7},   {"M[-1, 0]", 8}, {"M[1][2]", 6},
      {"M[, 2][1]", 6}, {"M[2, ][3]", 11}, {"I[-1]", 2},    {"(M + 1)[2, 3]", 12},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Value(c.text), c.value) << c.text;
  // Views share the data, so assignments through them reach the array.
  RunOk("M[1, 2] = 50, M[2][0] = 60, M[0] = -1");
  EXPECT_EQ(Value("M[1, 2]"), 50);
  EXPECT_EQ(Value("M[2, 0]"), 60);
  // M[0] = -1 sets the whole row through the view.
  EXPECT_EQ(Value("M[0, 3]"), -1);
  // An element of an integer array is written in its own type.
  RunOk("I[1] = 7.9, I += 0.6");
  // 7.9 is cut to 7, and 7 + 0.6 is cut to 7 again.
  EXPECT_EQ(Value("I[1]"), 7);
  RunOk("I[0] += 2.5");
  // Element 0 was still 0 after += 0.6, and 0 + 2.5 is cut to 2.
  EXPECT_EQ(Value("I[0]"), 2);
  double d;
  EXPECT_STREQ(EvalTextExpression("M[1]", nullptr, &d, 0),
               "Das Ergebnis ist kein skalarer Zahlenwert!");
}

TEST_F(Variables, CompoundAssignment) {
  MakeArrayVar("M", {4, 3});
  MakeArrayVar("ROW", {3});
  MakeArrayVar("L", {4});
  // The steps give 3, 12, 10 and 2.
  RunOk("VAR S = 1, S += 2, S *= 4, S -= 2, S /= 5");
  EXPECT_EQ(Value("S"), 2);
  RunOk("M += ROW"); // element (r, c) = 3 r + c + c
  EXPECT_EQ(Value("M[3, 2]"), 13);
  // L has 4 elements like M has rows, but shapes are matched at the last dimension, which is 3.
  EXPECT_EQ(Run("M += L"), ScriptArrayError);
  EXPECT_STREQ(LastScriptMessage(), ArryError::MessageOf(10));
  // With + the smaller array may not stand on the left, while ** and == below accept it there.
  EXPECT_EQ(Run("V0 = ROW + M"), ScriptArrayError);
  // M now holds 3 r + 2 c, so the terms are 3 > 0, 1 ** 2 and 0 == 0, each giving 1.
  RunOk("V0 = (M > ROW)[1, 0] + (ROW ** M)[0, 1] + (ROW == M)[0, 0]");
  EXPECT_EQ(Value("V0"), 3);
  RunOk("V1 = 5, V1 += ROW[2]");
  EXPECT_EQ(Value("V1"), 7);
}

} // namespace
