/*
 * Binds cursors to array data and repositions them, while the header's inline code does the
 * stepping. Binding takes the first address, byte steps and counts from the array's dimension
 * records, or from the caller for raw memory. Restricting rewrites those steps and counts in
 * place, so stepping needs no knowledge of ranges. Repositioning moves the address by the
 * difference between new and old index, which works only while address and index change together.
 */
#include "base/array/arr_iter.h"

#include <cstring>
#include <utility>

// --- Arr1DIter ------------------------------------------------------------

char *Arr1DIter::Init(const Arry *array) {
  *this = Arr1DIter();
  if (!array || array->Rank() == 0)
    return nullptr;
  const ArryDim *rec = nullptr;
  address = array->FirstElementPtr(&step, &rec);
  count = rec->count;
  return address;
}

// The unsigned comparison also rejects negative indexes, and a refused seek leaves the cursor
// where it was.
char *Arr1DIter::Seek(int32_t i) {
  if (static_cast<uint32_t>(i) >= count)
    return nullptr;
  address += (static_cast<int64_t>(i) - index) * step;
  index = i;
  return address;
}

namespace {
// Truncation toward zero without undefined behaviour outside the int range.
int32_t TruncToInt(double v) {
  // Written as a negated test because NaN fails both comparisons. The open lower bound admits
  // values such as -2147483648.5, which still truncate to INT32_MIN.
  if (!(v > -2147483649.0 && v < 2147483648.0))
    return INT32_MIN;
  return static_cast<int32_t>(v);
}
} // namespace

int32_t Arr1DIter::IntValue(uint8_t type) const {
  switch (type) {
  case ArrChar:
    return static_cast<int8_t>(*address);
  case ArrInt:
  case ArrLong: {
    int32_t v;
    std::memcpy(&v, address, sizeof v);
    return v;
  }
  case ArrFloat: {
    float v;
    std::memcpy(&v, address, sizeof v);
    return TruncToInt(v);
  }
  case ArrDouble:
  case ArrLongDouble:
  case ArrComplex: {
    double v;
    std::memcpy(&v, address, sizeof v);
    return TruncToInt(v);
  }
  default:
    return 0;
  }
}

// --- Arr2DIter ------------------------------------------------------------

char *Arr2DIter::Init(const Arry *array) {
  if (!array || array->Rank() == 0) {
    *this = Arr2DIter();
    return nullptr;
  }
  // With one visible dimension cursor 1 stays at count 0 and step 0, so Next ends at its first
  // wrap.
  address = array->InitCursors(cursor, 2);
  end = 0;
  return address;
}

char *Arr2DIter::InitRange(const Arry *array, const ArryRange *ranges) {
  if (!Init(array))
    return nullptr;
  Restrict(ranges);
  return address;
}

char *Arr2DIter::InitRaw(char *start, uint32_t count0, uint32_t count1, int64_t step0,
                         int64_t step1) {
  *this = Arr2DIter();
  if (!start)
    return nullptr;
  cursor[0] = {0, step0, count0};
  if (count1 != 0)
    cursor[1] = {0, step1, count1};
  address = start;
  end = 0;
  return address;
}

void Arr2DIter::Reset(char *start) {
  address = start;
  cursor[0].index = cursor[1].index = 0;
  end = start == nullptr;
}

void Arr2DIter::Rewind() {
  address -= cursor[0].index * cursor[0].step + cursor[1].index * cursor[1].step;
  cursor[0].index = cursor[1].index = 0;
  end = 0;
}

// Rebases one cursor onto a subrange, starting again at its index 0. With 10 elements of step 4
// and a range of start 2, step 3, count 2, the start leaves 8 elements, the step makes that 3 with
// byte step 12, and the count cuts it to 2: old elements 2 and 5.
void Arr2DIter::RestrictDim(const ArryRange &range, int d) {
  if (d != 0 && d != 1)
    return;
  ArrCursor &c = cursor[d];
  int64_t offset = -c.index * c.step;
  c.index = 0;
  const uint32_t s = static_cast<uint32_t>(range.start);
  if (s != 0) {
    if (s < c.count) {
      c.count -= s;
      offset += static_cast<int64_t>(s) * c.step;
    } else {
      // A start beyond the end is pinned to the last element.
      if (c.count > 0)
        offset += static_cast<int64_t>(c.count - 1) * c.step;
      c.count = 1;
    }
  }
  if (range.step > 1 && c.count > 0) {
    c.step *= range.step;
    c.count = (c.count - 1) / static_cast<uint32_t>(range.step) + 1;
  }
  // As unsigned, a negative count is larger than what remains and so keeps the rest; 0 is raised
  // to 1.
  const uint32_t n = static_cast<uint32_t>(range.count);
  if (n < c.count)
    c.count = n > 0 ? n : 1;
  address += offset;
  if (d == 1)
    end = 0;
}

void Arr2DIter::Restrict(const ArryRange *ranges) {
  RestrictDim(ranges[0], 0);
  RestrictDim(ranges[1], 1);
}

void Arr2DIter::SwapCursors() {
  // Indexes are not swapped, so both must be 0 before steps and counts change places.
  Rewind();
  std::swap(cursor[0].count, cursor[1].count);
  std::swap(cursor[0].step, cursor[1].step);
}

// Returns the byte distance from the current address to its mirrored element and leaves the
// address to the caller. With count 5, index 1 and step 4 it is (5 - 1 - 2) * 4 = 8, from element
// 1 to element 3.
int64_t Arr2DIter::MirrorInner() {
  ArrCursor &c = cursor[0];
  const int64_t old = c.step;
  c.step = -old;
  return (static_cast<int64_t>(c.count) - 1 - 2 * static_cast<int64_t>(c.index)) * old;
}

char *Arr2DIter::SeekInner(int32_t i) { return SeekDim(0, i) ? address : nullptr; }

char *Arr2DIter::Seek(int32_t x, int32_t y) {
  if (!SeekDim(0, x) || !SeekDim(1, y))
    return nullptr;
  return address;
}

bool Arr2DIter::SeekDim(int d, int32_t i) {
  if (d != 0 && d != 1)
    return false;
  ArrCursor &c = cursor[d];
  if (static_cast<uint32_t>(i) >= c.count)
    return false;
  address += (static_cast<int64_t>(i) - c.index) * c.step;
  c.index = i;
  // A finished walk has cursor 1 past its count, so a valid index there makes the iterator usable
  // again.
  if (d == 1)
    end = 0;
  return true;
}

// --- ArrNDIter ------------------------------------------------------------

char *ArrNDIter::Init(const Arry *array) {
  // Members are reset before the allocation, so a throwing new leaves nothing for the destructor
  // to free twice.
  delete[] cursors;
  cursors = nullptr;
  count = 0;
  address = nullptr;
  end = 1;
  if (!array || array->Rank() == 0)
    return nullptr;
  cursors = new ArrCursor[array->Rank()];
  count = array->Rank();
  address = array->InitCursors(cursors, count);
  end = 0;
  return address;
}
