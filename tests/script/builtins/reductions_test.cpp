/*
 * Script calls on small arrays check the functions that reduce, accumulate, reverse, compare and
 * shrink them. A test sets up its variables, runs a script line and reads back the values, and the
 * shape where it matters. Called as a function, REV leaves its argument alone; called on the
 * variable, it replaces the contents, so later lines see the changed array.
 */
#include "builtin_test_util.h"

namespace {

using Reductions = BuiltinTest;

TEST_F(Reductions, WholeArrayAndKeptDimensions) {
  MakeArrayVar("A", {2, 3}); // rows 0 1 2 / 3 4 5
  EXPECT_EQ(Value("ARRSUM(A)"), 15);
  EXPECT_EQ(Value("ARRMEAN(A)"), 2.5);
  EXPECT_EQ(Value("ARRMAX(A)"), 5);
  EXPECT_EQ(Value("ARRPROD(A + 1)"), 720);
  RunOk("S = ARRSUM(A, 1)");
  EXPECT_EQ(Values("S"), (V{3, 5, 7}));
  RunOk("RR = ARRMIN(A, 0)");
  EXPECT_EQ(Values("RR"), (V{0, 3}));
  RunFails("S = ARRSUM(A, 1, 0)", "Zu viele Dimensionsangaben!");
  RunFails("S = ARRSUM()", "Zu wenige Parameter!");
  MakeArrayVar("B", {2, 3, 4});
  RunFails("S = ARRSUM(B, 0, 0)", "Ungültige oder doppelte Dimensionsangabe!");
  RunOk("S = ARRSUM(B, VECTOR(2, 0))");
  // The kept dimensions come out in the array's own order, 2 then 4, although they were given as
  // 2, 0.
  EXPECT_EQ(Counts("S"), (std::vector<uint32_t>{2, 4}));
  // Element (1, 3): sum over k of 12 + 4k + 3.
  EXPECT_EQ(Values("S")[7], 12 * 3 + 4 * 3 + 9);
  RunFails("S = ARRSUM(5)", "Diese Funktion benötigt ein Array als Parameter!");
}

TEST_F(Reductions, RunningValuesAndReversal) {
  RunOk("A = VECTOR(3, 1, 4, 1, 5)");
  RunOk("S = CSUM(A)");
  EXPECT_EQ(Values("S"), (V{3, 4, 8, 9, 14}));
  RunOk("A.CMAX()");
  EXPECT_EQ(Values("A"), (V{3, 3, 4, 4, 5}));
  MakeArrayVar("M", {2, 3});
  RunOk("RR = REV(M, 1)");
  EXPECT_EQ(Values("RR"), (V{2, 1, 0, 5, 4, 3}));
  EXPECT_EQ(Values("M"), (V{0, 1, 2, 3, 4, 5}));
  RunOk("M.REV()");
  EXPECT_EQ(Values("M"), (V{3, 4, 5, 0, 1, 2}));
  RunFails("RR = REV(M, 2)", "Ungültige Dimensionsangabe!");
}

// A negative tolerance is relative: at -0.02 the difference 0.1 passes for 3 and 2.9 but not for 2
// and 2.1.
TEST_F(Reductions, CompareModesAndTolerances) {
  RunOk("A = VECTOR(1, 2, 3)");
  RunOk("B = VECTOR(1, 2.1, 2.9)");
  const struct {
    const char *call;
    V expected;
  } cases[] = {
      {"COMPARE(A, B, 0, 0.05)", {1, 0, 0}},  {"COMPARE(A, B, 0, 0.2)", {1, 1, 1}},
      {"COMPARE(A, B, 2, 0.05)", {0, 0, 1}},  {"COMPARE(A, B, 10, 0.05)", {0, 1, 1}},
      {"COMPARE(A, B, -1, 0.05)", {1, 1, 0}}, {"COMPARE(A, B, 0, -0.01)", {1, 0, 0}},
      {"COMPARE(A, B, 0, -0.02)", {1, 0, 1}},
  };
  for (const auto &c : cases) {
    RunOk(std::string("CC = ") + c.call);
    EXPECT_EQ(Values("CC"), c.expected) << c.call;
  }
  RunOk("CC = COMPARE(A, B, 5)");
  EXPECT_NEAR(Values("CC")[1], -0.1, 1e-12);
}

TEST_F(Reductions, ShrinkAveragesOrTakesTheMaximumOfBlocks) {
  MakeArrayVar("A", {5, 7});
  RunOk("A.SHRINK(2)");
  // Only whole blocks count, so the fifth row and the seventh column are dropped.
  EXPECT_EQ(Counts("A"), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(Values("A")[0], (0 + 1 + 7 + 8) / 4.0);
  MakeArrayVar("B", {5, 7});
  RunOk("B.SHRINK(9, 1)");
  // The block size 9 is cut to the shorter side, 5, leaving one block with the maximum 4 * 7 + 4 =
  // 32.
  EXPECT_EQ(Counts("B"), (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(Values("B"), (V{32})); // row 4, column 4
  MakeArrayVar("CC", {5, 7});
  RunOk("CC.SHRINK(1)");
  EXPECT_EQ(Counts("CC"), (std::vector<uint32_t>{5, 7}));
}

} // namespace
