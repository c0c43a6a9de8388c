#pragma once
// Linear least-squares fit of a combination of basis functions in one
// variable, solved in one step by a QR decomposition of the data's basis values.

#include "base/compute/coeff_fit.h"

#include <cstdint>

// Writes the value of each of the n basis functions at x into basis[0..n-1].
using LinearBasis = void (*)(double x, double *basis, int32_t n);

// The default basis: 1, x, x², ..., x^(n-1).
void PolyBasis(double x, double *basis, int32_t n);

// The polynomial bases are fitted in u = (x - centre) / half-width, which maps the data's range
// onto [-1, 1]: far from 0 the powers of x are nearly parallel, and their rounding alone loses
// the coefficients' digits before any solve sees them. The coefficients found for u are turned
// into those for x at the end. Only for fits with every parameter free: shifting mixes the
// coefficients, so a fixed one in x is none in u.
class PolyCentring {
public:
  PolyCentring() = default;
  // The range of the finite values the cursor walks (none, or a single value: scale 1).
  explicit PolyCentring(Arr1DIter values);

  long double Map(double x) const { return (x - centre) * inverse; }
  // The coefficients c[0..n-1] of a polynomial in u become those of the same polynomial in x.
  void Restore(long double *c, int32_t n) const;

private:
  long double centre = 0.0L, inverse = 1.0L; // 1 / half-width
};

class LSqLinearFit : public CoeffFit {
public:
  // A null basis selects PolyBasis.
  LSqLinearFit(double *parameters, int32_t n, const int16_t *mask, LinearBasis basis);

  // Solves for the free parameters over the bound data; fixed parameters
  // keep their values and are taken off the measured values. Points with an X,
  // Y or weight that is not finite, or weight 0, are skipped; a weight w counts w² times.
  void Fit();

  // Residual sum of the current parameters over the bound data (mode 0), per
  // point (1), per point and parameter (2); -1.0 without data.
  double ChiSquare(int mode);

protected:
  LinearBasis basis;
};
