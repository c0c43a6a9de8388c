// Feeds arbitrary text from memory to the text import's readers of every layout (options as in
// text_import_fuzz_common.h).

#include "text_import_fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kTextImportOptionBytes)
    return 0;
  const size_t length = size - kTextImportOptionBytes;
  AsciiFile file;
  file.OpenMemory(reinterpret_cast<const char *>(data + kTextImportOptionBytes), length);
  ExerciseTextImport(file, data, length);
  return 0;
}
