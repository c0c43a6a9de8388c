/*
 * Converts doubles to narrower integers with clamping, and compares, rounds and counts bits
 * without any shared state.
 */
#include "base/text/number_routines.h"

#include <bit>
#include <cmath>

namespace {
template <class T> bool Clamp(double x, double low, double high, T &out) {
  // NaN must be caught first: both range comparisons are false for it, and it would reach the
  // cast, which is undefined for NaN.
  if (std::isnan(x)) {
    out = 0;
    return false;
  }
  if (x > high) {
    out = static_cast<T>(high);
    return false;
  }
  if (x < low) {
    out = static_cast<T>(low);
    return false;
  }
  out = static_cast<T>(x); // truncates toward zero; in range, so well defined
  return true;
}
} // namespace

bool DoubleToShort(double x, int16_t &out) { return Clamp(x, -32768.0, 32767.0, out); }

bool DoubleToUShort(double x, uint16_t &out) { return Clamp(x, 0.0, 65535.0, out); }

bool DoubleToInt(double x, int32_t &out) { return Clamp(x, -2147483648.0, 2147483647.0, out); }

bool DoubleToUInt(double x, uint32_t &out) { return Clamp(x, 0.0, 4294967295.0, out); }

bool DoubleToDouble(double x, double &out) {
  out = x;
  return true;
}

double NearlyEqual(double a, double b, double tolerance) {
  return std::fabs(a + b) * (tolerance / 2) > std::fabs(a - b) ? 1.0 : 0.0;
}

// A negative n rounds left of the decimal point: 1234 with n = -2 gives 12.34, then 12, then 1200.
double RoundDecimals(double x, int n) {
  const double scale = std::pow(10.0, n);
  return std::floor(x * scale + 0.5) / scale;
}

int CountBits(uint32_t v) { return std::popcount(v); }
