#pragma once
// Linear least-squares fit of a combination of basis functions in one
// variable, solved in one step by a QR decomposition of the data's basis values.

#include "base/compute/coeff_fit.h"

#include <cstdint>

// Writes the value of each of the n basis functions at x into basis[0..n-1].
using LinearBasis = void (*)(double x, double *basis, int32_t n);

// The default basis: 1, x, x², ..., x^(n-1).
void PolyBasis(double x, double *basis, int32_t n);

class LSqLinearFit : public CoeffFit {
public:
  // A null basis selects PolyBasis.
  LSqLinearFit(double *parameters, int32_t n, const int16_t *mask, LinearBasis basis);

  // Solves for the free parameters over the bound data; fixed parameters
  // keep their values and are taken off the measured values. Points with a
  // NaN Y or weight 0 are skipped; a weight w counts w² times.
  void Fit();

  // Residual sum of the current parameters over the bound data (mode 0), per
  // point (1), per point and parameter (2); -1.0 without data.
  double ChiSquare(int mode);

protected:
  LinearBasis basis;
};
