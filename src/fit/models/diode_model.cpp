// Current of a diode or solar cell at a voltage: the one-diode model with
// series and parallel resistance, solved by Newton's method when Rs is not 0.

#include "base/compute/newton_solve.h"
#include "fit/models/model_functions.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kVoltsPerKelvin = 11604.5; // e/k
constexpr double kZeroCelsius = 273.15;
// Lower bounds of the nine parameters after each step.
constexpr double kDiodeFloor[9] = {1e-20, 1.0, 0.0, 0.1, 0.0, -273.15, 1.0, 3.0, 1e-33};
// Settings when a short block lacks them: T, cells, iterations, error bound.
constexpr double kDiodeSettings[4] = {25.0, 1.0, 100.0, 1e-8};
// The iteration limit also comes from files: beyond this (or NaN) it is no count of steps.
constexpr double kMaxNewtonSteps = 100000.0;

struct DiodeTerms {
  double io, a, rs, rp, iph, t, v, d, e;
};

double Residual(double i, void *context) {
  const DiodeTerms &k = *static_cast<const DiodeTerms *>(context);
  return i * (1.0 + k.rs / k.rp) - k.io * ClampedExp(k.d - i * k.rs * k.t) - k.e;
}

double Slope(double i, void *context) {
  const DiodeTerms &k = *static_cast<const DiodeTerms *>(context);
  return k.rs * k.t * k.io * ClampedExp(k.d - i * k.rs * k.t) + 1.0 + k.rs / k.rp;
}

} // namespace

void DiodeModel(double x, const double *p, double *y, double *dyda, int32_t n, void *) {
  auto at = [&](int32_t i) { return i < n ? p[i] : kDiodeSettings[i - 5]; };
  DiodeTerms k{p[0], p[1], p[2], p[3], p[4], 0, 0, 0, 0};
  const double temperature = at(5);
  const double cells = std::max(1.0, std::trunc(at(6)));
  k.t = kVoltsPerKelvin / ((temperature + kZeroCelsius) * k.a);
  k.v = x / cells;
  k.d = k.v * k.t;
  k.e = k.v / k.rp - k.io - k.iph;
  const double expD = ClampedExp(k.d);
  double current;
  if (k.rs == 0.0) {
    current = k.io * expD + k.e;
    dyda[0] = expD - 1.0;
    dyda[1] = -k.d * k.io * expD / k.a;
    dyda[2] = -current * (k.t * k.io * expD + 1.0 / k.rp);
    dyda[3] = -k.v / (k.rp * k.rp);
    dyda[4] = -1.0;
  } else {
    double start = k.io * expD + k.e;
    if (k.v > 0.0) {
      start = (k.d - std::log(k.v / (k.io * k.rs))) / (k.rs * k.t);
      if (start < -k.iph)
        start = at(8) - k.iph;
    }
    const double limit = at(7) >= 0.0 ? std::min(at(7), kMaxNewtonSteps) : 0.0; // NaN: 0
    current = NewtonSolve(start, &k, Residual, Slope, at(8), static_cast<int>(limit));
    if (std::isnan(current))
      current = 0.0; // a failed search counts as no current
    const double b = ClampedExp(k.d - current * k.rs * k.t);
    const double e = 1.0 + k.rs / k.rp;
    const double g = -1.0 / (k.rs * k.t * k.io * b + e);
    const double drop = k.v - current * k.rs;
    dyda[0] = (1.0 - b) * g;
    dyda[1] = -drop / (k.a * (k.rs + e / (k.t * k.io * b)));
    dyda[2] = -current / (1.0 / (k.t * k.io * b + 1.0 / k.rp) + k.rs);
    dyda[3] = g * drop / (k.rp * k.rp);
    dyda[4] = g;
  }
  for (int32_t i = 5; i < n; ++i)
    dyda[i] = 0.0; // settings are never fitted
  *y -= current;
}

void DiodeAfterStep(double *p, const int16_t *mask, int32_t n, void *) {
  for (int32_t i = 0; i < n && i < 9; ++i)
    if ((!mask || mask[i]) && p[i] < kDiodeFloor[i])
      p[i] = kDiodeFloor[i];
}

void DiodeEvaluate(const Arry &x, Arry &y, const double *p, int32_t n, void *user) {
  ModelEvaluateWith(DiodeModel, x, y, p, n, user, true);
}
