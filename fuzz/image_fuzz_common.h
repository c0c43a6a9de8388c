#pragma once
// Shared body of the image reader fuzzers: the input is written to a temporary file with the
// format's extension and read through the dispatch as its kind, both as description and as
// pixels, into an array and into a bitmap.

#include "image/decode/load_context.h"
#include "image/files/image_file_read.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

inline std::string FuzzTempName(const char *ext) {
  static std::string name = [ext] {
    std::string pattern = std::string("/tmp/img_fuzz_XXXXXX.") + ext;
    std::string buffer = pattern;
    const int fd = mkstemps(buffer.data(), static_cast<int>(std::string(ext).size()) + 1);
    if (fd >= 0)
      close(fd);
    return buffer;
  }();
  return name;
}

inline void FuzzImageReader(const uint8_t *data, size_t size, const char *ext, int kind) {
  const std::string name = FuzzTempName(ext);
  FILE *f = std::fopen(name.c_str(), "wb");
  if (!f)
    return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (int pass = 0; pass < 3; ++pass) {
    ImageFileIter it(nullptr, nullptr);
    NewStr description;
    it.description = &description;
    if (pass == 0)
      ReadImageFileInfo(it, name.c_str(), 0, kind);
    else
      LoadImageFile(it, name.c_str(), 0, pass == 1, kind);
  }
}
