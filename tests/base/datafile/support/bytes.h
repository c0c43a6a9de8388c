/*
 * Appends numbers, text and raw memory to one growing vector through chained calls, and reads
 * little-endian numbers or sections back out of such vectors.
 */
#pragma once
// Expected file bytes, written out field by field in little-endian order.

#include <cstdint>
#include <cstring>
#include <vector>

struct Bytes {
  std::vector<unsigned char> b;
  // Keeps the low 8 bits only, so u16 and u32 can pass shifted values without masking.
  Bytes &u8(uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    return *this;
  }
  Bytes &u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Bytes &u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Bytes &str(const char *s, size_t n) {
    b.insert(b.end(), s, s + n);
    return *this;
  }
  Bytes &raw(const void *p, size_t n) {
    auto *c = static_cast<const unsigned char *>(p);
    b.insert(b.end(), c, c + n);
    return *this;
  }
  Bytes &zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

inline uint32_t U32At(const std::vector<unsigned char> &v, size_t at) {
  // The top byte is widened first, because shifting an int by 24 could reach its sign bit. All
  // four bytes must exist.
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<uint32_t>(v[at + 3]) << 24;
}
inline uint32_t U16At(const std::vector<unsigned char> &v, size_t at) {
  return v[at] | v[at + 1] << 8;
}
inline std::vector<unsigned char> Slice(const std::vector<unsigned char> &v, size_t at, size_t n) {
  return {v.begin() + at, v.begin() + at + n};
}
