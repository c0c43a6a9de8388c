#pragma once
// The rules by which the range dialog turns value bounds into element indexes of a
// one-dimensional array that rises or falls from its first to its last finite element.

#include <cstdint>

class Arry;

// A view of all elements of array (shares its data).
void MakeFullView(Arry &view, const Arry &array);
// True when the first finite value is greater than the last one (NaN and infinities skipped);
// no finite value or no data: false. ArryError 7 for an array with data that is not
// one-dimensional.
bool DetectDescending(const Arry &array);
// Over a full view: the first index whose value is >= x (ascending) or <= x (descending);
// full length - 1 when there is none.
uint32_t FirstIndexFromValue(const Arry &full, double x, bool descending);
// Over a full view: k = the first index whose value is > x (ascending) or < x (descending), or
// the full length when there is none; the last element is k - 1, but 0 when k < 2.
uint32_t LastIndexFromValue(const Arry &full, double x, bool descending);
// Elements from first to the larger of first and last, every step-th: (max - first) / step + 1.
uint32_t RangeCount(uint32_t first, uint32_t last, uint32_t step);
