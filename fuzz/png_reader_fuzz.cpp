// Reads the input as a .png image (file kind 66) through the image file dispatch. Any
// crash, hang or allocation beyond what the input can hold is a finding.

#include "image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzImageReader(data, size, "png", 66);
  return 0;
}
