// Raw transfer of the elements' bytes through a file descriptor.

#include "base/engine/arry_op.h"
#include "base/engine/engine_internal.h"
#include "base/engine/engine_walk.h"

#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

// One read or write; the count the system call returned.
int64_t Transfer(bool write, int fd, char *p, uint64_t bytes) {
  const ssize_t n = write ? ::write(fd, p, bytes) : ::read(fd, p, bytes);
  return static_cast<int64_t>(n);
}

} // namespace

int EngineRawTransfer(const Arry &a, int32_t op, void *s, void *d) {
  const uint32_t size = a.ElementSize();
  if (!s || size == 0)
    return 0;
  const bool write = op == OpWriteRaw;
  int result = 0;
  WalkLines(a, [&](char *p, int64_t step, uint32_t n) {
    int fd;
    std::memcpy(&fd, s, sizeof fd);
    const bool whole = step == static_cast<int64_t>(size);
    const uint32_t transfers = whole ? (n ? 1 : 0) : n;
    const uint64_t bytes = whole ? static_cast<uint64_t>(n) * size : size;
    for (uint32_t i = 0; i < transfers; ++i, p += step) {
      const int64_t got = Transfer(write, fd, p, bytes);
      const int32_t count = static_cast<int32_t>(got);
      if (d)
        std::memcpy(d, &count, sizeof count);
      if (got != static_cast<int64_t>(bytes)) {
        // Failed or short: the zeroed handle tells the caller, later lines stay.
        const int zero = 0;
        std::memcpy(s, &zero, sizeof zero);
        result = count;
        return false;
      }
    }
    return true;
  });
  return result;
}
