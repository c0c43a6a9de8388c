// Reads the input as a .bmp image (file kind 65) through the image file dispatch. Any
// crash, hang or allocation beyond what the input can hold is a finding.

#include "image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzImageReader(data, size, "bmp", 65);
  return 0;
}
