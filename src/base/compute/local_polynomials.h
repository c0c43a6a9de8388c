#pragma once
// Smoothing of 1-D data by sliding windows: median, mean, trailing mean and
// local least-squares polynomials (Savitzky-Golay), the first two optionally
// around a local baseline polynomial.

#include <cstdint>

class Arry;

// Smoothing types.
enum LocalSmoothing : int32_t {
  SmoothMedian = 0,
  SmoothMean = 1,
  SmoothTrailingMean = 2,
  SmoothPolynomial = 3,
};

// Y: 1-D values (any real type, read as doubles); result: a new 1-D double
// array of as many values. window: the nominal width 2r+1 (half width
// window/2, at least 1) for types 0, 1 and 3, the number of trailing values
// for type 2. order: degree of the local baseline polynomial (0 = none).
// extra: additional points on each side of the window for the baseline fit.
// x: optional abscissa of Y's length (null: equally spaced).
// Fits throw the engines' MathError; the result is then incomplete.
void FitLocalPolynomials(const Arry &y, Arry &result, int32_t type, int32_t window, int32_t order,
                         int32_t extra, const Arry *x);
