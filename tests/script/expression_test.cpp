// Expressions through the whole interpreter: lexer, parser, evaluator and operators.

#include "script_test_util.h"

#include <cmath>
#include <limits>

namespace {

using Expressions = ScriptTest;

// The table pins down binding and rounding. 2**3**2 is 64 because powers group from the left
// (8**2), and -2**2 is 4 because the sign binds tighter than the power. ^ is exclusive or and
// binds tighter than |, so 1 | 2 ^ 3 is 1 | 1. 7.5 % 2 gives 0, as 8 % 2 does, whereas ~2.7 gives
// -3, which is ~2. A true left side of || comes back unchanged (5 || 0 is 5), but a true right
// side becomes 1.
TEST_F(Expressions, ValuesOfExpressionTexts) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *text;
    double value;
  } cases[] = {
      {"1 + 2 * 3", 7},
      {"2**3**2", 64},
      {"2 - 3 - 4", -5},
      {"8 / 2 / 2", 2},
      {"(1, 2) + 1", 3},
      {"-2**2", 4},
      {"-(2 + 3)", -5},
      {"3 - -2", 5},
      {"2*-3", -6},
      {"- -2", 2},
      {"+4", 4},
      {"1 | 2 ^ 3", 1},
      {"6 & 3 | 8", 10},
      {"1 + 2 == 3", 1},
      {"2 < 3 == 1", 1},
      {"3 > 2", 1},
      {"2 >= 3", 0},
      {"2 <= 2", 1},
      {"7 % 0", 0},
      {"-7 % 3", -1},
      {"7.5 % 2", 0},
      {"2.5 & 1", 1},
      {"~2.7", -3},
      {"~0", -1},
      {"!0", 1},
      {"!3", 0},
      {"5 || 0", 5},
      {"0 || 5", 1},
      {"0 && 5", 0},
      {"2 && 5", 1},
      {"+NAN && 1", 1},
      {"!+NAN", 0},
      {"+NAN == +NAN", 0},
      {"+NAN != +NAN", 1},
      {"1 / 0", inf},
      {"-1 / 0", -inf},
      {"-INF", -inf},
      {"+INF > 1E308", 1},
      {"0x1F", 31},
      {"0xff", 255},
      {"0b1010'0101", 165},
      {"0x", 0},
      {"1.5E2", 150},
      {"2.5e-1", 0.25},
      {".5", 0.5},
      {"PI", 3.141592653589793},
      {"E", 2.718281828459045},
      {"G", 6.6743e-11},
      {"EPS0", 8.85418781762e-12},
      {"fcs", 9192631770.0},
      {"Kcd", 683},
      {"  = 2 * PI", 6.283185307179586},
      {"1 // a comment", 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Value(c.text), c.value) << c.text;
  // NaN compares unequal even to itself, so these two cannot be rows of the table, which is
  // checked with EXPECT_EQ.
  EXPECT_TRUE(std::isnan(Value("0 / 0")));
  EXPECT_TRUE(std::isnan(Value("-NAN")));
}

// The excerpt in each message ends ten characters after the start of the offending token, or at
// the end of the line. In VAR ABCDEFGHIJKLMNOP the name starts at position 4, so 14 characters are
// shown. Spacing matters to the lexer: in V0+INF the sign belongs to the constant, leaving two
// operands without an operator, while in V0 + INF the bare INF is an unknown name.
TEST_F(Expressions, SyntaxErrorsGiveCodeAndExactMessage) {
  struct Case {
    const char *line;
    const char *message;
  } cases[] = {
      {"1 2", "\nSyntaxfehler:  1 2...   <<--  Operator erwartet"},
      {"1 +", "\nSyntaxfehler:  1 +...   <<--  Unbekanntes Symbol"},
      {"UNKNOWN + 1", "\nSyntaxfehler:  UNKNOWN + ...   <<--  Unbekanntes Symbol"},
      {"1 # 2", "\nSyntaxfehler:  1 # 2...   <<--  Unbekanntes Zeichen"},
      {"1 ++ 2", "\nSyntaxfehler:  1 ++ 2...   <<--  Unbekanntes Zeichen"},
      {"(1", "\nSyntaxfehler:  (1...   <<--  ')' erwartet (zu viele Parameter?)"},
      {"V0[]", "\nSyntaxfehler:  V0[]...   <<--  Operator erwartet"},
      {"V0[1", "\nSyntaxfehler:  V0[1...   <<--  ')' erwartet (zu viele Parameter?)"},
      {"SIN + 1", "\nSyntaxfehler:  SIN + 1...   <<--  '(' erwartet"},
      {"V0.PI", "\nSyntaxfehler:  V0.PI...   <<--  OO-Notation ist an dieser Stelle nicht möglich"},
      {"SORT(1)",
       "\nSyntaxfehler:  SORT(1)...   <<--  Diese Funktion kann nur auf Objekte angewandt werden"},
      {"MID(1,2,3,4)",
       "\nSyntaxfehler:  MID(1,2,3,4)...   <<--  ')' erwartet (zu viele Parameter?)"},
      {"V0+INF", "\nSyntaxfehler:  V0+INF...   <<--  Operator erwartet"},
      {"V0 + INF", "\nSyntaxfehler:  V0 + INF...   <<--  Unbekanntes Symbol"},
      {"VAR ABCDEFGHIJKLMNOP",
       "\nSyntaxfehler:  VAR ABCDEFGHIJ...   <<--  Der Bezeichner ist zu lang"},
      {"VAR SIN", "\nSyntaxfehler:  VAR SIN...   <<--  Der Bezeichner wird schon verwendet"},
      {"VAR X1", "\nSyntaxfehler:  VAR X1...   <<--  Der Bezeichner wird schon verwendet"},
      {"VAR 5", "\nSyntaxfehler:  VAR 5...   <<--  Kein gültiger Bezeichner"},
      {"VAR", "\nSyntaxfehler:  VAR...   <<--  Bezeichner erwartet"},
      {"UNDEF SIN", "\nSyntaxfehler:  UNDEF SIN...   <<--  Der Bezeichner wird schon verwendet"},
      {"V0 = 1;;  ", "ok"},
  };
  for (const Case &c : cases) {
    const int32_t code = Run(c.line);
    // The text "ok" is a marker for a line that must run. Only its result code is checked, as
    // there is no message to compare.
    if (std::string(c.message) == "ok") {
      EXPECT_EQ(code, 0) << c.line;
      continue;
    }
    EXPECT_EQ(code, ScriptSyntaxError) << c.line;
    EXPECT_STREQ(LastScriptMessage(), c.message) << c.line;
  }
}

