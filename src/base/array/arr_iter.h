#pragma once
// Cursors over the elements of an array or of raw memory. They hold addresses
// into a data block and must not outlive it. Stepping costs one addition per
// element; nothing here checks bounds while stepping.

#include "base/array/arry.h"

#include <cstdint>

// One cursor over the innermost visible dimension. Users step it directly
// (index + 1, address + step) or with Advance.
struct Arr1DIter {
  char *address = nullptr;
  int32_t index = 0;
  int64_t step = 0;
  uint32_t count = 0;

  Arr1DIter() = default;
  char *Init(const Arry *array);
  void Rewind() {
    address -= index * step;
    index = 0;
  }
  void Advance() {
    ++index;
    address += step;
  }
  bool IsValid() const { return static_cast<uint32_t>(index) < count; }
  char *Seek(int32_t i);
  // The current element as an integer of its element type (floating types
  // truncated toward zero; NaN and values beyond 32 bits give INT32_MIN).
  int32_t IntValue(uint8_t type) const;
};

// The iterator over the two innermost visible dimensions (cursor 0 the
// next-to-innermost, cursor 1 the innermost, in record order) or over raw
// memory (cursor 0 along a row, cursor 1 the rows). Next steps cursor 0 first.
// Image iterators derive from it; the address always equals the first element
// plus index * step of both cursors.
class Arr2DIter {
public:
  ArrCursor cursor[2] = {{0, 0, 0}, {0, 0, 0}};
  char *address = nullptr;
  int32_t end = 1;

  Arr2DIter() = default;

  char *Init(const Arry *array);
  char *InitRange(const Arry *array, const ArryRange *ranges);
  char *InitRaw(char *start, uint32_t count0, uint32_t count1, int64_t step0, int64_t step1);
  void Reset(char *start);

  bool Next() {
    if (end)
      return false;
    ArrCursor &c = cursor[0];
    if (static_cast<uint32_t>(++c.index) < c.count) {
      address += c.step;
      return true;
    }
    return Wrap(cursor[0], cursor[1]);
  }
  bool NextColumnFirst() {
    if (end)
      return false;
    ArrCursor &c = cursor[1];
    if (static_cast<uint32_t>(++c.index) < c.count) {
      address += c.step;
      return true;
    }
    return Wrap(cursor[1], cursor[0]);
  }

  void Rewind();
  void RestrictDim(const ArryRange &range, int d);
  void Restrict(const ArryRange *ranges);
  void SwapCursors();
  int64_t MirrorInner();
  char *SeekInner(int32_t i);
  char *Seek(int32_t x, int32_t y);
  bool SeekDim(int d, int32_t i);

private:
  // The fast cursor ran past its count: back to its index 0, one step of the
  // slow cursor; the end when that one runs out as well.
  bool Wrap(ArrCursor &fast, ArrCursor &slow) {
    address -= fast.step * (fast.index - 1);
    fast.index = 0;
    ++slow.index;
    address += slow.step;
    if (static_cast<uint32_t>(slow.index) < slow.count)
      return true;
    end = 1;
    return false;
  }
};

// The iterator over a view of any rank: one cursor per visible dimension in
// record order; cursor 0 moves fastest.
class ArrNDIter {
public:
  char *address = nullptr;
  ArrCursor *cursors = nullptr;
  int32_t count = 0;
  int32_t end = 1;

  ArrNDIter() = default;
  ~ArrNDIter() { delete[] cursors; }
  ArrNDIter(const ArrNDIter &) = delete;
  ArrNDIter &operator=(const ArrNDIter &) = delete;

  char *Init(const Arry *array);
  bool Next() {
    if (end)
      return false;
    const int last = count - 1;
    for (int k = 0; k < last; ++k) {
      ArrCursor &c = cursors[k];
      if (static_cast<uint32_t>(++c.index) < c.count) {
        address += c.step;
        return true;
      }
      address -= c.step * (c.index - 1);
      c.index = 0;
    }
    ArrCursor &c = cursors[last];
    ++c.index;
    address += c.step;
    if (static_cast<uint32_t>(c.index) < c.count)
      return true;
    end = 1;
    return false;
  }
};
