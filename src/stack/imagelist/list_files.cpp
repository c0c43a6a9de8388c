#include "stack/imagelist/list_files.h"

#include "base/datafile/file_handles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int error) { return std::strerror(error); }

bool WriteAll(int fd, const char *data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Copies from into target through a temporary beside it; the target appears only complete.
// An empty text on success, else the reason.
std::string CopyReplacing(const std::string &from, const std::string &target) {
  // Only a regular file is opened, never blocking on a FIFO swapped in meanwhile.
  int in = -1;
  if (const char *error = OpenHandle(from.c_str(), false, in)) {
    const int e = errno;
    const char *other = OtherFileKindText(from.c_str());
    return other ? other : e ? Reason(e) : error;
  }
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    const int e = errno;
    ::close(in);
    return Reason(e);
  }
  std::string temp = FolderPart(target) + "/." + NamePart(target) + ".XXXXXX";
  const int out = ::mkstemp(temp.data());
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return Reason(e);
  }
  std::string reason;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t r = ::read(in, buffer, sizeof buffer);
    if (r < 0 && errno == EINTR)
      continue;
    if (r < 0 || (r > 0 && !WriteAll(out, buffer, static_cast<size_t>(r)))) {
      reason = Reason(errno);
      break;
    }
    if (r == 0)
      break;
  }
  ::close(in);
  if (reason.empty() && ::fchmod(out, st.st_mode & 07777) != 0)
    reason = Reason(errno);
  if (reason.empty() && ::fsync(out) != 0)
    reason = Reason(errno);
  if (::close(out) != 0 && reason.empty())
    reason = Reason(errno);
  if (reason.empty() && ::rename(temp.c_str(), target.c_str()) != 0)
    reason = Reason(errno);
  if (!reason.empty())
    ::unlink(temp.c_str());
  return reason;
}

} // namespace

std::string FolderPart(const std::string &path) {
  const size_t at = path.find_last_of("/\\");
  if (at == std::string::npos)
    return {};
  return path.substr(0, at == 0 ? 1 : at);
}

std::string NamePart(const std::string &path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

bool SameFile(const std::string &a, const std::string &b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

FileTransferResult TransferFilesTo(const std::vector<std::string> &files,
                                   const std::string &directory, bool move,
                                   const OverwriteQuestion &ask) {
  FileTransferResult result;
  for (const std::string &from : files) {
    const std::string target =
        (directory.empty() || directory.back() == '/' ? directory : directory + "/") +
        NamePart(from);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
      // Another path to the same file (a link, a bind mount of the folder): replacing it
      // would copy the file onto itself and the move would then delete it.
      if (SameFile(from, target)) {
        result.errors.push_back(from + ": das Ziel " + target + " ist dieselbe Datei");
        continue;
      }
      const OverwriteAnswer a = ask ? ask(target) : OverwriteAnswer::Skip;
      if (a == OverwriteAnswer::Abort) {
        result.aborted = true;
        break;
      }
      if (a == OverwriteAnswer::Skip) {
        ++result.skipped;
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        result.errors.push_back(from + ": das Ziel " + target + " ist ein Verzeichnis");
        continue;
      }
    }
    if (move && ::rename(from.c_str(), target.c_str()) == 0) {
      ++result.done;
      continue;
    }
    if (move && errno != EXDEV) {
      result.errors.push_back(from + ": " + Reason(errno));
      continue;
    }
    // Another file system (or a copy): the copy first, the source only after it succeeded.
    const std::string reason = CopyReplacing(from, target);
    if (!reason.empty()) {
      result.errors.push_back(from + ": " + reason);
      continue;
    }
    if (move && ::unlink(from.c_str()) != 0) {
      result.errors.push_back(from + ": kopiert, aber nicht entfernt (" + Reason(errno) + ")");
      continue;
    }
    ++result.done;
  }
  return result;
}
