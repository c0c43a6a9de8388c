// Lossless JPEG streams of any content: decoded into a fixed output, never beyond it.
#include "image/video/lossless_jpeg.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2)
    return 0;
  // The first two bytes choose the output size, the rest is the stream.
  const size_t capacity = size_t(data[0] | data[1] << 8) * 4 + 1;
  std::vector<uint16_t> out(capacity);
  DecodeLosslessJpeg(data + 2, size - 2, out.data(), out.size());
  return 0;
}
