/*
 * Moves a regular file into the trash folder and records where it came from. MoveFileToTrash first
 * reserves a free name by creating the info file, fills it with the escaped path and the date, and
 * only then moves the file; if writing or moving fails, the info file is removed again. The
 * exclusive create is what keeps two processes from reserving one name.
 */
#include "stack/imagelist/file_trash.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string TrashHome() {
  // A relative XDG_DATA_HOME is ignored; an empty result means that there is no trash.
  const char *data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/')
    return std::string(data) + "/Trash";
  const char *home = std::getenv("HOME");
  if (!home || !*home)
    return {};
  return std::string(home) + "/.local/share/Trash";
}

// The path as the trash info file keeps it: bytes outside the unreserved set and '/' escaped.
std::string EscapePath(const std::string &path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned bytes keep c >> 4 within 0 to 15; a space becomes %20 and a UTF-8 ü becomes %C3%BC.
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool WriteAll(int fd, const std::string &text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A short write is continued from where it stopped.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Copies a file to a new target (other file system); the target must not exist.
bool CopyContents(const std::string &from, const std::string &to) {
  std::error_code ec;
  if (!fs::copy_file(from, to, fs::copy_options::none, ec) || ec) {
    fs::remove(to, ec);
    return false;
  }
  return true;
}

} // namespace

bool MoveFileToTrash(const char *path) {
  if (!path || !*path)
    return false;
  std::error_code ec;
  const fs::path source = fs::absolute(path, ec);
  // The link itself is tested, so symbolic links are refused just as folders are.
  if (ec || !fs::is_regular_file(fs::symlink_status(source, ec)))
    return false;
  const std::string home = TrashHome();
  if (home.empty())
    return false;
  const std::string filesDir = home + "/files", infoDir = home + "/info";
  fs::create_directories(fs::path(home).parent_path(), ec);
  for (const std::string &dir : {home, filesDir, infoDir})
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
      return false;

  // Reserve a name by creating its info file exclusively.
  const std::string base = source.filename().string();
  std::string name, infoPath;
  int fd = -1;
  for (int n = 1; n < 10000 && fd < 0; ++n) {
    // For m31.fit the names tried are m31.fit, then m31.fit.2 up to m31.fit.9999.
    name = n == 1 ? base : base + "." + std::to_string(n);
    infoPath = infoDir + "/" + name + ".trashinfo";
    // A trashed file that has lost its info file also blocks the name, since the rename below
    // would replace it.
    if (fs::exists(fs::symlink_status(filesDir + "/" + name, ec)))
      continue;
    fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST)
      return false;
  }
  if (fd < 0)
    return false;
  char date[32] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string info =
      "[Trash Info]\nPath=" + EscapePath(source.string()) + "\nDeletionDate=" + date + "\n";
  const bool written = WriteAll(fd, info);
  // Some file systems report a failed write only on close, so its result counts too.
  const bool closed = ::close(fd) == 0;
  const std::string target = filesDir + "/" + name;
  bool moved = false;
  if (written && closed) {
    // Across file systems rename fails with EXDEV, and copy plus unlink takes its place; if the
    // original cannot be unlinked the copy is removed, so that the file does not exist twice.
    if (std::rename(source.c_str(), target.c_str()) == 0)
      moved = true;
    else if (errno == EXDEV && CopyContents(source.string(), target))
      moved = ::unlink(source.c_str()) == 0 || (fs::remove(target, ec), false);
  }
  if (!moved)
    ::unlink(infoPath.c_str());
  return moved;
}
