#pragma once
// Helpers of the curve hit test (Diagram::HitTestCurve).

class Arry;

// The Z value of a grid (X, Y 1-D, Z of X x Y nodes) at (x, y) by bilinear interpolation: the
// fractional indices of x and y, clamped to the grid; NaN for a grid that does not fit.
double GridValueAt(const Arry *const *arrays, double x, double y);
