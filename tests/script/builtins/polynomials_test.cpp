#include "builtin_test_util.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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

// z = 1 + x + y + x² + xy + y² over a 21 x 21 grid far from the origin (x = 1000 .. 1200,
// y = 2000 .. 2200, step 10), fitted with degree 2 in three forms that hold the same 441 points:
// three point lists X, Y, Z (into RR), the same lists in the grid's shape XG, YG, ZG (into CG,
// as a grid's coordinates come point by point) and the vectors A, B with the grid ZG (into CC).
// noise adds ((7i + 13j) mod 11 - 5) / 50 at node (i, j).
class FarGridFit : public Polynomials {
protected:
  static constexpr const char *kForms[] = {"RR", "CG", "CC"};
  void Fit(bool noise) {
    for (const char *name : {"XG", "YG", "ZG", "CG"})
      SymbolTable::FindOrAddVariable(name, SvNumberRef);
    MakeArrayVar("N", {441});
    RunOk("I = FLOOR(N / 21), J = N - 21 * I");
    RunOk("X = 1000 + 10 * I, Y = 2000 + 10 * J");
    RunOk("Z = 1 + X + Y + X * X + X * Y + Y * Y");
    if (noise)
      RunOk("P = 7 * I + 13 * J, Z = Z + (P - 11 * FLOOR(P / 11) - 5) / 50");
    RunOk("RR = FITPOLY(X, Y, Z, 2)");
    // Point n = 21 i + j of the lists is node (i, j) of the grid.
    RunOk("XG = X * 1, YG = Y * 1, ZG = Z * 1");
    RunOk("REDIM(XG, 21, 21), REDIM(YG, 21, 21), REDIM(ZG, 21, 21)");
    ASSERT_EQ(Counts("ZG"), (std::vector<uint32_t>{21, 21}));
    RunOk("CG = FITPOLY(XG, YG, ZG, 2)");
    MakeArrayVar("A", {21});
    RunOk("A = 1000 + 10 * A, B = A + 1000");
    RunOk("CC = FITPOLY(A, B, ZG, 2)");
  }
};

TEST_F(FarGridFit, PointListsInAnyShapeAreFittedAsAccuratelyAsTheGrid) {
  Fit(false);
  for (const char *name : kForms) {
    const V c = Values(name);
    ASSERT_EQ(c.size(), 6u) << name;
    for (size_t k = 0; k < c.size(); ++k)
      EXPECT_NEAR(c[k], 1.0, 1e-7) << name << " " << k;
  }
}

// numpy.linalg.lstsq on the same points with noise (columns 1 x x² y xy y², our order); empty
// when python3 with numpy is missing.
V NumpyFarGridFit() {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string script = (dir / ("orv_fitpoly_" + std::to_string(getpid()) + ".py")).string();
  const std::string out = (dir / ("orv_fitpoly_" + std::to_string(getpid()) + ".txt")).string();
  {
    std::ofstream s(script);
    s << "import numpy as np\n"
         "i, j = np.divmod(np.arange(441), 21)\n"
         "x = 1000.0 + 10 * i\n"
         "y = 2000.0 + 10 * j\n"
         "z = 1 + x + y + x * x + x * y + y * y + ((7 * i + 13 * j) % 11 - 5) / 50\n"
         "a = np.column_stack([np.ones_like(x), x, x * x, y, x * y, y * y])\n"
         "c = np.linalg.lstsq(a, z, rcond=None)[0]\n"
         "open('"
      << out << "', 'w').write(' '.join(repr(float(v)) for v in c))\n";
  }
  std::filesystem::remove(out);
  const int status = std::system(("/usr/bin/python3 " + script + " 2>/dev/null").c_str());
  std::filesystem::remove(script);
  V c;
  if (status == 0) {
    std::ifstream f(out);
    for (double v; f >> v;)
      c.push_back(v);
  }
  std::filesystem::remove(out);
  return c;
}

TEST_F(FarGridFit, EveryFormAgreesWithNumpy) {
  const V peer = NumpyFarGridFit();
  if (peer.empty())
    GTEST_SKIP() << "python3 with numpy is not available";
  ASSERT_EQ(peer.size(), 6u);
  Fit(true);
  // numpy's own error on these points is a few 1e-6 (it neither centres nor scales).
  for (const char *name : kForms) {
    const V c = Values(name);
    ASSERT_EQ(c.size(), 6u) << name;
    for (size_t k = 0; k < c.size(); ++k)
      EXPECT_NEAR(c[k], peer[k], 2e-5 * (1 + std::fabs(peer[k]))) << name << " " << k;
  }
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
