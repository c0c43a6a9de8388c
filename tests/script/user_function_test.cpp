// Formulas compiled into model functions for curve fitting.

#include "script_test_util.h"

#include "base/array/dset_views.h"
#include "script/user_function.h"

#include <cmath>

namespace {

using UserFunctions = ScriptTest;

// Compiles formula texts into functions and checks their parameters, results and error messages. A
// formula may declare parameters with VAR and must end with the assignment to y; ApplyFormula or
// Compile turns it into a function that is then evaluated for a number or a whole array. Compiling
// shares the symbol table with the script's own variables, so the tests also check that these
// survive and that no parameter stays behind.
UserFunction Model() { return UserFunction({"x", "y"}, 4); }

// The parameters do not come in the order of their declaration: b_ is declared first, yet a has
// index 0. Names keep the spelling of the formula, and its // comment is skipped.
TEST_F(UserFunctions, ParametersAndEvaluation) {
  RunOk("VAR KEEP = 5"); // the command window's variables survive compiling
  UserFunction f({"x", "y"}, 4);
  ASSERT_TRUE(f.ApplyFormula("var b_ = 1, a = 2; // slope and offset\n y = a * x + b_", false))
      << f.Error();
  ASSERT_EQ(f.count, 2);
  EXPECT_STREQ(f.names[0].data(), "a");
  EXPECT_STREQ(f.names[1].data(), "b_");
  EXPECT_EQ(f.values[0], 2);
  EXPECT_EQ(f.leading, 1);
  double y = 0;
  ASSERT_TRUE(f.EvalScalar(3, y));
  EXPECT_EQ(y, 7);
  // Evaluation reads the current values, so a fit can change them without compiling again: 10 * 3
  // + 1 = 31. In the array below, x = 2 gives 21.
  f.values[0] = 10;
  ASSERT_TRUE(f.EvalScalar(3, y));
  EXPECT_EQ(y, 31);
  Arry x(ArrDouble, 3u), out(ArrDouble, 3u);
  x.FillLinear(0, 2);
  ASSERT_TRUE(f.EvalArray(x, out)) << f.Error();
  EXPECT_EQ(reinterpret_cast<double *>(out.FirstElementPtr())[2], 21);
  EXPECT_EQ(Value("KEEP"), 5);
  EXPECT_EQ(SymbolTable::Find("A", symtab::kUis, symtab::kUie), 0);
  // Same parameter count keeps the fitted values; another count frees all parameters.
  f.flags[0] = 0;
  // With true, the values and flags from before win over the numbers in the new formula, so
  // parameter 0 stays 10 and not 2.
  ASSERT_TRUE(f.ApplyFormula("VAR A = 2, B_ = 1; Y = A * X * X + B_", true));
  EXPECT_EQ(f.values[0], 10);
  EXPECT_EQ(f.flags[0], 0);
  // One parameter cannot take over the values of two, so this call fails.
  EXPECT_FALSE(f.ApplyFormula("VAR A = 2; Y = A * X", true));
  EXPECT_STREQ(f.Error(),
               "Parameter können nur dann übernommen werden, wenn sich ihre Anzahl nicht ändert!");
}

TEST_F(UserFunctions, CompileErrors) {
  struct Case {
    const char *formula;
    const char *error;
  } cases[] = {
      {"VAR A = 1", "Funktionsdefinition fehlt!"},
      {"Y = X; Y = 2 * X",
       "Nach der Funktion darf keine weitere Anweisung (nach einem Strichpunkt) folgen!"},
      {"VAR A = 1, B = ASSIGN(A, 1, 2); Y = X", "Ungültiger Parametertyp!"},
      {"VAR A; ASSIGN(A, 1, 2); Y = A[0] * X",
       "Nach der Funktion darf keine weitere Anweisung (nach einem Strichpunkt) folgen!"},
      {"Y = 1 +", "\nSyntaxfehler:  Y = 1 +...   <<--  Unbekanntes Symbol"},
      {"Y = \"t\"", "\nSyntaxfehler:  Y = \"t\"...   <<--  Unbekanntes Zeichen"},
      {"V0 = 5, Y = X", "Diese Funktion ist hier nicht erlaubt!"},
  };
  for (const Case &c : cases) {
    UserFunction f = Model();
    EXPECT_FALSE(f.ApplyFormula(c.formula, false)) << c.formula;
    EXPECT_STREQ(f.Error(), c.error) << c.formula;
  }
  // The refused formula V0 = 5 must not have run: the script's V0 is still 0.
  EXPECT_EQ(Value("V0"), 0);
}

// Compile tries the formula on test[0] and puts the result into test[1]. With a data set instead,
// it fills Y from X.
TEST_F(UserFunctions, ScalarAndArrayResultsMustAgree) {
  UserFunction f = Model();
  double test[2] = {0.5, 0};
  // Indexing the input works on a one-element array but not on a number.
  EXPECT_EQ(f.Compile("VAR A = 1; Y = A + X * 0 + X[0]", nullptr, true, test, nullptr), -1);
  test[0] = 2;
  EXPECT_EQ(f.Compile("Y = X < 1", nullptr, true, test, nullptr), 0) << f.Error();
  EXPECT_EQ(test[1], 0);
  UserFunction g = Model();
  EXPECT_EQ(g.Compile("Y = X * X", nullptr, true, test, nullptr), 0) << g.Error();
  EXPECT_EQ(test[1], 4);
  d2DSet set;
  Arry x(ArrDouble, 2u);
  x.FillLinear(0, 1);
  // Swap hands the numbers 0 and 1 over to the set; Compile then computes 2 and 3 from them.
  set.X.Swap(x);
  EXPECT_EQ(g.Compile("Y = X + 2", nullptr, true, nullptr, &set), 0) << g.Error();
  EXPECT_EQ(reinterpret_cast<double *>(set.Y.FirstElementPtr())[1], 3);
}

// A blank formula is accepted but leaves no tree. EvalScalar then returns false and still sets y
// to the input, so callers must not take false to mean that y is unset; EvalArray hands the input
// on even into an empty array. Run has nothing to execute and fails with a message.
TEST_F(UserFunctions, BlankFormulaIsTheIdentity) {
  UserFunction f = Model();
  ASSERT_TRUE(f.ApplyFormula("  ", false));
  EXPECT_FALSE(f.HasTree());
  double y = 0;
  EXPECT_FALSE(f.EvalScalar(4, y));
  EXPECT_EQ(y, 4);
  Arry x(ArrDouble, 2u), out;
  x.FillLinear(3, 4);
  f.EvalArray(x, out);
  EXPECT_EQ(reinterpret_cast<double *>(out.FirstElementPtr())[1], 4);
  EXPECT_FALSE(f.Run());
  EXPECT_STREQ(f.Error(), "Die Funktion konnte nicht ausgeführt werden!");
}

} // namespace
