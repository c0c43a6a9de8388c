#pragma once
// The readers of this folder's file formats open a named file: each input is written to one
// temporary file per fuzzing process.

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

inline std::string FuzzInputFile(const uint8_t *data, size_t size, const char *suffix) {
  static const std::string name = [suffix] {
    std::string pattern = std::string("/tmp/orv_fuzz_XXXXXX") + suffix;
    const int fd = mkstemps(pattern.data(), static_cast<int>(std::string(suffix).size()));
    if (fd >= 0)
      close(fd);
    return pattern;
  }();
  if (FILE *f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return name;
}
