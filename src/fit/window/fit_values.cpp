/*
 * Computes on the visible part of double arrays. ViewValue turns a view index into an address, and
 * the min/max scan and the subtraction go through it. Grid building makes a new array instead and
 * indexes its memory directly.
 */
#include "fit/window/fit_values.h"

#include "base/array/arry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kAutoFewest = 50;
constexpr int32_t kAutoMost = 200;

} // namespace

// Neither the index nor the element type is checked: callers need double data and i below Count().
double &ViewValue(const Arry &a, uint32_t i) {
  int64_t step = 0;
  char *first = a.FirstElementPtr(&step);
  return *reinterpret_cast<double *>(first + step * static_cast<int64_t>(i));
}

void ViewMinMax(const Arry &a, double &low, double &high) {
  low = high = 0;
  if (!a.Data() || a.Type() != ArrDouble)
    return;
  bool any = false;
  const uint32_t n = a.Count();
  for (uint32_t i = 0; i < n; ++i) {
    const double v = ViewValue(a, i);
    if (std::isnan(v))
      continue;
    // The first number seen replaces the initial 0, so 3, NaN, 5 gives 3 and 5, not 0 and 5.
    low = any ? std::min(low, v) : v;
    high = any ? std::max(high, v) : v;
    any = true;
  }
}

void SubtractValues(Arry &a, const Arry &b) {
  if (!a.Data() || !b.Data() || a.Type() != ArrDouble || b.Type() != ArrDouble)
    return;
  const uint32_t n = std::min(a.Count(), b.Count());
  for (uint32_t i = 0; i < n; ++i)
    ViewValue(a, i) -= ViewValue(b, i);
}

int32_t AutomaticGridPoints(uint32_t dataPoints) {
  if (dataPoints >= kAutoFewest && dataPoints <= kAutoMost)
    return 0;
  // 30 data points give 50, 1000 give 200.
  return dataPoints < kAutoFewest ? kAutoFewest : kAutoMost;
}

void FillGrid(Arry &x, uint32_t n, double lower, double upper, bool logarithmic) {
  x = Arry(ArrDouble, n);
  const bool logSpacing = logarithmic && lower > 0 && upper > 0;
  const double a = logSpacing ? std::log(lower) : lower;
  const double b = logSpacing ? std::log(upper) : upper;
  x.FillLinear(a, b);
  // From 1 to 100 with three points, the logarithms are evenly spaced and exp turns them into 1,
  // 10, 100.
  if (logSpacing) {
    double *p = reinterpret_cast<double *>(x.Data());
    for (uint32_t i = 0; i < n; ++i)
      p[i] = std::exp(p[i]);
  }
}

bool SameViewShape(const Arry &a, const Arry &b) {
  if (!a.Data() || !b.Data() || a.Rank() != b.Rank())
    return false;
  for (int d = 0; d < a.Rank(); ++d)
    if (a.DimSize(d) != b.DimSize(d))
      return false;
  return true;
}