// For an error far into the line the excerpt starts 40 characters before the token and gets
// leading dots. With the token at 100 it starts at 60; substr asks for 50 characters but stops at
// the end of the line, leaving 41.
TEST_F(Expressions, LongLineShowsExcerptAroundTheError) {
  std::string line = "V0 = 1";
  line += std::string(94, ' ');
  line += "2";
  ASSERT_EQ(line.size(), 101u); // error token at position 100
  EXPECT_EQ(Run(line), ScriptSyntaxError);
  const std::string expected =
      "\nSyntaxfehler:  ..." + line.substr(60, 50) + "...   <<--  Operator erwartet";
  EXPECT_EQ(LastScriptMessage(), expected);
  // A name of exactly 15 characters is accepted.
  EXPECT_EQ(Run("VAR ABCDEFGHIJKLMNO = 2"), 0);
}

// The rows run in order on the same variables. A has one dimension of three elements, so A[5] is
// out of range and A[1, 1] has an index too many.
TEST_F(Expressions, RuntimeErrorsGiveResultCodes) {
  MakeArrayVar("A", {3});
  struct Case {
    const char *line;
    int32_t code;
    const char *message;
  } cases[] = {
      {"5 = 3", ScriptMathError, "Die Zuweisung an Zahlenwerte ist nicht sinnvoll!"},
      {"A[5]", ScriptArrayError, nullptr},
      {"A[1, 1]", ScriptArrayError, nullptr},
      {"OPTICS(1)", ScriptOtherError, "Diese Funktion ist hier nicht erlaubt!"},
      {"V1 = \"x\", V1 - 1", ScriptMathError, "Numerischer Parameter erwartet!"},  // "+" joins texts
      {"V2 = A", 0, nullptr},
      {"V3 = A + 1", 0, nullptr},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Run(c.line), c.code) << c.line;
    // A null message means that only the result code is checked for this row.
    if (c.message) {
      EXPECT_STREQ(LastScriptMessage(), c.message) << c.line;
    }
  }
}

TEST_F(Expressions, ShortCircuitSkipsTheRightOperand) {
  // Static, because the handler below is a lambda without captures and can still reach it. It
  // keeps its value when the test is repeated in one process, hence the reset.
  static int calls;
  calls = 0;
  ASSERT_TRUE(SymbolTable::SetHandler("CLOCK", [](ScriptValue &r, int32_t, ScriptValue *, int32_t) {
    ++calls;
    SvSetNumber(r, 7);
  }));
  RunOk("V0 = 0 && CLOCK(), V1 = 1 || CLOCK()");
  EXPECT_EQ(calls, 0);
  // Here the left sides do not settle the result, so each operator calls CLOCK once. Its 7 is
  // reduced to a truth value, which is why V2 is 1.
  RunOk("V2 = 1 && CLOCK(), V3 = 0 || CLOCK()");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Value("V1"), 1);
  EXPECT_EQ(Value("V2"), 1);
  SymbolTable::SetHandler("CLOCK", UnavailableHandler);
}

