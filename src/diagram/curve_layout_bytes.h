/*
 * Adds signed and floating-point fields to the unsigned accessors, working byte by byte so that
 * records may sit at unaligned offsets.
 */
#pragma once
// Little-endian field access for the curve setting records, on top of le_bytes.h.

#include "base/datafile/le_bytes.h"

#include <bit>
#include <cstdint>

namespace curve_layout_bytes {

inline int32_t GetI32(const unsigned char *p) { return static_cast<int32_t>(GetU32(p)); }
inline void PutI16(unsigned char *p, int32_t v) { PutU16(p, static_cast<uint32_t>(v)); }
inline void PutI32(unsigned char *p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
// Joins two 32-bit halves, low one first; the bit pattern survives unchanged, NaN included.
inline double GetF64(const unsigned char *p) {
  return std::bit_cast<double>(static_cast<uint64_t>(GetU32(p)) |
                               static_cast<uint64_t>(GetU32(p + 4)) << 32);
}
inline void PutF64(unsigned char *p, double v) {
  const uint64_t bits = std::bit_cast<uint64_t>(v);
  PutU32(p, static_cast<uint32_t>(bits));
  PutU32(p + 4, static_cast<uint32_t>(bits >> 32));
}

} // namespace curve_layout_bytes
