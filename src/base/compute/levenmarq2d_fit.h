#pragma once
// Levenberg-Marquardt fit of a surface Z over a grid of X and Y.

#include "base/compute/levenmarq_fit.h"

#include <cstdint>

// As LevenMarqModel, with the measured value and residual in *z.
using LevenMarqModel2D = void (*)(double x, double y, const double *parameters, double *z,
                                  double *dyda, int32_t n, void *user);

class LevenMarq2DFit : public LevenMarqFit {
public:
  LevenMarq2DFit(double *parameters, int32_t n, const int16_t *mask, LevenMarqModel2D model,
                 LevenMarqAfterStep afterStep, void *user);

  // X and Y are 1-D axis arrays, Z the values walked with X fastest (X
  // rewinds and Y advances when X runs out), weights optional.
  void SetData(const Arry *x, const Arry *y, const Arry *z, const Arry *weights);

  bool Rewind() override;
  int NextPoint(double *value, double *dyda, const double *parameters, double *factor) override;

protected:
  LevenMarqModel2D model2D;
  Arr2DIter zIt;
};
