/*
 * Moves signed integers, floats and doubles in and out of byte records as bit patterns, so no
 * value is rounded, using the unsigned 32-bit little-endian helpers.
 */
#pragma once
// Little-endian float, double and signed fields of the alignment records.

#include "base/datafile/le_bytes.h"

#include <bit>
#include <cstdint>

namespace align_record {

inline void PutI32(unsigned char *p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
inline int32_t GetI32(const unsigned char *p) { return static_cast<int32_t>(GetU32(p)); }
inline void PutF32(unsigned char *p, float v) { PutU32(p, std::bit_cast<uint32_t>(v)); }
inline float GetF32(const unsigned char *p) { return std::bit_cast<float>(GetU32(p)); }
inline void PutF64(unsigned char *p, double v) {
  // The low word goes first: 1.0 is stored as 0 at p and 0x3FF00000 at p + 4.
  const uint64_t u = std::bit_cast<uint64_t>(v);
  PutU32(p, static_cast<uint32_t>(u));
  PutU32(p + 4, static_cast<uint32_t>(u >> 32));
}
inline double GetF64(const unsigned char *p) {
  // The high word is widened before the shift, since shifting 32 bits by 32 is undefined.
  return std::bit_cast<double>(static_cast<uint64_t>(GetU32(p)) |
                               static_cast<uint64_t>(GetU32(p + 4)) << 32);
}

} // namespace align_record
