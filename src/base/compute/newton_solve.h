#pragma once
// Newton's method for a root of a scalar function with a caller-supplied
// derivative.

// f and df take (x, context).
using NewtonFunction = double (*)(double x, void *context);

// How a search ended.
enum NewtonStatus : int {
  NewtonConverged = 0,   // |f(x)| <= tolerance at the returned x
  NewtonBudgetSpent = 1, // maxIterations steps taken; the last iterate is returned
  NewtonFailed = 2,      // f or df threw; the result is NaN
};

// Starting at x0: while iterations remain, stop when |f(x)| <= tolerance, else
// x -= f(x) / df(x). Returns the last x. A zero derivative is not detected:
// the iterate turns infinite or NaN and fails the tolerance test until the
// budget is spent. An exception from f or df ends the search with NaN (not 0,
// which could not be told apart from a root at 0); status, when given, says
// which way the search ended.
double NewtonSolve(double x0, void *context, NewtonFunction f, NewtonFunction df, double tolerance,
                   int maxIterations, NewtonStatus *status = nullptr);
