#include "base/datafile/file_handles.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// What a file of this mode is, when it is no regular file.
const char *KindText(mode_t mode) {
  if (S_ISREG(mode))
    return nullptr;
  if (S_ISDIR(mode))
    return "ist ein Verzeichnis";
  if (S_ISFIFO(mode))
    return "ist eine benannte Pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode))
    return "ist eine Gerätedatei";
  if (S_ISSOCK(mode))
    return "ist ein Socket";
  return "ist keine gewöhnliche Datei";
}

// The result of open(): null for a descriptor to keep, else the error text and fd -1.
const char *KeptHandle(int &fd) {
  if (fd > 0)
    return nullptr;
  if (fd == 0) { // descriptor 0 counts as closed: never hand it out
    ::close(fd);
    fd = -1;
    return DataFileErrorText(24);
  }
  return DataFileErrorText(errno ? errno : 2);
}
} // namespace

const char *OpenHandle(const char *name, bool update, int &fd) {
  fd = -1;
  if (!name)
    return DataFileErrorText(2);
  errno = 0;
  if (update) { // devices and pipes are written in place (DataFile::OpenExisting)
    fd = ::open(name, O_RDWR | O_CLOEXEC);
    return KeptHandle(fd);
  }
  // For reading, a regular file only. Its status first, so a device is never opened;
  // O_NONBLOCK, so a FIFO that appears after the status cannot block the open; then the status
  // of what was opened decides.
  struct stat st {};
  if (::stat(name, &st) != 0)
    return DataFileErrorText(errno ? errno : 2);
  if (const char *kind = KindText(st.st_mode))
    return kind;
  fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (const char *error = KeptHandle(fd))
    return error;
  const char *kind = ::fstat(fd, &st) == 0 ? KindText(st.st_mode) : KindText(0);
  if (kind) {
    ::close(fd);
    fd = -1;
    return kind;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return nullptr;
}

FILE *OpenReadStream(const char *name) {
  int fd = -1;
  if (OpenHandle(name, false, fd))
    return nullptr;
  FILE *f = ::fdopen(fd, "rb");
  if (!f)
    ::close(fd);
  return f;
}

const char *ReadWholeFile(const char *name, std::string &bytes, uint64_t maxBytes) {
  bytes.clear();
  int fd = -1;
  if (const char *error = OpenHandle(name, false, fd))
    return error;
  struct stat st {};
  const char *error = nullptr;
  if (::fstat(fd, &st) != 0) {
    error = DataFileErrorText(errno ? errno : 9);
  } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    error = DataFileErrorText(DFE_STRING_TOO_LONG);
  } else {
    try {
      bytes.resize(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc &) {
      ::close(fd);
      return DataFileErrorText(DFE_STRING_TOO_LONG); // no room for it either
    }
    size_t got = 0;
    // A file that shrank meanwhile gives what it still holds.
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR)
        continue;
      if (n < 0) {
        error = DataFileErrorText(errno ? errno : 9);
        break;
      }
      if (n == 0)
        break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(error ? 0 : got);
  }
  ::close(fd);
  return error;
}

DataFileError ReadHandle(int fd, void *data, uint64_t n) {
  if (fd <= 0)
    return 9;
  auto *p = static_cast<char *>(data);
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return errno ? errno : 9;
    }
    if (got == 0)
      return DFE_UNEXPECTED_EOF;
    p += got;
    n -= static_cast<uint64_t>(got);
  }
  return 0;
}

const char *ReadHandleMsg(int fd, void *data, uint64_t n) {
  return DataFileErrorText(ReadHandle(fd, data, n));
}

DataFileError WriteHandle(int fd, const void *data, uint64_t n) {
  if (fd <= 0)
    return 9;
  auto *p = static_cast<const char *>(data);
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0) {
      if (errno == EINTR)
        continue;
      // A full disk, a quota or a file-size limit all mean: no room for the data.
      if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT || errno == 0)
        return DFE_DISK_FULL;
      return errno;
    }
    if (put == 0)
      return DFE_DISK_FULL;
    p += put;
    n -= static_cast<uint64_t>(put);
  }
  return 0;
}

const char *WriteHandleMsg(int fd, const void *data, uint64_t n) {
  return DataFileErrorText(WriteHandle(fd, data, n));
}

bool RemoveFile(const char *name) {
  if (!name)
    return false;
  return ::unlink(name) == 0 || errno == ENOENT;
}

bool FileExists(const char *name) {
  // stat first: opening a FIFO or a device to test it would block or act on it.
  struct stat st {};
  return name && *name && ::stat(name, &st) == 0 && S_ISREG(st.st_mode) &&
         ::faccessat(AT_FDCWD, name, R_OK, AT_EACCESS) == 0;
}

const char *OtherFileKindText(const char *name) {
  struct stat st {};
  if (!name || !*name || ::stat(name, &st) != 0)
    return nullptr;
  return KindText(st.st_mode);
}
