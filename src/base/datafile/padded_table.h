#pragma once
// Text readers that pad short lines to the width of a table (with the missing value) keep the
// table at most a small multiple of the values really read, so a wide first line followed by a
// flood of short lines cannot make a small file fill gigabytes.

#include <cstdint>

constexpr uint64_t kPaddedTableFactor = 4;

// Whether a table of that many cells may hold the values read so far.
inline bool PaddedTableFits(uint64_t cells, uint64_t valuesRead) {
  return cells <= kPaddedTableFactor * valuesRead;
}
