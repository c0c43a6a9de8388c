#pragma once
// Weighted window filter over arrays of any rank.

class Arry;

// Modes of FilterArray; any other value behaves as FilterSum.
enum FilterMode : int {
  FilterSum = 0,     // sum of weight * value (correlation)
  FilterProduct = 1, // product of weight * value
  FilterMedian = 2,  // median (or central mean) of the values, weighted unless all weights are 1
  FilterMin = 3,     // smallest weight * value
  FilterMax = 4,     // largest weight * value
};

// Slides weights (same rank as data, no wider in any dimension) over data and
// writes one value per data element into result, which is resized to the
// data's shape when it differs and may be data itself. The window's element
// o lies over data index j - (l - 1) / 2 + o; data outside the array repeats
// the border. count is used by FilterMedian only: the number of central
// values to average, 0 for the plain median. Computes in doubles; a result of
// another element type receives the values converted.
void FilterArray(const Arry &data, const Arry &weights, Arry &result, int mode, int count);
