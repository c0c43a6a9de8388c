/*
 * Runs script lines that build, reshape and join arrays, then reads the variables back to check
 * shape, values and error texts. Expected value lists are in storage order, where the last index
 * runs fastest, so element [1, 0] of a 2 x 3 array is at offset 3. Several tests write through a
 * copy or a view and then read the source variable, which shows whether the two share a block.
 * Script variables persist between the lines of a test, so later lines build on earlier ones.
 */
#include "builtin_test_util.h"

namespace {

using ArrayConstruction = BuiltinTest;

TEST_F(ArrayConstruction, VectorAndMatrix) {
  RunOk("A = VECTOR(1, VECTOR(2, 3), 4)");
  EXPECT_EQ(Values("A"), (V{1, 2, 3, 4}));
  RunOk("M = MATRIX(3, 1, 2, 3, 4, 5, 6, 7)");
  EXPECT_EQ(Counts("M"), (std::vector<uint32_t>{3, 3}));
  // The values fill rows of three, with the first index counting along the row and the second
  // naming the row. The seventh value therefore lands at [0, 2], and the two places after it are
  // padded with 0.
  EXPECT_EQ(Value("M[0, 2]"), 7);
  EXPECT_EQ(Value("M[1, 2]"), 0);
  EXPECT_EQ(Value("M[2, 0]"), 3);
  RunFails("M = MATRIX(3)", "Felder können nicht leer sein!");
  // One row and one column: filled in their final order, padded with zeros.
  RunOk("N = MATRIX(4, 1, 2)");
  EXPECT_EQ(Counts("N"), (std::vector<uint32_t>{4, 1}));
  EXPECT_EQ(Values("N"), (V{1, 2, 0, 0}));
  RunOk("P = MATRIX(1, 5, 6, 7)");
  EXPECT_EQ(Counts("P"), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(Values("P"), (V{5, 6, 7}));
}

// A variable given a temporary owns its values, whether it took the temporary's block or a copy
// of a view that still shares its block with another variable.
TEST_F(ArrayConstruction, AssignedTemporariesAreTheVariablesOwn) {
  RunOk("A = MATRIX(2, 1, 2, 3, 4)");
  RunOk("B = A");
  RunOk("B[0, 0] = 9");
  EXPECT_EQ(Values("A"), (V{1, 3, 2, 4}));
  EXPECT_EQ(Values("B"), (V{9, 3, 2, 4}));
  MakeArrayVar("S", {6});
  RunOk("T = 0");
  RunOk("T.REFER(S, 2, 3)");
  // T views S as 2 x 3, so T[1, 0] is S[3]. The product is a new temporary, and writing to X must
  // leave S[3] at 3.
  RunOk("X = T * 1");
  RunOk("X[1, 0] = -5");
  EXPECT_EQ(Values("S")[3], 3);
  RunOk("W = T");
  RunOk("W[1, 0] = -6");
  EXPECT_EQ(Values("S")[3], 3);
  EXPECT_EQ(Values("W")[3], -6);
}

TEST_F(ArrayConstruction, DimRedimAndReferences) {
  RunOk("DIM(D, 2, 3)");
  EXPECT_EQ(Counts("D"), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(Values("D"), (V(6, 0.0)));
  RunFails("DIM(D, 0, 3)", "Dimensionsgrößen dürfen nicht null sein!");
  MakeArrayVar("A", {12});
  // The size left blank is worked out from the element count: 12 / 3 = 4. With 5 there is no whole
  // quotient, and 5 x 2 = 10 does not match 12 either.
  RunOk("REDIM(A, 3, )");
  EXPECT_EQ(Counts("A"), (std::vector<uint32_t>{3, 4}));
  RunFails("REDIM(A, 5, )", "Die unbestimmte Feldgröße kann nicht passend gewählt werden!");
  RunFails("REDIM(A, 5, 2)", "Feldgröße passt nicht!");
  MakeArrayVar("S", {10});
  // The reference covers just the first four elements of S, so the fill reaches S[3] and stops
  // before S[4].
  RunOk("FILL(REFTO(S, 4), 99, 99)");
  EXPECT_EQ(Values("S")[3], 99);
  EXPECT_EQ(Values("S")[4], 4);
  RunFails("RR = REFTO(S, 11)", "Das referenzierte Datenfeld enthält nicht genügend Elemente!");
  RunOk("T = 0");
  RunOk("T.REFER(S, 2, 5)");
  EXPECT_EQ(Counts("T"), (std::vector<uint32_t>{2, 5}));
  RunOk("T[1, 0] = -1");
  EXPECT_EQ(Values("S")[5], -1);
}

TEST_F(ArrayConstruction, JoiningFillingAndRotation) {
  RunOk("A = CATENATE(1, 2)");
  EXPECT_EQ(Values("A"), (V{1, 2}));
  MakeArrayVar("B", {2, 3});
  MakeArrayVar("CC", {2, 4});
  // Joining runs along the last dimension, 3 + 4 = 7, and needs equal first counts; EE has 3 there
  // against B's 2.
  RunOk("J = CATENATE(B, CC)");
  EXPECT_EQ(Counts("J"), (std::vector<uint32_t>{2, 7}));
  MakeArrayVar("EE", {3, 3});
  RunFails("J = CATENATE(B, EE)", "Die Datenfelder können nicht aneinandergehängt werden!");
  RunOk("L = LAMINATE(B, B)");
  EXPECT_EQ(Counts("L"), (std::vector<uint32_t>{2, 2, 3}));
  RunOk("X = VECTOR(0, 0, 0)");
  // With the fourth argument 1 the third is a step: 1, 3, 5. Without it, the values run evenly
  // from the second argument to the third, here 0, 0.5, 1.
  RunOk("FILL(X, 1, 2, 1)");
  EXPECT_EQ(Values("X"), (V{1, 3, 5}));
  RunOk("FILL(X, 0, 1)");
  EXPECT_EQ(Values("X"), (V{0, 0.5, 1}));
  RunOk("RR = ROTATE(VECTOR(1, 2, 3, 4), 1, 0)");
  EXPECT_EQ(Values("RR"), (V{0, 1, 2, 3}));
  RunOk("T = TRANS(B)");
  EXPECT_EQ(Counts("T"), (std::vector<uint32_t>{3, 2}));
  EXPECT_EQ(Values("T"), (V{0, 3, 1, 4, 2, 5}));
  EXPECT_EQ(Value("DIMS(B)"), 2);
  EXPECT_EQ(Value("DIMS(3)"), 0);
  RunOk("S = SHAPE(CC)");
  EXPECT_EQ(Values("S"), (V{2, 4}));
}

} // namespace
