#include "platform/regular_file.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

RegularFileRead ReadRegularFile(const std::filesystem::path &file, std::size_t maxBytes,
                                std::string &bytes, bool followLinks, struct stat *status) {
  bytes.clear();
  if (file.empty())
    return RegularFileRead::Unusable;
  // O_NONBLOCK: a FIFO in place of the file must not block the program.
  const int fd =
      ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0)
    return errno == ENOENT ? RegularFileRead::Missing : RegularFileRead::Unusable;
  struct stat st {};
  RegularFileRead result = RegularFileRead::Ok;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    result = RegularFileRead::Unusable;
  } else {
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[65536];
    while (true) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR)
        continue;
      if (n == 0)
        break;
      // The size is checked again: the file may have grown since fstat.
      if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
        result = RegularFileRead::Unusable;
        break;
      }
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (status)
    *status = st;
  if (result != RegularFileRead::Ok)
    bytes.clear();
  return result;
}

} // namespace platform
