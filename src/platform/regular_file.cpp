#include "platform/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// whole: a file beyond maxBytes is Unusable; else its first maxBytes are read and more tells
// whether it goes on.
RegularFileRead Read(const std::filesystem::path &file, std::size_t maxBytes, std::string &bytes,
                     bool followLinks, bool whole, bool &more, struct stat *status) {
  bytes.clear();
  more = false;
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
      (whole && static_cast<std::uint64_t>(st.st_size) > maxBytes)) {
    result = RegularFileRead::Unusable;
  } else {
    bytes.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), maxBytes)));
    char chunk[65536];
    while (true) {
      // One byte beyond the bound tells whether the file goes on.
      const std::size_t wanted = std::min(sizeof chunk, maxBytes - bytes.size() + 1);
      const ssize_t n = ::read(fd, chunk, wanted);
      if (n < 0 && errno == EINTR)
        continue;
      if (n == 0)
        break;
      if (n < 0) {
        result = RegularFileRead::Unusable;
        break;
      }
      // The size is checked again: the file may have grown since fstat.
      if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
        if (whole) {
          result = RegularFileRead::Unusable;
        } else {
          bytes.append(chunk, maxBytes - bytes.size());
          more = true;
        }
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

} // namespace

RegularFileRead ReadRegularFile(const std::filesystem::path &file, std::size_t maxBytes,
                                std::string &bytes, bool followLinks, struct stat *status) {
  bool more = false;
  return Read(file, maxBytes, bytes, followLinks, true, more, status);
}

RegularFileRead ReadRegularFileStart(const std::filesystem::path &file, std::size_t maxBytes,
                                     std::string &bytes, bool &more, bool followLinks) {
  return Read(file, maxBytes, bytes, followLinks, false, more, nullptr);
}

} // namespace platform
