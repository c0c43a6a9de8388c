// Reads a TIFF file written from the input: the probe, the information read and the image in
// both result forms, with a description (so the FITS cards of tag 270 are parsed). Any crash,
// hang or runaway allocation is a finding.

#include "image/decode/load_context.h"
#include "image/files/tiff_reader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string TempName() {
  static std::string name = [] {
    char pattern[] = "/tmp/tiff_fuzz_XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0)
      close(fd);
    return std::string(pattern);
  }();
  return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string name = TempName();
  FILE *out = std::fopen(name.c_str(), "wb");
  if (!out)
    return 0;
  std::fwrite(data, 1, size, out);
  std::fclose(out);
  if (!IsReadableTiff(name.c_str()))
    return 0;
  const uint8_t flags = size ? data[size - 1] : 0;
  for (int pass = 0; pass < 2; ++pass) {
    ImageFileIter it(nullptr, nullptr);
    NewStr description;
    it.description = &description;
    it.decoding.levelGain = (flags & 4) ? 1.5 : 1.0;
    ReadTiffImage(name.c_str(), -1, pass == 0, &it, false);
  }
  ImageFileIter info(nullptr, nullptr);
  ReadTiffImage(name.c_str(), -1, true, &info, true);
  return 0;
}