// Arguments as a handler receives them.
struct Received {
  int32_t symbol = 0;
  std::vector<int16_t> kinds;
  // Runs parallel to kinds. An argument that is not scalar is entered as -1, so check kinds as
  // well where a real -1 is possible.
  std::vector<double> numbers;
};
// Global because a handler gets no pointer to data of its own. It describes the latest call only,
// since Recorder clears it on entry.
Received received;
void Recorder(ScriptValue &result, int32_t symbol, ScriptValue *args, int32_t count) {
  received = Received{};
  received.symbol = symbol;
  for (int32_t i = 0; i < count; ++i) {
    received.kinds.push_back(args[i].kind);
    received.numbers.push_back(SvIsScalarKind(args[i].kind) ? SvNumberOf(args[i]) : -1);
  }
  SvSetNumber(result, count);
}

// MID gets three arguments however few are written. Those left out, whether in front, in the
// middle or at the end, arrive as SvMissing and keep their position.
TEST_F(Expressions, CallsReceiveFixedArgumentCountsAndPlaceholders) {
  SymbolTable::SetHandler("MID", Recorder);
  RunOk("MID(1)");
  EXPECT_EQ(received.kinds, (std::vector<int16_t>{SvNumber, SvMissing, SvMissing}));
  RunOk("MID(,2)");
  EXPECT_EQ(received.kinds, (std::vector<int16_t>{SvMissing, SvNumber, SvMissing}));
  RunOk("MID(1,2,)");
  EXPECT_EQ(received.kinds, (std::vector<int16_t>{SvNumber, SvNumber, SvMissing}));
  // A parenthesised comma expression stays one argument.
  RunOk("MID((4, 5), 6)");
  // The inner comma yields its last value, 5. The final -1 is the missing third argument.
  EXPECT_EQ(received.numbers, (std::vector<double>{5, 6, -1}));
  // Arguments in source order although evaluated last to first.
  RunOk("MID(1, 2, 3)");
  EXPECT_EQ(received.numbers, (std::vector<double>{1, 2, 3}));
  SymbolTable::SetHandler("MID", UnavailableHandler);

  // A shared handler tells the spellings apart by the index; object notation negates it.
  SymbolTable::SetHandler("SLICE", Recorder);
  SymbolTable::SetHandler("XSECT", Recorder);
  RunOk("XSECT(1, 2, 3)");
  EXPECT_EQ(received.symbol, SymbolTable::Find("XSECT", symtab::kSfs, symtab::kSfe));
  RunOk("V0.SLICE(2)");
  EXPECT_EQ(received.symbol, -SymbolTable::Find("SLICE", symtab::kSfs, symtab::kSfe));
  // The object becomes the first argument, as a reference to the variable rather than a plain
  // number, and the written 2 moves to second place.
  EXPECT_EQ(received.kinds, (std::vector<int16_t>{SvNumberRef, SvNumber, SvMissing}));
  SymbolTable::SetHandler("SLICE", UnavailableHandler);
  SymbolTable::SetHandler("XSECT", UnavailableHandler);

  // Six or more arguments evaluate like five.
  RunOk("VAR P, PP");
  // The target counts as an argument, so these calls have five and seven. The arrays hold the
  // remaining four and six values.
  RunOk("ASSIGN(P, 1, 2, 3, 4), ASSIGN(PP, 1, 2, 3, 4, 5, 6)");
  EXPECT_EQ(SvArrayPtr(Slot("P"))->Count(), 4u);
  EXPECT_EQ(SvArrayPtr(Slot("PP"))->Count(), 6u);
}

// A and B differ so that exchanged operands would show: -A + B is 1 but A + -B is -1. The
// comparison allows a few units in the last place because -2/3 has no exact binary form.
TEST_F(Expressions, SignSimplificationKeepsValues) {
  RunOk("VAR A = 2, B = 3");
  struct Case {
    const char *text;
    double value;
  } cases[] = {{"-A + B", 1},  {"A - -B", 5},        {"A + -B", -1}, {"-A * -B", 6},
               {"A * -B", -6}, {"-A / B", -2.0 / 3}, {"-A - B", -5}};
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(Value(c.text), c.value) << c.text;
}

// Three shapes of long text must come back as an ordinary syntax error. The brackets are balanced
// and the chain of sums is well formed, so their size is the only reason to refuse them. Only the
// code is checked, not the message.
TEST_F(Expressions, DeeplyNestedTextIsRefusedNotCrashing) {
  const std::string deep = std::string(3000, '(') + "1" + std::string(3000, ')');
  EXPECT_EQ(Run(deep), ScriptSyntaxError);
  std::string chain = "1";
  for (int i = 0; i < 3000; ++i)
    chain += "+1";
  EXPECT_EQ(Run(chain), ScriptSyntaxError);
  EXPECT_EQ(Run(std::string(3000, '-') + "1"), ScriptSyntaxError);
}

} // namespace
