/*
 * Runs the script's sorting calls on small arrays and reads the variables back. In-place calls
 * reorder the key and carry companion arrays along, call notation returns a sorted copy or a
 * permutation, and such a permutation can be applied to an array later. Variables persist between
 * the lines of a test, so several checks start from the order the previous sort left.
 */
#include "builtin_test_util.h"

namespace {

using Sorting = BuiltinTest;

TEST_F(Sorting, InPlaceWithCompanions) {
  RunOk("A = VECTOR(3, 1, 2)");
  RunOk("A.SORT()");
  EXPECT_EQ(Values("A"), (V{1, 2, 3}));
  RunOk("A.SORTREV()");
  EXPECT_EQ(Values("A"), (V{3, 2, 1}));

  RunOk("X = VECTOR(3, 1, 2)");
  RunOk("Y = VECTOR(30, 10, 20)");
  RunOk("Z = VECTOR(300, 100, 200)");
  RunOk("X.SORT(Y, Z)");
  EXPECT_EQ(Values("X"), (V{1, 2, 3}));
  EXPECT_EQ(Values("Y"), (V{10, 20, 30}));
  EXPECT_EQ(Values("Z"), (V{100, 200, 300}));
  // Y is the key now: it falls from 30 to 10, and X follows from 1, 2, 3 to 3, 2, 1.
  RunOk("Y.SORTREV(X)");
  EXPECT_EQ(Values("X"), (V{3, 2, 1}));

  // Rows (default) or columns of a matrix move with the key.
  RunOk("X = VECTOR(2, 1)");
  MakeArrayVar("M", {2, 3});
  RunOk("X.SORT(M, 0)");
  EXPECT_EQ(Values("M"), (V{3, 4, 5, 0, 1, 2}));
  RunOk("X = VECTOR(3, 1, 2)");
  // The key order is 1, 2, 0, so the row 3, 4, 5 left by the previous sort becomes 4, 5, 3.
  RunOk("X.SORT(M, 1)");
  EXPECT_EQ(Values("M"), (V{4, 5, 3, 1, 2, 0}));
}

TEST_F(Sorting, GridAxesReorderRowsAndColumns) {
  RunOk("X = VECTOR(2, 1)");
  RunOk("Y = VECTOR(20, 30, 10)");
  MakeArrayVar("M", {2, 3});
  // X swaps the rows and Y orders the columns 2, 0, 1, so the old second row 3, 4, 5 comes first
  // as 5, 3, 4.
  RunOk("X.SORT(Y, M)");
  EXPECT_EQ(Values("X"), (V{1, 2}));
  EXPECT_EQ(Values("Y"), (V{10, 20, 30}));
  EXPECT_EQ(Values("M"), (V{5, 3, 4, 2, 0, 1}));
}

TEST_F(Sorting, ChecksRunBeforeAnythingMoves) {
  RunOk("X = VECTOR(2, 1)");
  MakeArrayVar("M", {2, 3});
  RunFails("X.SORT(M, 2)", "Ungültige Dimensionsangabe!");
  RunFails("M.SORT()", "Ungeeignet dimensioniertes Array!");
  RunFails("X.SORT(M, M, M)", "Zu viele Parameter!");
  MakeArrayVar("B", {2, 2, 2});
  RunOk("Y = VECTOR(1, 2)");
  RunFails("X.SORT(Y, B)", "Ungeeignet dimensioniertes Array!");
  RunOk("Y = VECTOR(1, 2, 3)");
  EXPECT_NE(Run("X.SORT(Y)"), 0); // lengths differ
  // The refused calls leave key and matrix as they were.
  EXPECT_EQ(Values("X"), (V{2, 1}));
  EXPECT_EQ(Values("M"), (V{0, 1, 2, 3, 4, 5}));
}

TEST_F(Sorting, SortedCopiesAndPermutations) {
  RunOk("A = VECTOR(30, 10, 20)");
  RunOk("S = SORTIDX(A)");
  // Entry i is the source position of the i-th smallest value: 10 stands at 1, 20 at 2, 30 at 0.
  EXPECT_EQ(Values("S"), (V{1, 2, 0}));
  RunOk("RR = SORTED(A, 0)");
  EXPECT_EQ(Values("RR"), (V{30, 20, 10}));
  EXPECT_EQ(Values("A"), (V{30, 10, 20}));
  // Sorting by the permutation reproduces the sorted copy.
  RunOk("A.SORTBYINDEX(S)");
  EXPECT_EQ(Values("A"), (V{10, 20, 30}));
  MakeArrayVar("M", {2, 2});
  RunFails("RR = SORTED(M)", "Diese Funktion benötigt ein eindimensionales Array als Parameter!");
  MakeArrayVar("I", {3}, ArrInt);
  RunOk("I.SORTREV()");
  EXPECT_EQ(SvArrayPtr(Slot("I"))->Type(), ArrInt);
  EXPECT_EQ(Values("I"), (V{2, 1, 0}));
}

TEST_F(Sorting, SortByIndex) {
  RunOk("A = VECTOR(5, 6, 7)");
  RunOk("A.SORTBYINDEX(VECTOR(2, 0, 1))");
  EXPECT_EQ(Values("A"), (V{7, 5, 6}));
  RunFails("A.SORTBYINDEX(VECTOR(0, 1))", "Nur passende Indexfelder sind erlaubt!");
  // Index 3 lies past the three elements, and the array keeps its order.
  EXPECT_NE(Run("A.SORTBYINDEX(VECTOR(0, 1, 3))"), 0);
  EXPECT_EQ(Values("A"), (V{7, 5, 6}));
  MakeArrayVar("M", {2, 3});
  RunOk("M.SORTBYINDEX(VECTOR(2, 0, 1), 1)");
  EXPECT_EQ(Values("M"), (V{2, 0, 1, 5, 3, 4}));
  RunFails("M.SORTBYINDEX(VECTOR(1, 0), 2)", "Ungültige Dimensionsangabe!");
  MakeArrayVar("B", {2, 2, 2});
  RunFails("B.SORTBYINDEX(VECTOR(1, 0))", "Nur 1D- oder 2D  Felder können sortiert werden!");
}

} // namespace
