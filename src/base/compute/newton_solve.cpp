/*
 * Runs Newton steps from x0, reporting the outcome apart from the returned x.
 */
#include "base/compute/newton_solve.h"

#include <cmath>
#include <limits>

double NewtonSolve(double x0, void *context, NewtonFunction f, NewtonFunction df, double tolerance,
                   int maxIterations, NewtonStatus *status) {
  NewtonStatus how = NewtonBudgetSpent;
  double x = x0;
  try {
    for (; maxIterations > 0; --maxIterations) {
      const double v = f(x, context);
      if (std::fabs(v) <= tolerance) {
        how = NewtonConverged;
        break;
      }
      // The x from the last permitted step is not tested, so even an exact root there reports
      // NewtonBudgetSpent.
      x -= v / df(x, context);
    }
  } catch (...) {
    how = NewtonFailed;
    x = std::numeric_limits<double>::quiet_NaN();
  }
  if (status)
    *status = how;
  return x;
}
