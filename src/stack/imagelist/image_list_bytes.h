/*
 * Reads and writes signed, 64-bit and floating-point values as bytes, building them on the 32-bit
 * PutU32 and GetU32. Floating-point values travel as raw bit patterns, and 64-bit values as two
 * halves with the low one first. No length is checked, so the caller must provide 4 or 8 bytes.
 */
#pragma once
// Little-endian signed, 64-bit and floating-point fields of the image-list layouts.

#include "base/datafile/le_bytes.h"

#include <bit>
#include <cstdint>

namespace image_list_bytes {

inline void PutI32(unsigned char *p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
inline int32_t GetI32(const unsigned char *p) { return static_cast<int32_t>(GetU32(p)); }
inline void PutF32(unsigned char *p, float v) { PutU32(p, std::bit_cast<uint32_t>(v)); }
inline float GetF32(const unsigned char *p) { return std::bit_cast<float>(GetU32(p)); }
inline void PutU64(unsigned char *p, uint64_t v) {
  PutU32(p, static_cast<uint32_t>(v));
  PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline uint64_t GetU64(const unsigned char *p) {
  // Both halves are widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return static_cast<uint64_t>(GetU32(p)) | static_cast<uint64_t>(GetU32(p + 4)) << 32;
}
inline void PutI64(unsigned char *p, int64_t v) { PutU64(p, static_cast<uint64_t>(v)); }
inline int64_t GetI64(const unsigned char *p) { return static_cast<int64_t>(GetU64(p)); }
inline void PutF64(unsigned char *p, double v) { PutU64(p, std::bit_cast<uint64_t>(v)); }
inline double GetF64(const unsigned char *p) { return std::bit_cast<double>(GetU64(p)); }

} // namespace image_list_bytes
