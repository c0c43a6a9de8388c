#pragma once
// The object reference of message 1185 (file information to its owner): which object of which
// file to load or copy.

#include <cstdint>

inline constexpr int32_t kObjectFileXdf = 2;

struct XdfObjectRecord {
  int32_t kind = kObjectFileXdf; // 2: an object of an xdf file
  int32_t index = -1;            // directory entry, -1 for the whole file
  const char *fileName = nullptr;
};
