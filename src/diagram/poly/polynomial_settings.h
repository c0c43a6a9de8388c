#pragma once
// The polynomial every curve carries: the record exchanged with the polynomial dialog, the
// overlay style given to new curves, and the colour of the overlay line.

#include <cstdint>

class Curve;
class Diagram;

// One variable: c0 + c1 x + ... + cn x^n. Two variables: (n + 1)(n + 2) / 2 coefficients in the
// order of the polynomial evaluator (src/base/compute/polynomial.h).
struct PolynomialSettings {
  static constexpr int kCoefficients = 11;

  double display[2] = {}; // X range of the 2-D line, Y range of a 3-D polynomial
  double fit[2] = {};     // X range of the points fitted
  int16_t order = -1;
  int16_t dimension = 2; // 2 one variable, 3 two variables
  double coefficients[kCoefficients] = {};

  int32_t CoefficientCount() const;
  int32_t MaxOrder() const;
  void ClearCoefficients();
  // Target receives the two-variable coefficients with x and y exchanged (x^i y^j moves to the
  // place of x^j y^i).
  static void SwapXY(PolynomialSettings &target, const double *coefficients, int32_t order);
};

// The largest order that the coefficient slots hold: 10 in one variable, 3 in two.
int32_t MaxPolynomialOrder(int32_t dimension);

// Display mode, line colour (palette index, negative: the curve's), pattern code and density
// (sign: line shown).
struct PolynomialStyle {
  int16_t mode = 0;
  int16_t color = -1;
  int16_t pattern = -1111;
  int16_t density = -20;
};

// Polynomial display modes.
enum : int16_t {
  PolyOff = 0,
  PolyOverlay = 1,
  PolyMax = 2,
  PolyMin = 3,
  PolyKeepAbove = 4,
  PolyKeepBelow = 5,
  PolyResiduals = 6,
  PolyReplace = 7,
};

PolynomialStyle DefaultPolynomialStyle();

// Palette index of the overlay line: 0 unless the curve shows its polynomial as an overlay.
int16_t PolynomialOverlayColor(const Diagram &diagram, const Curve &curve);
