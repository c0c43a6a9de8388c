/*
 * Evaluates the mathematical built-ins on numbers and arrays and compares the results with known
 * values. The tests also fix where the two differ, which calls change their object in place, and
 * how arrays of different rank combine.
 */
#include "builtin_test_util.h"

#include <cmath>

namespace {

using MathFunctions = BuiltinTest;

// FIX rounds halves upward, so -2.5 gives -2 but -2.6 gives -3, and 1e12 leaves the 32-bit range.
// MOD keeps the sign of the dividend. ATAN2 takes y first, ARG takes x first. BIT adds the powers
// of its bit numbers: 0, 1 and 3 give 1 + 2 + 8 = 11.
TEST_F(MathFunctions, NumbersFollowTheRoundingSignAndAngleRules) {
  const struct {
    const char *expr;
    double value;
  } cases[] = {
      {"FIX(2.5)", 3},
      {"FIX(-2.5)", -2},
      {"FIX(-2.6)", -3},
      {"FIX(1e12)", -2147483648.0},
      {"SIGNUM(0)", 0},
      {"SIGNUM(-3)", -1},
      {"SIGNUM(0/0)", -1},
      {"ATAN2(1, 0)", M_PI / 2},
      {"ARG(0, 1)", M_PI / 2},
      {"ARG(-1, 0)", M_PI},
      {"MOD(-7, 3)", -1},
      {"LOGN(2, 8)", 3},
      {"MAG(3, 4)", 5},
      {"ABS(-3)", 3},
      {"ABS(3, 4)", 5},
      {"POW(2, 10)", 1024},
      {"MIN(2, 3)", 2},
      {"MAX(2, 3)", 3},
      {"FLOOR(-1.5)", -2},
      {"CEIL(1.2)", 2},
      {"SQR(3)", 9},
      {"COSH(0)", 1},
      {"BIT(0, VECTOR(1, 3))", 11},
      {"BIT(31)", 2147483648.0},
      {"BIT(1, 1)", 2},
  };
  for (const auto &c : cases)
    EXPECT_NEAR(Value(c.expr), c.value, 1e-12) << c.expr;
  EXPECT_TRUE(std::isnan(Value("MOD(7, 0)")));
  EXPECT_TRUE(std::isnan(Value("SQRT(-1)")));
}

TEST_F(MathFunctions, BitChecksItsArguments) {
  RunFails("BIT()", "Zu wenige Parameter!");
  RunFails("BIT(32)", "Bit zu groß");
  RunFails("BIT(-1)", "Bit darf nicht negativ sein!");
}

TEST_F(MathFunctions, ArraySignumKeepsTypeAndGivesZeroForNan) {
  // The NaN element gives 0 here, whereas a single NaN number gives -1 in the table above.
  RunOk("A = VECTOR(-2, 0/0, 0, 5)");
  RunOk("S = SIGNUM(A)");
  EXPECT_EQ(Values("S"), (V{-1, 0, 0, 1}));
}

TEST_F(MathFunctions, ObjectNotationWorksInPlaceKeepingTheElementType) {
  MakeArrayVar("I", {3}, ArrInt);
  RunOk("I[0] = 4");
  RunOk("I[1] = 9");
  RunOk("I[2] = 2");
  RunOk("D = SQRT(I)");
  EXPECT_EQ(SvArrayPtr(Slot("D"))->Type(), ArrDouble);
  EXPECT_NEAR(Values("D")[2], std::sqrt(2.0), 1e-12);
  EXPECT_EQ(Values("I"), (V{4, 9, 2}));
  RunOk("I.SQRT()");
  EXPECT_EQ(SvArrayPtr(Slot("I"))->Type(), ArrInt);
  EXPECT_EQ(Values("I"), (V{2, 3, 1}));
  // FIX never works in place.
  RunOk("F = VECTOR(1.4, 2.5)");
  RunOk("RR = F.FIX()");
  EXPECT_EQ(Values("RR"), (V{1, 3}));
  EXPECT_EQ(Values("F"), (V{1.4, 2.5}));
  // A number variable as object receives the value.
  RunOk("x = 16");
  RunOk("x.SQRT()");
  EXPECT_EQ(Value("x"), 4);
}

TEST_F(MathFunctions, TwoArgumentFunctionsSpreadEitherWay) {
  RunOk("A = MATRIX(2, 1, 2, 3, 4, 5, 6)");
  RunOk("B = VECTOR(1, 5, 2)");
  RunOk("M = MAX(B, A)");
  EXPECT_EQ(Counts("M"), (std::vector<uint32_t>{2, 3}));
  RunOk("N = MIN(2, B)");
  EXPECT_EQ(Values("N"), (V{1, 2, 2}));
  // Two values fit the leading dimension of the 2 x 3 array but not the trailing one, which is the
  // one that must match.
  RunOk("CC = VECTOR(1, 2)");
  EXPECT_EQ(Run("X = MAX(A, CC)"), ScriptArrayError);
  RunOk("P = POW(B, 2)");
  EXPECT_EQ(Values("P"), (V{1, 25, 4}));
}

} // namespace
