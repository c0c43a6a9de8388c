#pragma once
// Small computations of the fit window over its 1-D double arrays (visible views).

#include <cstdint>

class Arry;

// Points of the automatic grid for this many data points: 0 when the model is drawn at the data
// points (50 to 200), else 50 for fewer and 200 for more.
int32_t AutomaticGridPoints(uint32_t dataPoints);
// n points from lower to upper, evenly spaced, or evenly in the logarithm when logarithmic and
// both bounds are positive.
void FillGrid(Arry &x, uint32_t n, double lower, double upper, bool logarithmic);
// Minimum and maximum of the visible elements (NaN skipped); both 0 for none.
void ViewMinMax(const Arry &a, double &low, double &high);
// a[i] -= b[i] over the visible elements of both (the shorter count).
void SubtractValues(Arry &a, const Arry &b);
// Element i of the visible view of a 1-D double array.
double &ViewValue(const Arry &a, uint32_t i);
// Same rank and the same visible counts (both with data).
bool SameViewShape(const Arry &a, const Arry &b);
