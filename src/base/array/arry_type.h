#pragma once
// Element types, dimension records and the small shape records of the array.

#include <cstdint>

// Element type code of an array.
enum ArryType : uint8_t {
  ArrChar = 0,       // signed 8-bit integer
  ArrInt = 1,        // signed 32-bit integer
  ArrLong = 2,       // signed 32-bit integer, printed as long
  ArrFloat = 3,      // 32-bit IEEE float
  ArrDouble = 4,     // 64-bit IEEE double; the type of a new empty array
  ArrLongDouble = 5, // extended real, held as a 64-bit double
  ArrComplex = 6,    // two doubles, real part first
};

constexpr int ArryTypeCount = 7;

// Bytes per element and default print format, indexed by the type code.
extern const uint8_t ArryTypeSize[ArryTypeCount];
extern const char *const ArryTypeFormat[ArryTypeCount];

// Element size of a type code; 0 for a code outside the table, so that any
// layout over it fails instead of reading past the table.
inline uint32_t ArryElementSize(uint8_t type) {
  return type < ArryTypeCount ? ArryTypeSize[type] : 0;
}

// One record per dimension, visible or collapsed.
struct ArryDim {
  uint32_t start;      // first index of the view within the full dimension
  uint32_t count;      // elements the view shows
  uint32_t step;       // distance in full-dimension indexes between view elements
  uint32_t fullLength; // allocated length of the dimension
  uint32_t stride;     // bytes between neighbouring full-dimension indexes
  uint32_t collapse;   // 0 when visible, else 1 + the byte offset of the fixed index

  void SetFull(uint32_t n, uint32_t elementSize) {
    start = 0;
    count = n;
    step = 1;
    fullLength = n;
    stride = elementSize;
    collapse = 0;
  }
  bool IsCollapsed() const { return collapse != 0; }
  // Byte offset of view index i along this record (64-bit, the index formed in 32 bits).
  int64_t Offset(uint32_t i) const {
    return static_cast<int64_t>(static_cast<uint64_t>(start + i * step) * stride);
  }
  // Byte distance between neighbouring view elements.
  int64_t ByteStep() const { return static_cast<int64_t>(stride) * step; }
};

// A range {start, count, step} of one dimension.
struct ArryRange {
  int32_t start;
  int32_t count;
  int32_t step;
};

// Start, count, step and full length of one visible dimension.
struct ArryDimInfo {
  int32_t start;
  int32_t count;
  int32_t step;
  int32_t fullLength;
};

// Inline shape literal: a count followed by that many lengths.
struct DimSpec {
  static constexpr int MaxRank = 10;
  uint32_t count = 0;
  uint32_t lengths[MaxRank] = {};

  void Set1D(uint32_t n) {
    count = 1;
    lengths[0] = n;
  }
  void Set2D(uint32_t rows, uint32_t cols) {
    count = 2;
    lengths[0] = rows;
    lengths[1] = cols;
  }
};

// Iterator cursor over one visible dimension.
struct ArrCursor {
  int32_t index;
  int64_t step; // bytes between neighbours
  uint32_t count;
};
