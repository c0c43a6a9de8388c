#pragma once
// A checksum of a file's bytes (FNV-1a, 64 bits), to see that a copy or move kept the contents.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

inline uint64_t FileChecksum(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  uint64_t h = 1469598103934665603ull;
  for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
    h ^= static_cast<unsigned char>(*it);
    h *= 1099511628211ull;
  }
  return h;
}
