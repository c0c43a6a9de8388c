// Opens a FITS file written from the input, counts its frames and reads the first few of them
// in both result forms, with and without the row flip and the signed-sample option. Any crash,
// hang or runaway allocation is a finding.

#include "image/decode/load_context.h"
#include "image/files/fits_reader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string TempName() {
  static std::string name = [] {
    char pattern[] = "/tmp/fits_fuzz_XXXXXX";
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
  const uint8_t flags = size ? data[size - 1] : 0;

  FitsReader reader;
  const int32_t frames = reader.Open(name.c_str());
  for (int32_t i = 0; i < frames && i < 4; ++i) {
    ImageFileIter it(nullptr, nullptr);
    NewStr description;
    it.description = &description;
    it.fitsFlip = flags & 1;
    it.decoding.rawOptions = flags & 0x03 ? (flags >> 1) & 3 : 0;
    it.decoding.levelGain = (flags & 8) ? 2.0 : 1.0;
    reader.ReadHeaderSize(i, it);
    reader.ReadFrame(i, (i + flags) & 1, it);
  }
  reader.Close();
  CountFitsFrames(name.c_str());
  return 0;
}
