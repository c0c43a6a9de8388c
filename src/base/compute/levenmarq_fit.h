#pragma once
// Levenberg-Marquardt fit of a model that is non-linear in its parameters,
// over one-dimensional data (Y over X).

#include "base/compute/coeff_fit.h"

#include <cstdint>

class ProgressInfo;

// Model: on entry *y holds the measured value; the callback replaces it by the
// residual (measured minus model) and writes d(model)/d(parameter) for all n
// parameters, fixed ones included. It may throw.
using LevenMarqModel = void (*)(double x, const double *parameters, double *y, double *dyda,
                                int32_t n, void *user);
// Called with the trial parameters before they are evaluated; may change them.
using LevenMarqAfterStep = void (*)(double *parameters, const int16_t *mask, int32_t n, void *user);

class LevenMarqFit : public CoeffFit {
public:
  LevenMarqFit(double *parameters, int32_t n, const int16_t *mask, LevenMarqModel model,
               LevenMarqAfterStep afterStep, void *user);
  ~LevenMarqFit() override;

  // Next data point: 0 at the end, 1 a point of weight 1 (or unweighted),
  // 2 a point to ignore, 3 a weighted point with *factor = weight².
  // *value receives the residual, dyda the derivatives.
  virtual int NextPoint(double *value, double *dyda, const double *parameters, double *factor);

  // Runs at most maxIterations steps. Returns the steps done when converged or
  // at the maximum, their count negated when it gave up or was cancelled, 0
  // when nothing is free or the maximum is not positive. The parameters end
  // as the best accepted set.
  int32_t Iterate(int32_t maxIterations, double resolution, ProgressInfo *progress);

  // Points the engine at new parameter storage and mask (a recompiled
  // formula's) and restarts it; the parameter count stays as constructed.
  void Attach(double *parameters, const int16_t *mask, LevenMarqModel model,
              LevenMarqAfterStep afterStep, void *user);

  // The next Iterate starts afresh (lambda 0.001, new normal equations).
  void Restart();

  // 0 sum of squared (weighted) residuals of the last evaluation; 1 that sum
  // per point; 2 the mode-1 value divided by the parameter count.
  double ChiSquare(int mode) const;
  uint64_t PointCount() const { return pointCount; }
  double Lambda() const { return lambda; }

protected:
  // Normal equations at the current parameters into alpha and beta (rows 1..m).
  void Evaluate(double **alpha, double *beta);

  LevenMarqModel model = nullptr;
  LevenMarqAfterStep afterStep = nullptr;
  void *user = nullptr;
  double *saved = nullptr; // last accepted parameters, 0-based
  double *acceptedBeta = nullptr;
  double *trialBeta = nullptr;
  double *step = nullptr;
  double **acceptedAlpha = nullptr;
  double lambda = 0.001;
  double chiSquare = -1.0;
  uint64_t pointCount = 0;
  double bestChiSquare = 0.0;
};
