// Feeds arbitrary bytes to the file-kind detection and the text reader, once from memory and
// once through a file descriptor (a memory file, so the buffered file path runs without disk).
// The first byte chooses the reader's options.

#include "base/datafile/ascii_file.h"
#include "base/text/new_str.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr const char *kTokens[] = {"", "n/a", "*", "--*", "x"};

// Bit 0 of options picks the decimal point, bits 1 to 7 modulo 5 the missing-value token, bits 4
// to 6 the values per read. For 0x90 that gives '.', token 72 % 5 = 2 ("*") and n = 2.
void Exercise(AsciiFile &f, uint8_t options) {
  f.SetDecimalPoint((options & 1) ? ',' : '.');
  f.SetMissingValue(kTokens[(options >> 1) % 5], -999);
  // Ranges from 1 to 8, so it can't exceed the room in values.
  const int n = 1 + ((options >> 4) & 7);
  double values[8];
  NewStr line;
  char small[16];
  // The cap on rounds ends the loop even if the calls stop advancing towards the end of the file.
  for (int rounds = 0; rounds < 100000 && !f.endOfFile; ++rounds) {
    int count = 0;
    // With the top bit clear the cycle is 0, 1, 2, with it set 1, 2, 3; either way all three kinds
    // of read take turns.
    switch ((options >> 7) + (rounds % 3)) {
    case 0:
    case 3: {
      const int r = f.ReadValues(n, values, count);
      if (count < 0 || count > n || r < 0 || r > 4)
        __builtin_trap();
      if (r == 4)
        return;
      break;
    }
    case 1:
      f.ReadLine(line);
      break;
    default:
      f.ReadLineInto(small, sizeof small);
      f.ReadToken();
      if (std::strlen(f.text) >= AsciiFile::kTextRoom)
        __builtin_trap();
      break;
    }
  }
  // From offset 1, skipping back 5 aims before the start of the data.
  f.Seek(1);
  f.Skip(-5);
  f.SkipLines(3);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0)
    return 0;
  const uint8_t options = data[0];
  ++data;
  --size;

  AsciiFile m;
  m.OpenMemory(reinterpret_cast<const char *>(data), size);
  const FileKind kind = m.DetectFileKind("probe.fits");
  if (kind < FK_BINARY || kind > FK_IMAGE_LIST)
    __builtin_trap();
  m.Seek(0);
  Exercise(m, options);

  static int fd = memfd_create("ascii_file_fuzz", 0);
  if (fd <= 0)
    return 0;
  // The descriptor is kept between inputs, so truncating first drops the tail of a longer
  // predecessor.
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    return 0;
  const int copy = dup(fd);
  // A duplicate shares its file offset with fd, and pwrite leaves that offset alone, so it must be
  // rewound here.
  lseek(copy, 0, SEEK_SET);
  AsciiFile f;
  if (f.Attach(copy) == nullptr) {
    if (f.DetectFileKind("probe.txt") != ClassifyFileStart(data, size, size, "probe.txt"))
      __builtin_trap();
    f.Seek(0);
    Exercise(f, options);
  }
  f.Close(false);
  return 0;
}
