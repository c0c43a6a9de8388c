// Filling a file list from a drop: the scan counts first and the list is reserved once, then the
// same walk adds the names. Both walks read the entry types the directory listing gives, so a
// plain file costs no stat call; only links and entries of unknown type are looked up.

#include "ui/files/dropped_files.h"

#include "base/datafile/file_kind.h"
#include "base/text/new_str.h"
#include "platform/drop.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

enum class Kind { None, File, Folder };

Kind KindOfStat(const struct stat &st) {
  if (S_ISREG(st.st_mode))
    return Kind::File;
  if (S_ISDIR(st.st_mode))
    return Kind::Folder;
  return Kind::None; // devices, pipes and sockets are no files to open
}

// A path given by name: links are followed (a dropped link was resolved before).
Kind KindOfPath(const char *path, struct stat *out = nullptr) {
  struct stat st;
  if (!path || !*path || stat(path, &st) != 0)
    return Kind::None;
  if (out)
    *out = st;
  return KindOfStat(st);
}

// An entry of a listed folder: a link counts only when it leads to a regular file, so links
// to folders are never followed.
Kind KindOfEntry(const dirent &entry, const std::string &path) {
  switch (entry.d_type) {
  case DT_REG:
    return Kind::File;
  case DT_DIR:
    return Kind::Folder;
  case DT_LNK: {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? Kind::File : Kind::None;
  }
  case DT_UNKNOWN: {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
      return Kind::None;
    if (S_ISLNK(st.st_mode))
      return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? Kind::File : Kind::None;
    return KindOfStat(st);
  }
  default:
    return Kind::None;
  }
}

bool Skipped(const char *path, const char *const *skip) {
  if (!skip)
    return false;
  const std::string ext = TypeExtension(path);
  for (const char *const *s = skip; *s; ++s)
    if (strcasecmp(ext.c_str(), *s) == 0)
      return true;
  return false;
}

// Walks the folders below a dropped path in the order the file system lists them; onFile gets
// each file's path and returns how many entries it made.
template <class OnFile> class Walk {
public:
  explicit Walk(OnFile &onFile) : onFile_(onFile) {}

  int Path(const char *path, int32_t recurse) {
    struct stat st;
    switch (KindOfPath(path, &st)) {
    case Kind::File:
      path_.assign(path);
      return onFile_(path_);
    case Kind::Folder:
      if (recurse < 0)
        return 0;
      path_.assign(path);
      return Folder(st, recurse);
    default:
      return 0;
    }
  }

private:
  // path_ holds the folder; it is the same text again on return.
  int Folder(const struct stat &st, int32_t recurse) {
    // A bind mount can bring a folder back below itself: never enter one that is open above.
    for (const auto &open : open_)
      if (open.first == st.st_dev && open.second == st.st_ino)
        return 0;
    DIR *dir = opendir(path_.c_str());
    if (!dir)
      return 0;
    open_.emplace_back(st.st_dev, st.st_ino);
    const std::size_t base = path_.size();
    if (path_.empty() || path_.back() != '/')
      path_ += '/';
    const std::size_t folder = path_.size();
    int added = 0;
    while (const dirent *entry = readdir(dir)) {
      // Hidden names, "." and ".." included.
      if (entry->d_name[0] == '.')
        continue;
      path_.resize(folder);
      path_ += entry->d_name;
      const Kind kind = KindOfEntry(*entry, path_);
      if (kind == Kind::File) {
        added += onFile_(path_);
      } else if (kind == Kind::Folder && recurse != 0) {
        struct stat sub;
        if (lstat(path_.c_str(), &sub) == 0 && S_ISDIR(sub.st_mode))
          added += Folder(sub, 1);
      }
    }
    closedir(dir);
    open_.pop_back();
    path_.resize(base);
    return added;
  }

  OnFile &onFile_;
  std::string path_;
  std::vector<std::pair<dev_t, ino_t>> open_;
};

template <class OnFile> int WalkPath(const char *path, int32_t recurse, OnFile onFile) {
  Walk<OnFile> walk(onFile);
  return walk.Path(path, recurse);
}

// Room behind a dropped name for resolving it.
constexpr uint32_t kDropRoom = 4;

} // namespace

int CountPath(const char *path, int32_t recurse, int32_t *skipped, const char *const *skip) {
  return WalkPath(path, recurse, [&](const std::string &file) {
    if (skipped && skip && Skipped(file.c_str(), skip))
      ++*skipped;
    return 1;
  });
}

int DroppedFiles::AddPath(uint32_t index, const char *path, int32_t recurse,
                          const char *const *skip) {
  uint32_t next = index;
  WalkPath(path, recurse, [&](const std::string &file) {
    if (Skipped(file.c_str(), skip))
      return 0;
    SetName(next, file.c_str());
    const int made = 1 + std::max(0, EntryAdded(next));
    next += static_cast<uint32_t>(made);
    return made;
  });
  return static_cast<int>(next - index);
}

DropScan::DropScan(const platform::DroppedFiles *drop, const char *const *skip, int32_t recurse)
    : drop(drop), skip(skip), recurse(recurse) {
  names = drop ? static_cast<uint32_t>(drop->paths.size()) : 0;
  NewStr name;
  for (uint32_t i = 0; i < names; ++i) {
    GetDroppedFile(drop, i, name, kDropRoom, true);
    const int found = CountPath(name.text, recurse, skip ? &skipped : nullptr, skip);
    total = total > INT32_MAX - found ? INT32_MAX : total + found;
  }
}

uint32_t DroppedFiles::AddFromScan(const DropScan &scan) {
  const uint32_t first =
      Grow(static_cast<uint32_t>(std::max<int64_t>(0, int64_t{scan.total} - scan.skipped)));
  uint32_t next = first;
  NewStr name;
  for (uint32_t i = 0; i < scan.names; ++i) {
    GetDroppedFile(scan.drop, i, name, kDropRoom, true);
    next += static_cast<uint32_t>(AddPath(next, name.text, scan.recurse, scan.skip));
  }
  // Files vanished since the scan leave their reserved entries empty: they go.
  if (next < Count())
    Items().resize(next);
  return Count() - first;
}

uint32_t DroppedFiles::SetFromScan(const DropScan &scan) {
  Clear();
  return AddFromScan(scan);
}

uint32_t DroppedFiles::AddFromDrop(const platform::DroppedFiles *drop, int32_t recurse) {
  return AddFromScan(DropScan(drop, nullptr, recurse));
}

uint32_t DroppedFiles::SetFromDrop(const platform::DroppedFiles *drop, int32_t recurse) {
  Clear();
  return AddFromDrop(drop, recurse);
}

int GetDroppedFile(const platform::DroppedFiles *drop, uint32_t i, NewStr &text, uint32_t room,
                   bool resolve) {
  if (!drop || i >= drop->paths.size()) {
    text.AssignReserve("", room);
    return 0;
  }
  text.AssignReserve(drop->paths[i].c_str(), room);
  if (resolve)
    return ResolveShellLink(text, room) ? 1 : 0;
  return static_cast<int>(text.Length());
}

bool ResolveShellLink(NewStr &text, uint32_t room) {
  struct stat st;
  if (!text.text || lstat(text.text, &st) != 0 || !S_ISLNK(st.st_mode))
    return false;
  char *target = realpath(text.text, nullptr);
  if (!target)
    return false; // dangling or looping: the name stays
  text.AssignReserve(target, room);
  std::free(target);
  return true;
}
