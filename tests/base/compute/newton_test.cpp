#include "base/compute/math_error.h"
#include "base/compute/newton_solve.h"
#include "base/text/any_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct Counter {
  int calls = 0;
};

double Square2(double x, void *ctx) {
  ++static_cast<Counter *>(ctx)->calls;
  return x * x - 2;
}
double Square2Slope(double x, void *) { return 2 * x; }
double XSlope(double x, void *) { return 1 + 0 * x; }
double Identity(double x, void *ctx) {
  ++static_cast<Counter *>(ctx)->calls;
  return x;
}
double Throws(double, void *) { ThrowMathError("Kein Ergebnis"); }
double ThrowsOnSecondCall(double x, void *ctx) {
  if (++static_cast<Counter *>(ctx)->calls > 1)
    throw 42;
  return x - 5;
}
double Flat(double, void *) { return 0; }

} // namespace

TEST(NewtonSolve, FindsARoot) {
  Counter c;
  NewtonStatus s = NewtonFailed;
  const double x = NewtonSolve(1, &c, Square2, Square2Slope, 1e-12, 50, &s);
  EXPECT_NEAR(x, 1.4142135623730951, 4e-16);
  EXPECT_EQ(s, NewtonConverged);
  EXPECT_LT(c.calls, 10);
  // A root at 0 is an ordinary success.
  EXPECT_EQ(NewtonSolve(3, &c, Identity, XSlope, 0, 5, &s), 0);
  EXPECT_EQ(s, NewtonConverged);
}

TEST(NewtonSolve, BudgetAndFailureAreVisible) {
  Counter c;
  NewtonStatus s = NewtonConverged;
  // No iterations: x0 back without a call of f.
  EXPECT_EQ(NewtonSolve(7, &c, Square2, Square2Slope, 1e-12, 0, &s), 7);
  EXPECT_EQ(c.calls, 0);
  EXPECT_EQ(s, NewtonBudgetSpent);
  // Too few iterations: the last iterate.
  EXPECT_EQ(NewtonSolve(1, &c, Square2, Square2Slope, 1e-15, 1, &s), 1.5);
  EXPECT_EQ(s, NewtonBudgetSpent);
  // A zero derivative turns the iterate infinite; the budget runs out.
  const double x = NewtonSolve(1, &c, Square2, Flat, 1e-12, 3, &s);
  EXPECT_FALSE(std::isfinite(x));
  EXPECT_EQ(s, NewtonBudgetSpent);
  // An exception from f or df gives NaN, not a value that looks like a root.
  EXPECT_TRUE(std::isnan(NewtonSolve(1, &c, Throws, Square2Slope, 1e-12, 50, &s)));
  EXPECT_EQ(s, NewtonFailed);
  c.calls = 0;
  EXPECT_TRUE(std::isnan(NewtonSolve(1, &c, ThrowsOnSecondCall, XSlope, 1e-12, 50, &s)));
  EXPECT_EQ(s, NewtonFailed);
  EXPECT_TRUE(std::isnan(NewtonSolve(
      1, &c, Square2, [](double, void *) -> double { throw MathError("x"); }, 1e-12, 50)));
}

TEST(ThrowMathError, ThrowsAMathErrorWithTheText) {
  try {
    ThrowMathError("Matrix ist singulär!");
    FAIL();
  } catch (const MathError &e) {
    EXPECT_STREQ(e.Message(), "Matrix ist singulär!");
  }
}
