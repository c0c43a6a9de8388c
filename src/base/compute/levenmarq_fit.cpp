/*
 * Fits parameters by Levenberg-Marquardt least squares. Evaluate pulls points through NextPoint
 * and sums the normal equations and chi-square; Iterate damps their diagonal, has GaussJordan
 * solve for a step and keeps the trial only if chi-square falls. The accepted state lives in
 * saved, acceptedAlpha and acceptedBeta, the trial in params, matrix and trialBeta. A negative
 * freeCount makes Iterate evaluate the starting point first.
 */
#include "base/compute/levenmarq_fit.h"

#include "base/array/vector_storage.h"
#include "base/compute/gauss_jordan.h"
#include "base/compute/progress_info.h"
#include "base/text/float_specials.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {
constexpr double kStartLambda = 0.001;
constexpr double kLambdaLimit = 1e100;
} // namespace

LevenMarqFit::LevenMarqFit(double *parameters, int32_t n, const int16_t *mask,
                           LevenMarqModel modelFn, LevenMarqAfterStep afterStepFn, void *userData)
    : CoeffFit(parameters, n, mask), model(modelFn), afterStep(afterStepFn), user(userData) {
  const size_t count = static_cast<size_t>(paramCount);
  try {
    saved = new double[count + 1];
    NewVector(&acceptedBeta, paramCount);
    NewVector(&trialBeta, paramCount);
    NewVector(&step, paramCount);
    acceptedAlpha = NewMatrix(paramCount, paramCount);
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so the arrays are released here;
    // acceptedAlpha is allocated last and never needs it.
    delete[] saved;
    delete[] acceptedBeta;
    delete[] trialBeta;
    delete[] step;
    throw;
  }
}

// The work arrays keep their size, so the new parameters must have paramCount entries too. The
// recount comes last because it depends on the new mask.
void LevenMarqFit::Attach(double *parameters, const int16_t *maskFlags, LevenMarqModel modelFn,
                          LevenMarqAfterStep afterStepFn, void *userData) {
  params = parameters;
  mask = maskFlags;
  model = modelFn;
  afterStep = afterStepFn;
  user = userData;
  CountFree();
}

LevenMarqFit::~LevenMarqFit() {
  delete[] saved;
  delete[] acceptedBeta;
  delete[] trialBeta;
  delete[] step;
  FreeMatrix(acceptedAlpha);
}

void LevenMarqFit::Restart() {
  // Recounting also picks up mask entries the caller changed in place.
  CountFree();
}

int LevenMarqFit::NextPoint(double *value, double *dyda, const double *parameters, double *factor) {
  if (!xIt.IsValid())
    return 0;
  double y = CursorValue(yIt.address);
  // A NaN value marks a gap: the model is not called, yet every cursor advances so that x, y and
  // weights stay aligned. Code 2 makes Evaluate skip the point, while 0 ends its loop.
  if (IsNanDouble(y)) {
    xIt.Advance();
    yIt.Advance();
    if (wIt.address)
      wIt.Next();
    return 2;
  }
  model(CursorValue(xIt.address), parameters, &y, dyda, paramCount, user);
  xIt.Advance();
  yIt.Advance();
  *value = y;
  if (!wIt.address)
    return 1;
  const double w = CursorValue(wIt.address);
  wIt.Next();
  if (w == 0.0)
    return 2;
  // The weight scales the residual, so its square enters the sums: a weight of 2 counts a point 4
  // times.
  if (w == 1.0)
    return 1;
  *factor = w * w;
  return 3;
}

void LevenMarqFit::Evaluate(double **alpha, double *beta) {
  const int32_t m = FreeCount();
  for (int32_t k = 1; k <= m; ++k) {
    beta[k] = 0.0;
    for (int32_t l = 1; l <= k; ++l)
      alpha[k][l] = 0.0;
  }
  chiSquare = 0.0;
  pointCount = 0;
  // All derivatives from the model, then the free ones gathered 1-based.
  std::unique_ptr<double[]> buffer(new double[static_cast<size_t>(paramCount) + m + 1]);
  double *dyda = buffer.get();
  // d[0] stays unused, so d[1..m] ends exactly at the buffer's last element.
  double *d = dyda + paramCount;
  Rewind();
  double chi = 0.0;
  for (;;) {
    double r = 0.0, f = 1.0;
    const int kind = NextPoint(&r, dyda, params, &f);
    if (kind == 2)
      continue;
    if (kind != 1 && kind != 3)
      break;
    ++pointCount;
    for (int32_t k = 1; k <= m; ++k)
      d[k] = dyda[freeIndex[k - 1]];
    if (kind == 1) {
      chi += r * r;
      for (int32_t k = 1; k <= m; ++k) {
        const double dk = d[k];
        double *row = alpha[k];
        for (int32_t l = 1; l <= k; ++l)
          row[l] += dk * d[l];
        beta[k] += dk * r;
      }
    } else {
      chi += r * r * f;
      for (int32_t k = 1; k <= m; ++k) {
        const double dk = f * d[k];
        double *row = alpha[k];
        for (int32_t l = 1; l <= k; ++l)
          row[l] += dk * d[l];
        beta[k] += dk * r;
      }
    }
  }
  chiSquare = chi;
  // Only the lower triangle was summed; GaussJordan needs the full symmetric matrix.
  for (int32_t k = 2; k <= m; ++k)
    for (int32_t l = 1; l < k; ++l)
      alpha[l][k] = alpha[k][l];
}

