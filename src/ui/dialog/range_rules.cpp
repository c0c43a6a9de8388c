/*
 * Translates value bounds into element indexes of a one-dimensional array and counts the elements
 * of a stepped range. DetectDescending compares the outermost finite values, and its answer is
 * meant as the descending argument of the two index functions. These share FindFirst, a linear
 * search that takes the fallback index from its caller.
 */
#include "ui/dialog/range_rules.h"

#include "base/array/arry.h"
#include "base/array/checked_access.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cmath>

void MakeFullView(Arry &view, const Arry &array) {
  // Cleared before the data test, so an array without data leaves an empty view. For the same
  // reason view and array must be different objects.
  view.Clear();
  if (!array.Data())
    return;
  view.CopyFrom(array, Arry::CopyShare);
  view.ResetRanges();
}

namespace {

const char *ElementAt(const char *first, uint32_t i, int64_t step) {
  // The index is widened before the multiplication, so large byte offsets do not wrap at 32 bits.
  return first + static_cast<int64_t>(i) * step;
}

// Walks a one-dimensional view in order; fn(value) true stops at that index.
template <class Fn> uint32_t FindFirst(const Arry &a, Fn fn, uint32_t none) {
  if (a.Rank() != 1)
    throw ArryError(7, &a, a.Rank());
  if (!a.Data())
    return none;
  int64_t step = 0;
  const char *first = a.FirstElementPtr(&step);
  const uint32_t n = a.Dim(0).count;
  for (uint32_t i = 0; i < n; ++i)
    if (fn(LoadElementValue(ElementAt(first, i, step), a.Type())))
      return i;
  return none;
}

} // namespace

bool DetectDescending(const Arry &array) {
  if (!array.Data())
    return false;
  if (array.Rank() != 1)
    throw ArryError(7, &array, array.Rank());
  Arry full;
  MakeFullView(full, array);
  const uint32_t n = full.Dim(0).count;
  const auto finite = [](double v) { return std::isfinite(v); };
  const uint32_t i = FindFirst(full, finite, n);
  if (i == n)
    return false;
  int64_t step = 0;
  const char *first = full.FirstElementPtr(&step);
  uint32_t j = n - 1;
  // Needs no lower bound: element i is finite, so the loop stops there at the latest.
  while (!std::isfinite(LoadElementValue(ElementAt(first, j, step), full.Type())))
    --j;
  return LoadElementValue(ElementAt(first, i, step), full.Type()) >
         LoadElementValue(ElementAt(first, j, step), full.Type());
}

uint32_t FirstIndexFromValue(const Arry &full, double x, bool descending) {
  const uint32_t n = full.Rank() == 1 && full.Data() ? full.Dim(0).count : 0;
  const uint32_t none = n ? n - 1 : 0;
  // NaN fails both comparisons and is passed over. For 1, 2, 3, 4 and x = 2.5 the ascending search
  // gives index 2.
  return descending ? FindFirst(
                          full, [x](double v) { return v <= x; }, none)
                    : FindFirst(
                          full, [x](double v) { return v >= x; }, none);
}

uint32_t LastIndexFromValue(const Arry &full, double x, bool descending) {
  const uint32_t n = full.Rank() == 1 && full.Data() ? full.Dim(0).count : 0;
  const uint32_t k = descending ? FindFirst(
                                      full, [x](double v) { return v < x; }, n)
                                : FindFirst(
                                      full, [x](double v) { return v > x; }, n);
  // For 1, 2, 3, 4 and x = 2.5 the first greater value is at k = 2, so the last index is 1. The
  // test also keeps k = 0 from wrapping below zero.
  return k < 2 ? 0 : k - 1;
}

uint32_t RangeCount(uint32_t first, uint32_t last, uint32_t step) {
  // From 2 to 10 in steps of 3 gives 8 / 3 + 1 = 3 elements: 2, 5 and 8. A step of 0 counts as 1,
  // and a last below first gives 1.
  return (std::max(first, last) - first) / std::max<uint32_t>(step, 1) + 1;
}
