// Sub-ranges, ranges and slices: they only rewrite records, and they check
// everything before they change anything.

#include "base/array/arry.h"
#include "base/array/arry_shape.h"
#include "base/text/any_error.h"

#include <algorithm>

namespace {

// A step product that no longer fits 32 bits only arises when the view keeps
// a single element; any step then addresses the same element, so the old one
// is kept rather than a wrapped value (which could even be 0).
uint32_t ComposeStep(uint32_t k, uint32_t t) {
  uint64_t s = static_cast<uint64_t>(k) * t;
  return s > UINT32_MAX ? t : static_cast<uint32_t>(s);
}

void CheckRange(const Arry *a, int32_t count, int32_t step) {
  if (count == 0 || step == 0)
    throw ArryError(4, a, count);
}

// Narrows a record relative to its view; returns the available count.
uint32_t NarrowRelative(ArryDim &d, uint32_t s, uint32_t c, uint32_t k) {
  const uint32_t e = d.count, t = d.step;
  const uint32_t g = s < e ? s : e - 1;
  const uint32_t available = (e - g - 1) / k + 1;
  d.start += t * g;
  d.count = std::min(available, c);
  d.step = ComposeStep(k, t);
  return available;
}

// Sets a record's range relative to its full length; returns the available count.
uint32_t NarrowAbsolute(ArryDim &d, uint32_t s, uint32_t c, uint32_t k) {
  const uint32_t f = d.fullLength;
  if (s >= f)
    s = f - 1;
  const uint32_t available = (f - s - 1) / k + 1;
  d.start = s;
  d.count = std::min(available, c);
  d.step = k;
  return available;
}

// Byte offset + 1 of view index i along a record.
uint32_t FixedOffset(const ArryDim &d, uint32_t i) { return (d.start + i * d.step) * d.stride + 1; }

} // namespace

// --- sub-ranges and ranges ----------------------------------------------------

uint32_t Arry::SubRangeDim(int32_t start, int32_t count, int32_t step, int n) {
  ArryDim &d = Dim(n);
  CheckRange(this, count, step);
  return NarrowRelative(d, static_cast<uint32_t>(start), static_cast<uint32_t>(count),
                        static_cast<uint32_t>(step));
}

void Arry::SubRange(const ArryRange &range, int n) {
  SubRangeDim(range.start, range.count, range.step, n);
}

void Arry::SubRangeAll(const ArryRange *ranges) {
  for (int n = 0; n < rank; ++n)
    if (ranges[n].step != 0 && ranges[n].count == 0)
      throw ArryError(4, this, 0);
  for (int n = 0; n < rank; ++n)
    if (ranges[n].step != 0)
      SubRange(ranges[n], n);
}

uint32_t Arry::SetRangeDim(int32_t start, int32_t count, int32_t step, int n) {
  ArryDim &d = Dim(n);
  CheckRange(this, count, step);
  return NarrowAbsolute(d, static_cast<uint32_t>(start), static_cast<uint32_t>(count),
                        static_cast<uint32_t>(step));
}

void Arry::SetRange(const ArryRange &range, int n) {
  SetRangeDim(range.start, range.count, range.step, n);
}

void Arry::SetRangeAll(const ArryRange *ranges) {
  for (int n = 0; n < rank; ++n)
    if (ranges[n].step != 0 && ranges[n].count == 0)
      throw ArryError(4, this, 0);
  for (int n = 0; n < rank; ++n)
    if (ranges[n].step != 0)
      SetRange(ranges[n], n);
}

void Arry::ResetDimRange(int n) {
  ArryDim &d = Dim(n);
  d.start = 0;
  d.count = d.fullLength;
  d.step = 1;
}

void Arry::ResetRanges() {
  for (int n = 0; n < rank; ++n)
    ResetDimRange(n);
}

// --- slices -----------------------------------------------------------------

void Arry::FixRecord(int record, int32_t i) {
  if (static_cast<unsigned>(record) >= recordCount || records[record].collapse)
    throw ArryError(2, this, record);
  // An array never loses its last visible dimension.
  if (rank <= 1)
    throw ArryError(2, this, record);
  ArryDim &d = records[record];
  if (static_cast<uint32_t>(i) >= d.count)
    throw ArryError(1, this, i);
  d.collapse = FixedOffset(d, static_cast<uint32_t>(i));
  --rank;
}

void Arry::FixIndex(int32_t i, int n) {
  ArryDim &d = Dim(n);
  if (rank <= 1)
    throw ArryError(2, this, n);
  if (static_cast<uint32_t>(i) >= d.count)
    throw ArryError(1, this, i);
  d.collapse = FixedOffset(d, static_cast<uint32_t>(i));
  --rank;
}

int Arry::UnfixAll() {
  for (int r = 0; r < recordCount; ++r)
    records[r].collapse = 0;
  rank = static_cast<int8_t>(recordCount);
  return rank;
}

bool Arry::UnfixRecord(int n, bool all) {
  ArryDim &d = DimRecord(n, all);
  if (!d.collapse)
    return false;
  d.collapse = 0;
  ++rank;
  return true;
}

void Arry::ApplyFixPattern(const int32_t *indexes, bool all) {
  if (all) {
    // Check first: every index in range, and at least one dimension stays visible.
    int visible = 0;
    for (int r = 0; r < recordCount; ++r) {
      const ArryDim &d = records[r];
      if (d.collapse && indexes[r] == -1) {
        ++visible;
      } else if (!d.collapse) {
        if (indexes[r] == -1) {
          ++visible;
        } else if (static_cast<uint32_t>(indexes[r]) >= d.count) {
          throw ArryError(1, this, indexes[r]);
        }
      }
    }
    if (visible == 0)
      throw ArryError(2, this, 0);
    for (int r = 0; r < recordCount; ++r) {
      ArryDim &d = records[r];
      if (d.collapse) {
        if (indexes[r] == -1)
          d.collapse = 0;
      } else if (indexes[r] != -1) {
        d.collapse = FixedOffset(d, static_cast<uint32_t>(indexes[r]));
      }
    }
    rank = static_cast<int8_t>(visible);
    return;
  }
  // One entry per visible dimension, last dimension first, so that the
  // numbers of the dimensions still to be processed stay valid.
  int left = rank;
  for (int n = rank - 1; n >= 0; --n) {
    if (indexes[n] == -1)
      continue;
    if (left <= 1)
      throw ArryError(2, this, n);
    if (static_cast<uint32_t>(indexes[n]) >= Dim(n).count)
      throw ArryError(1, this, indexes[n]);
    --left;
  }
  for (int n = rank - 1; n >= 0; --n)
    if (indexes[n] != -1)
      FixIndex(indexes[n], n);
}

bool Arry::ShiftFixedIndex(int32_t amount, int n, bool all) {
  ArryDim &d = DimRecord(n, all);
  if (!d.collapse || d.stride == 0 || d.step == 0)
    return false;
  const uint32_t current = ((d.collapse - 1) / d.stride - d.start) / d.step;
  int64_t next = static_cast<int64_t>(current) + amount;
  if (next < 0 || next > INT32_MAX || static_cast<uint32_t>(next) >= d.count)
    return false;
  d.collapse = FixedOffset(d, static_cast<uint32_t>(next));
  return true;
}

void Arry::GetLayoutShape(ArryShape &shape) const { shape = ArryShape(*this, true); }
