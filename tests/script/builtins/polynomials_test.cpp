#include "builtin_test_util.h"

#include <cmath>

namespace {

using Polynomials = BuiltinTest;

void ExpectNear(const V &actual, const V &expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
}

TEST_F(Polynomials, FitAndEvaluateInOneVariable) {
  RunOk("X = VECTOR(0, 1, 2)");
  RunOk("CC = FITPOLY(X, VECTOR(1, 3, 5), 1.9)"); // degree truncated to 1
  ExpectNear(Values("CC"), V{1, 2});
  RunOk("Y = POLY(X, VECTOR(1, 2))");
  EXPECT_EQ(Values("Y"), (V{1, 3, 5}));
  EXPECT_EQ(Value("POLY(2, VECTOR(1, 0, 3))"), 13);
  RunFails("Y = FITPOLY(X, X)", "Polynomfits erwarten X-, Y-, ggf. Z-Feld und die Ordnung!");
  RunFails("Y = POLY(X)", "Polynomberechnungen erwarten X-, ggf. Y- und das Koeffizientenfeld!");
}

TEST_F(Polynomials, FitAndEvaluateInTwoVariables) {
  RunOk("X = VECTOR(0, 1, 0, 1, 2)");
  RunOk("Y = VECTOR(0, 0, 1, 1, 2)");
  RunOk("Z = 1 + 2 * X + 3 * Y");
  RunOk("CC = FITPOLY(X, Y, Z, 1)");
  ExpectNear(Values("CC"), V{1, 2, 3});
  // Degree 2 from 6 coefficients: 1 + x^2 + x*y + y^2 ordered x^0..x^2, y x^0..x^1, y^2.
  RunOk("M = POLY(VECTOR(0, 1), VECTOR(0, 2), VECTOR(1, 0, 1, 0, 1, 1))");
  EXPECT_EQ(Counts("M"), (std::vector<uint32_t>{2, 2}));
  EXPECT_EQ(Values("M"), (V{1, 5, 2, 8}));
}

TEST_F(Polynomials, CoefficientCalculus) {
  RunOk("A = DIFFPOLY(VECTOR(1, 2, 3))");
  EXPECT_EQ(Values("A"), (V{2, 6}));
  RunOk("B = INTPOLY(A)");
  EXPECT_EQ(Values("B"), (V{0, 2, 3}));
  RunOk("A.INTPOLY()");
  EXPECT_EQ(Values("A"), (V{0, 2, 3}));
  RunOk("A.DIFFPOLY()");
  EXPECT_EQ(Values("A"), (V{2, 6}));
}

TEST_F(Polynomials, DifferentiateSamples) {
  RunOk("Y = VECTOR(0, 1, 4, 9)");
  RunOk("Y.DIFF()");
  EXPECT_EQ(Values("Y"), (V{1, 3, 5}));
  RunOk("Y = VECTOR(0, 1, 4, 9)");
  RunOk("Y.DIFF(, , 1)");
  EXPECT_EQ(Values("Y"), (V{1, 2, 4, 5}));
  RunOk("Y = VECTOR(0, 1, 4)");
  RunOk("X = VECTOR(0, 2, 4)");
  RunOk("M = Y.DIFF(X)");
  EXPECT_EQ(Values("Y"), (V{0.5, 1.5}));
  EXPECT_EQ(Values("M"), (V{1, 3}));
  RunOk("Y = VECTOR(5)");
  RunFails("Y.DIFF()", "Felder mit nur einem Element können nicht differenziert werden!");
  RunOk("Y = VECTOR(1, 2, 3)");
  RunFails("Y.DIFF(VECTOR(1, 2))", "Das X- und das Y-Feld müssen die gleiche Größe haben!");
  RunFails("Y.DIFF(, 1)", "Ungültige Dimensionsangabe!");
  EXPECT_EQ(Values("Y"), (V{1, 2, 3}));
}

TEST_F(Polynomials, IntegrateSamples) {
  RunOk("Y = VECTOR(1, 1, 1)");
  RunOk("Y.INT()");
  EXPECT_EQ(Values("Y"), (V{0, 1, 2}));
  RunOk("Y = VECTOR(1, 1, 1)");
  RunOk("Y.INT(VECTOR(0, 2, 4))");
  EXPECT_EQ(Values("Y"), (V{0, 2, 4}));
  RunOk("Y = VECTOR(1, 3, 5)");
  RunOk("Y.INT(, , 1)");
  EXPECT_EQ(Values("Y"), (V{0, 1, 6}));
  RunOk("Y = VECTOR(1)");
  RunFails("Y.INT()", "Felder mit nur einem Element können nicht integriert werden!");
}

} // namespace
