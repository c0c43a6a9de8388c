#include "ui/dialog/slider_scaler.h"

#include <cmath>

namespace {

double SignedSqrt(double v) { return std::copysign(std::sqrt(std::fabs(v)), v); }
double SignedSquare(double v) { return v * std::fabs(v); }

} // namespace

int32_t SliderScaler::ToPosition(double v) const {
  if (mode & kSliderSqrt) {
    v = SignedSqrt(v);
    if ((mode & kSliderRoot4) == kSliderRoot4)
      v = SignedSqrt(v);
  }
  // A scale of 0 maps everything to the offset's opposite, never divides by zero.
  double p = scale >= 0 ? v * scale : v / -static_cast<double>(scale);
  p -= offset;
  // NaN (from the value or from 0 x infinity) has no position; converting it would be undefined.
  if (std::isnan(p))
    return 0;
  if (p < -32768.0)
    p = -32768.0;
  if (p > 32767.0)
    p = 32767.0;
  return static_cast<int32_t>(p);
}

double SliderScaler::ToValue(double p) const {
  double v = p + offset;
  v = scale > 0 ? v / scale : v * -static_cast<double>(scale);
  if (mode & kSliderSqrt) {
    v = SignedSquare(v);
    if ((mode & kSliderRoot4) == kSliderRoot4)
      v = SignedSquare(v);
  }
  return v;
}
