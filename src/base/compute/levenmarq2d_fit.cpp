/*
 * Feeds the points of a surface to the inherited fitting loop, one per NextPoint call. SetData
 * binds the cursors and Rewind restarts them. NextPoint passes X, Y and a local copy of Z to the
 * model, which leaves the residual in that copy.
 */
#include "base/compute/levenmarq2d_fit.h"

#include "base/text/float_specials.h"

LevenMarq2DFit::LevenMarq2DFit(double *parameters, int32_t n, const int16_t *mask,
                               LevenMarqModel2D modelFn, LevenMarqAfterStep afterStepFn,
                               void *userData)
    : LevenMarqFit(parameters, n, mask, nullptr, afterStepFn, userData), model2D(modelFn) {}

void LevenMarq2DFit::SetData(const Arry *x, const Arry *y, const Arry *z, const Arry *weights) {
  SetGridData(x, y, z, weights, zIt, false);
}

bool LevenMarq2DFit::Rewind() {
  if (!CoeffFit::Rewind())
    return false;
  if (zIt.address)
    zIt.Rewind();
  return true;
}

int LevenMarq2DFit::NextPoint(double *value, double *dyda, const double *parameters,
                              double *factor) {
  if (zIt.end)
    return 0;
  double z = CursorValue(zIt.address);
  const bool skip = IsNanDouble(z) != 0;
  if (!skip)
    model2D(CursorValue(xIt.address), CursorValue(yIt.address), parameters, &z, dyda, paramCount,
            user);
  // The cursors move before any return, so a skipped point still leaves Z, axes and weights
  // aligned.
  zIt.Next();
  NextGridPosition(false);
  double w = 1.0;
  if (wIt.address) {
    w = CursorValue(wIt.address);
    wIt.Next();
  }
  if (skip || w == 0.0)
    return 2;
  *value = z;
  if (w == 1.0)
    return 1;
  *factor = w * w;
  return 3;
}
