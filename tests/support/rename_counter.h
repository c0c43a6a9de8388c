#pragma once
// Counting the safe rewrites of a file.

#include <filesystem>
#include <string>
#include <sys/inotify.h>
#include <utility>
#include <unistd.h>

namespace uitest {

// Counts how often a file of a folder was put in place by a rename: every safe rewrite ends so.
// Creations are watched too, so that equal rename events in a row are not merged into one.
class RenameCounter {
public:
  RenameCounter(const std::filesystem::path &folder, std::string name) : name_(std::move(name)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0)
      ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CREATE);
  }
  ~RenameCounter() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  // The renames since the last call.
  int Take() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
        count += (e->mask & IN_MOVED_TO) && e->len && name_ == e->name;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    return count;
  }

private:
  int fd_ = -1;
  std::string name_;
};

} // namespace uitest
