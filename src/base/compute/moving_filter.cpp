// Window geometry of the moving filters and the constructors of the six
// element kinds.

#include "base/compute/moving_filter.h"

#include "base/text/any_error.h"

#include <algorithm>
#include <climits>

namespace {

// Callers compute the size in 64 bits: a radius of 1500000000 gives 3000000001, which would
// overflow an int and is cut to INT_MAX here. A negative radius ends as 0.
int ClampWindow(int64_t n) { return static_cast<int>(std::clamp<int64_t>(n, 0, INT_MAX)); }

// The array whose doubles a double filter works on: the array itself when its
// elements are made of doubles, otherwise a double copy that Run writes back.
Arry &DoubleSource(Arry &array, int k, Arry &converted) {
  switch (array.Type()) {
  case ArrDouble:
  case ArrLongDouble:
  case ArrComplex:
    return array;
  case ArrChar:
  case ArrInt:
  case ArrLong:
  case ArrFloat: {
    // The converted copy holds one double per element, so component 0 is the only one there is.
    if (k != 0)
      throw ArryError(1, &array, k);
    Arry copy(array, ArrDouble, 0);
    converted = std::move(copy);
    return converted;
  }
  default:
    throw ArryError(8, &array, array.Type());
  }
}

} // namespace

// --- MovingFilterBase ------------------------------------------------------

void MovingFilterBase::SetWindow(int w, int h) {
  Release();
  // The limits come from the bound data, so a Bind call must come before this one; a window can
  // never be larger than the data.
  width = static_cast<int>(std::clamp<int64_t>(w, 0, cols));
  height = static_cast<int>(std::clamp<int64_t>(h, 0, rows));
  edge = true;
  // Windows under 3 values are refused by Run; they need no buffers.
  if (WindowCount() < 3)
    return;
  // A failed allocation may leave some buffers behind; they are released before the error goes on
  // to the caller.
  try {
    Allocate();
  } catch (...) {
    Release();
    throw;
  }
}

void MovingFilterBase::BindCursor(const Arr2DIter &cursor, int64_t byteOffset) {
  input = cursor;
  // Only the member copy is rewound, the caller's cursor keeps its position. Input and output then
  // start at the same element.
  input.Rewind();
  output = input;
  base = input.address;
  offset = byteOffset;
  step0 = input.cursor[0].step;
  step1 = input.cursor[1].step;
  cols = base ? input.cursor[0].count : 0;
  rows = base ? input.cursor[1].count : 0;
  // A cursor without a second dimension walks one row.
  if (rows == 0 && cols > 0) {
    rows = 1;
    step1 = 0;
  }
  if (cols == 0)
    rows = 0;
}

void MovingFilterBase::BindArray(const Arry &array, int64_t byteOffset, uint32_t elemSize) {
  if (array.Rank() > 2)
    throw ArryError(2, &array, array.Rank());
  // The whole value must lie inside one element: with 16-byte elements and 8-byte values, offsets
  // 0 and 8 pass, while 16 is refused and reported as component 2.
  if (byteOffset < 0 || byteOffset + elemSize > array.ElementSize())
    throw ArryError(1, &array, static_cast<int32_t>(byteOffset / elemSize));
  Arr2DIter it;
  it.Init(&array);
  BindCursor(it, byteOffset);
}

// --- Element kinds ---------------------------------------------------------

MeanFilter::MeanFilter(Arry &array, int w, int h, int k) : target(&array) {
  // The filter works on the array's own storage or on the member copy, and target is a plain
  // pointer, so the array must outlive the filter.
  const Arry &source = DoubleSource(array, k, converted);
  BindArray(source, static_cast<int64_t>(k) * 8, 8);
  SetWindow(w, h);
}

bool MeanFilter::Run(int rounding) {
  const bool done = BasicMeanFilter<double>::Run(rounding);
  // Only a completed run is written back. Without a converted copy there is nothing to transfer,
  // as the filter was bound to the array itself.
  if (done && converted.Data())
    target->SetValues(converted);
  return done;
}

MedianFilter::MedianFilter(Arry &array, int w, int h, int k) : target(&array) {
  const Arry &source = DoubleSource(array, k, converted);
  BindArray(source, static_cast<int64_t>(k) * 8, 8);
  SetWindow(w, h);
}

bool MedianFilter::Run(int count, int tie) {
  const bool done = BasicMedianFilter<double>::Run(count, tie);
  // As for the mean, an unfinished run leaves the target's values untouched when a copy was used.
  if (done && converted.Data())
    target->SetValues(converted);
  return done;
}

MeanFilter16::MeanFilter16(int radius, Arry &array, int component) {
  BindArray(array, static_cast<int64_t>(component) * 2, 2);
  // The width is always odd, so the window has a middle value: radius 2 gives 5 by 5, before
  // SetWindow fits it to the data.
  const int n = ClampWindow(2 * static_cast<int64_t>(radius) + 1);
  SetWindow(n, n);
}

MedianFilter16::MedianFilter16(int radius, Arry &array, int component) {
  BindArray(array, static_cast<int64_t>(component) * 2, 2);
  const int n = ClampWindow(2 * static_cast<int64_t>(radius) + 1);
  SetWindow(n, n);
}

// The offset is in bytes here, not a component index as in the array constructor, and width and
// height are full sizes rather than a radius.
MedianFilter16::MedianFilter16(const Arr2DIter &cursor, int w, int h, int byteOffset)
    : BasicMedianFilter<uint16_t>(cursor, w, h, byteOffset) {}

MeanFilter32::MeanFilter32(const Arr2DIter &cursor, int w, int h, int byteOffset)
    : BasicMeanFilter<uint32_t>(cursor, w, h, byteOffset) {}

MedianFilter32::MedianFilter32(const Arr2DIter &cursor, int w, int h, int byteOffset)
    : BasicMedianFilter<uint32_t>(cursor, w, h, byteOffset) {}
