#pragma once
// Size limits of the readers that fill arrays from files. Text readers that pad short lines to
// the width of a table (with the missing value) keep the table at most a small multiple of the
// values really read, so a wide first line followed by a flood of short lines cannot make a
// small file fill gigabytes.

#include <cstdint>

// The most elements a reader puts into one array (below 4 GB of doubles).
constexpr uint32_t kMaxReaderElements = 0x1fffffff;

constexpr uint64_t kPaddedTableFactor = 4;

// Whether a table of that many cells may hold the values read so far.
inline bool PaddedTableFits(uint64_t cells, uint64_t valuesRead) {
  return cells <= kPaddedTableFactor * valuesRead;
}
