#pragma once
// Linear least-squares fit of a combination of basis functions in two
// variables: a surface Z over a grid of X and Y, or scattered points.

#include "base/compute/coeff_fit.h"

#include <cstdint>

// Writes the value of each of the n basis functions at (x, y) into basis[0..n-1].
using LinearBasis2D = void (*)(double x, double y, double *basis, int32_t n);

// The default basis, the triangular polynomial of order a with
// n = (a+1)(a+2)/2 terms in blocks by powers of y: 1, x, ..., x^a, then
// y, xy, ..., x^(a-1)y, then y², ..., and last y^a. Entries beyond the last
// complete triangle are set to 0.
void PolyBasis2D(double x, double y, double *basis, int32_t n);

// Order of the triangular polynomial with n coefficients: (floor(sqrt(8n+1)) - 3) / 2.
int32_t TriangularOrder(int32_t n);

class LSqLinear2DFit : public CoeffFit {
public:
  // A null basis selects PolyBasis2D.
  LSqLinear2DFit(double *parameters, int32_t n, const int16_t *mask, LinearBasis2D basis);

  // X and Y are 1-D axis arrays; a 2-D Z is a grid with X along its first and
  // Y along its second dimension; a 1-D Z makes X, Y and Z three parallel
  // lists of points. Weights are optional.
  void SetData(const Arry *x, const Arry *y, const Arry *z, const Arry *weights);

  bool Rewind() override;

  // As LSqLinearFit::Fit, with the measured values from Z; a point with an X, Y, Z or weight
  // that is not finite is skipped.
  void Fit();

protected:
  LinearBasis2D basis;
  Arr2DIter zIt;
};