int32_t LevenMarqFit::Iterate(int32_t maxIterations, double resolution, ProgressInfo *progress) {
  const size_t bytes = sizeof(double) * static_cast<size_t>(paramCount);
  if (bytes)
    std::memcpy(saved, params, bytes);
  if (freeCount < 0) {
    freeCount = -freeCount;
    lambda = kStartLambda;
    Evaluate(acceptedAlpha, acceptedBeta);
    bestChiSquare = chiSquare;
  }
  int32_t done = 0;
  const int32_t m = freeCount;
  if (m > 0) {
    if (progress) {
      progress->SetFormat("%%d von maximal %d Iterationen durchgeführt", maxIterations);
      progress->SetRange(0, maxIterations);
      progress->Start();
    }
    // Two successive small changes are needed to stop; starting at 1 prevents a stop after the
    // first trial for any resolution up to 1.
    double previousChange = 1.0;
    while (done < maxIterations) {
      for (int32_t k = 1; k <= m; ++k) {
        for (int32_t l = 1; l <= m; ++l)
          matrix[k][l] = acceptedAlpha[k][l];
        // A small lambda gives nearly the plain Gauss-Newton step, a large one a short step along
        // the gradient.
        matrix[k][k] *= 1.0 + lambda;
        step[k] = acceptedBeta[k];
      }
      GaussJordan(matrix, m, step);
      // All entries are reset, not just the free ones, since afterStep may have altered fixed
      // parameters in a rejected trial.
      for (int32_t i = 0; i < paramCount; ++i)
        params[i] = saved[i];
      for (int32_t k = 1; k <= m; ++k)
        params[freeIndex[k - 1]] = saved[freeIndex[k - 1]] + step[k];
      if (afterStep)
        afterStep(params, mask, paramCount, user);
      // The inverse left in matrix by GaussJordan is overwritten with the trial's own normal
      // equations.
      Evaluate(matrix, trialBeta);
      ++done;

      const double c = chiSquare;
      if (c > 0.0) {
        const double change = std::fabs(c - bestChiSquare) / c;
        if (change < resolution && previousChange < resolution)
          break;
        previousChange = change;
      } else if (c <= 0.0) {
        done = maxIterations; // exact fit: accept it and stop
      }
      // A NaN sum (the model failed at the trial) is simply rejected below.

      if (bestChiSquare > c) {
        lambda *= 0.1;
        bestChiSquare = c;
        for (int32_t k = 1; k <= m; ++k) {
          for (int32_t l = 1; l <= m; ++l)
            acceptedAlpha[k][l] = matrix[k][l];
          acceptedBeta[k] = trialBeta[k];
        }
        if (bytes)
          std::memcpy(saved, params, bytes);
      } else {
        chiSquare = bestChiSquare;
        // Each rejection multiplies lambda by ten and retries from the accepted state; past the
        // limit the negated count reports giving up, as it does after an abort.
        if (lambda < kLambdaLimit) {
          lambda *= 10.0;
        } else {
          done = -done;
          break;
        }
      }

      if (progress) {
        progress->Update(1);
        if (progress->Aborted()) {
          done = -done;
          break;
        }
      }
    }
  }
  // params still holds the last trial, which may have been rejected, so the accepted values go
  // back to the caller.
  if (bytes)
    std::memcpy(params, saved, bytes);
  return done;
}

// With chi-square 100, 50 points and 4 parameters, modes 0, 1 and 2 give 100, 2 and 0.5. Without
// points the raw sum is returned, avoiding a division by zero.
double LevenMarqFit::ChiSquare(int mode) const {
  if (mode <= 0 || pointCount == 0)
    return chiSquare;
  const double perPoint = chiSquare / static_cast<double>(pointCount);
  if (mode == 1)
    return perPoint;
  return perPoint / paramCount;
}
