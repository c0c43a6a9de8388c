// Reads the input as a .bmp image (file kind 65) through the image file dispatch. Any
// crash, hang or allocation beyond what the input can hold is a finding, and so is a
// description that accepts a bitmap the reading refuses (or refuses one it reads).

#include "image_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzImageReader(data, size, "bmp", 65);
  const std::string name = FuzzTempName("bmp");
  ImageFileIter info(nullptr, nullptr), loaded(nullptr, nullptr);
  if (ReadImageFileInfo(info, name.c_str(), 0, 65) !=
      LoadImageFile(loaded, name.c_str(), 0, true, 65))
    __builtin_trap();
  return 0;
}
