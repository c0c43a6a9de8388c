#pragma once
// Natural cubic spline through the points of 1-D X and Y arrays, evaluated at
// single points or over arrays. The spline keeps the interval of the last
// evaluation, so sweeps along ascending x cost O(1) per point.

#include "base/array/arry.h"

#include <cstdint>

class CubicSpline {
public:
  CubicSpline() = default;
  CubicSpline(const CubicSpline &) = delete;
  CubicSpline &operator=(const CubicSpline &) = delete;

  // X ascending, X and Y 1-D. The arrays are referenced, not copied: they must
  // stay unchanged and alive while the spline is used. False (and an empty
  // spline) for fewer than 4 points or, with maxPoints > 0, more than that.
  bool Init(const Arry &X, const Arry &Y, int32_t maxPoints);
  // Makes interval i (between X[i] and X[i+1]) current.
  bool SelectInterval(int32_t i);
  // False, out untouched, for x outside the knots beyond the tolerance.
  bool Evaluate(double x, double &out);
  // Y2[k] = spline(X2[k]) up to the first X2 value outside the knots; false then.
  bool EvaluateArray(const Arry &X2, Arry &Y2);
  // Every element replaced by the spline at it; those outside keep their value.
  bool EvaluateInPlace(Arry &A);
  // The current interval's cubic at offset t from its left knot.
  double Cubic(double t) const { return ((c3 * t + c2) * t + c1) * t + c0; }

  int32_t Count() const { return n; }
  int32_t Interval() const { return current; }
  double LowerBound() const { return lo; }
  double UpperBound() const { return hi; }
  const Arry &H() const { return h; }
  const Arry &M() const { return m; }

private:
  double KnotX(int32_t i) const;
  double KnotY(int32_t i) const;
  void Empty();

  Arry h; // h[i] = X[i] - X[i-1] + a tiny constant; h[0] unused
  Arry m; // second derivatives at the knots
  const Arry *xs = nullptr;
  const Arry *ys = nullptr;
  const char *xFirst = nullptr, *yFirst = nullptr;
  int64_t xStep = 0, yStep = 0;
  uint8_t xType = ArrDouble, yType = ArrDouble;
  int32_t n = 0;

  int32_t current = -1;
  double left = 0, lo = 0, hi = 0, tol = 0;
  double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
};
