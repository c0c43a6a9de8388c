// Feeds arbitrary text to the text import's readers of every layout through a file descriptor
// (a memory file), as the import reads a file the user chose: the buffered reads, their refills
// and the rewinds run as they do on disk (options as in text_import_fuzz_common.h; seeded as
// text_import_fuzz, and with a long line and blank lines that cross the read buffer).

#include "text_import_fuzz_common.h"

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kTextImportOptionBytes)
    return 0;
  const size_t length = size - kTextImportOptionBytes;
  static const int fd = memfd_create("text_import_fd_fuzz", 0);
  if (fd <= 0)
    return 0;
  if (ftruncate(fd, 0) != 0 ||
      pwrite(fd, data + kTextImportOptionBytes, length, 0) != static_cast<ssize_t>(length))
    return 0;
  const int copy = dup(fd);
  if (copy <= 0)
    return 0;
  lseek(copy, 0, SEEK_SET);
  AsciiFile file;
  if (file.Attach(copy) == nullptr)
    ExerciseTextImport(file, data, length);
  file.Close(false);
  return 0;
}
