// The polynomial record, its style defaults and the overlay colour.

#include "diagram/poly/polynomial_settings.h"

#include "diagram/curve.h"

#include <algorithm>

int32_t MaxPolynomialOrder(int32_t dimension) {
  // floor((floor(sqrt(8 * 11 + 1)) - 3) / 2) = 3 in two variables.
  return dimension == 3 ? 3 : PolynomialSettings::kCoefficients - 1;
}

int32_t PolynomialSettings::MaxOrder() const { return MaxPolynomialOrder(dimension); }

int32_t PolynomialSettings::CoefficientCount() const {
  const int32_t n = std::clamp<int32_t>(order, -1, MaxOrder());
  return dimension == 3 ? (n + 1) * (n + 2) / 2 : n + 1;
}

void PolynomialSettings::ClearCoefficients() {
  std::fill(coefficients, coefficients + CoefficientCount(), 0.0);
}

void PolynomialSettings::SwapXY(PolynomialSettings &target, const double *c, int32_t order) {
  const int32_t n = std::clamp<int32_t>(order, 0, MaxPolynomialOrder(3));
  target.order = static_cast<int16_t>(n);
  target.dimension = 3;
  // Block j (power of y) holds x^0 .. x^(n-j); x^i y^j sits at start(j) + i.
  auto start = [n](int32_t j) { return j * (n + 1) - j * (j - 1) / 2; };
  for (int32_t j = 0; j <= n; ++j)
    for (int32_t i = 0; i + j <= n; ++i)
      target.coefficients[start(i) + j] = c[start(j) + i];
}

PolynomialStyle DefaultPolynomialStyle() { return PolynomialStyle{}; }

int16_t PolynomialOverlayColor(const Diagram &, const Curve &curve) {
  if (curve.polyMode != PolyOverlay)
    return 0;
  return curve.polyColor < 0 ? curve.color : curve.polyColor;
}
