#pragma once
// The spreadsheet bridge's packed form of equal rows of cells, made here for tests and
// benchmarks: the doubles as little-endian bytes in base64, a text cell as the marker kTextBits.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace packedcells {

inline constexpr uint64_t kTextBits = 0x7FF80000000000A5ull;

inline std::string Base64(const std::string &bytes) {
  static const char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = 0;
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    for (size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k)
      out += k <= n ? digits[group >> (18 - 6 * k) & 63] : '=';
  }
  return out;
}

// The base64 of the cells' bit patterns.
inline std::string Packed(const std::vector<uint64_t> &cells) {
  std::string bytes;
  bytes.reserve(cells.size() * 8);
  for (uint64_t bits : cells)
    for (int k = 0; k < 8; ++k)
      bytes += static_cast<char>(bits >> (8 * k) & 0xFF);
  return Base64(bytes);
}

} // namespace packedcells
