#include "platform/safe_file.h"

#include "platform/safe_file_errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

int WriteWhole(int fd, const char *data, size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, data, n);
    if (put < 0 && errno == EINTR)
      continue;
    if (put < 0)
      return errno ? errno : EIO;
    if (put == 0)
      return ENOSPC;
    data += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}

int CopyAll(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) < 0)
    return errno;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(from, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return errno ? errno : EIO;
    if (got == 0)
      return 0;
    if (const int error = WriteWhole(to, chunk, static_cast<size_t>(got)))
      return error;
  }
}

// Makes the rename itself durable.
void SyncFolder(const std::string &folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// A file that was complete and flushed must not be lost to a rename that would overwrite a
// target which must stay.
int RenameNoReplace(const std::string &from, const std::string &to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // File systems without the flag: a hard link fails on an existing target.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST)
    return EEXIST;
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0)
    return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

SafeFile::SafeFile(SafeFile &&other) noexcept { *this = std::move(other); }

SafeFile &SafeFile::operator=(SafeFile &&other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    folder_ = std::move(other.folder_);
    temp_ = std::move(other.temp_);
    backup_ = std::move(other.backup_);
    staged_ = std::move(other.staged_);
    fd_ = std::exchange(other.fd_, -1);
    how_ = other.how_;
    newMode_ = other.newMode_;
    keepMode_ = other.keepMode_;
    oldMode_ = other.oldMode_;
    replaceFailed_ = other.replaceFailed_;
    other.Reset();
  }
  return *this;
}

SafeFile::~SafeFile() { Discard(); }

void SafeFile::Reset() {
  target_.clear();
  folder_.clear();
  temp_.clear();
  backup_.clear();
  staged_.clear();
  fd_ = -1;
  keepMode_ = false;
}

int SafeFile::Begin(const std::string &target, SafeReplace how, mode_t newMode) {
  Discard();
  replaceFailed_ = false;
  if (target.empty())
    return ENOENT;
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty() || name == "." || name == "..")
    return EISDIR;
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return EISDIR; // nothing can take a folder's place
    if (S_ISREG(st.st_mode)) {
      keepMode_ = true;
      oldMode_ = st.st_mode & 07777;
    }
  }
  std::string pattern = folder + "/.orvalis-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    const int error = errno ? errno : EACCES;
    keepMode_ = false;
    return error == EACCES || error == EPERM || error == EROFS ? kSafeFolderNotWritable : error;
  }
  target_ = target;
  folder_ = pattern;
  temp_ = folder_ + "/" + name;
  how_ = how;
  newMode_ = newMode;
  return 0;
}

int SafeFile::KeepAsBackup(const std::string &backup) {
  if (!Pending())
    return EINVAL;
  if (!staged_.empty())
    ::unlink(staged_.c_str());
  backup_.clear();
  staged_.clear();
  struct stat st;
  if (::lstat(target_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return 0;
  struct stat old;
  if (backup.empty() || backup == target_ ||
      (::lstat(backup.c_str(), &old) == 0 && S_ISDIR(old.st_mode)))
    return EISDIR;
  // A second name for the old file in our folder (never the temporary's own name); where the
  // file system has no hard links, a copy that keeps its mode.
  const std::string staged = folder_ + (temp_ == folder_ + "/~backup" ? "/~backup~" : "/~backup");
  if (::link(target_.c_str(), staged.c_str()) != 0) {
    const int from = ::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0)
      return errno ? errno : EACCES;
    const int to = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          st.st_mode & 07777);
    int error = to < 0 ? (errno ? errno : EACCES) : CopyAll(from, to);
    if (to >= 0 && ::close(to) != 0 && !error)
      error = errno ? errno : EIO;
    ::close(from);
    if (error) {
      ::unlink(staged.c_str());
      return error;
    }
  }
  backup_ = backup;
  staged_ = staged;
  return 0;
}

int SafeFile::Create(int copyFrom) {
  if (!Pending()) {
    errno = EINVAL;
    return -1;
  }
  if (fd_ >= 0)
    return fd_;
  int fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newMode_);
  if (fd == 0) { // descriptor 0 reads as "closed" to the data files
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
    ::close(fd);
    fd = moved;
  }
  if (fd < 0)
    return -1;
  fd_ = fd;
  if (copyFrom >= 0) {
    if (const int error = CopyAll(copyFrom, fd_)) {
      Discard();
      errno = error;
      return -1;
    }
  }
  return fd_;
}

int SafeFile::Commit(bool keepOpen) {
  replaceFailed_ = false;
  if (!Pending())
    return EINVAL;
  int error = 0;
  // A writer that made the file by name: open what it left, never through a link.
  const bool ownDescriptor = fd_ < 0;
  const int fd = ownDescriptor ? ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : fd_;
  struct stat st;
  if (fd < 0) {
    error = errno ? errno : ENOENT;
  } else if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
  } else {
    if (keepMode_)
      ::fchmod(fd, oldMode_); // best effort: the content matters more than the mode
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
      error = errno;
  }
  // The caller's descriptor stays open for the caller, whatever the outcome.
  const bool keep = keepOpen && !ownDescriptor;
  if (fd >= 0 && !keep && ::close(fd) != 0 && errno != EINTR && !error)
    error = errno;
  fd_ = -1;
  if (!error) {
    error = how_ == SafeReplace::MustNotExist
                ? RenameNoReplace(temp_, target_)
                : (::rename(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno);
    replaceFailed_ = error != 0;
  }
  if (error) {
    const bool refused = replaceFailed_;
    Discard();
    replaceFailed_ = refused;
    return error;
  }
  // The new file is in place; only now does the old one replace the older backup. Should
  // that rename fail, the save still stands and the old file goes with the folder.
  if (!staged_.empty() && ::rename(staged_.c_str(), backup_.c_str()) != 0)
    ::unlink(staged_.c_str());
  ::rmdir(folder_.c_str());
  const size_t slash = target_.find_last_of('/');
  SyncFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash));
  Reset();
  return 0;
}

void SafeFile::Discard(bool keepOpen) {
  if (fd_ >= 0 && !keepOpen)
    ::close(fd_);
  fd_ = -1;
  if (Pending()) {
    ::unlink(temp_.c_str());
    if (!staged_.empty())
      ::unlink(staged_.c_str());
    if (::rmdir(folder_.c_str()) != 0 && (errno == ENOTEMPTY || errno == EEXIST)) {
      // Whatever a writer left beside its file; the folder is ours alone.
      if (DIR *dir = ::opendir(folder_.c_str())) {
        while (const dirent *e = ::readdir(dir)) {
          const std::string name = e->d_name;
          if (name != "." && name != "..")
            ::unlink((folder_ + "/" + name).c_str());
        }
        ::closedir(dir);
      }
      ::rmdir(folder_.c_str());
    }
  }
  Reset();
}

int WriteFileSafely(const std::string &target, std::string_view content, mode_t newMode,
                    struct stat *written) {
  SafeFile file;
  if (const int error = file.Begin(target, SafeReplace::Overwrite, newMode))
    return error;
  const int fd = file.Create();
  if (fd < 0)
    return errno ? errno : EIO;
  if (const int error = WriteWhole(fd, content.data(), content.size()))
    return error; // the destructor removes the temporary
  if (written && ::fstat(fd, written) != 0)
    return errno ? errno : EIO;
  return file.Commit();
}

} // namespace platform
