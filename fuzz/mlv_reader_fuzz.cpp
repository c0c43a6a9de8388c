// MLV files of any content: indexed and every frame read, from memory through a stdio stream.
#include "image/video/mlv_index.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  std::FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!f)
    return 0;
  MlvIndex index;
  index.Attach(f);
  index.Scan(true, 1000);
  const int32_t w = index.Width(), h = index.Height();
  // The reader's own guard: a frame needs at least one bit per sample of its block.
  for (int32_t n = 0; n < index.FrameCount() && n < 8; ++n) {
    const uint64_t count = uint64_t(w) * uint64_t(h);
    if (count == 0 || count / 8 > index.Frame(n).blockSize + 32u)
      continue;
    std::vector<uint16_t> buffer(count);
    index.ReadFrame(n, buffer.data(), w, h);
  }
  index.ExposureOfFrame(0);
  std::fclose(f);
  return 0;
}
