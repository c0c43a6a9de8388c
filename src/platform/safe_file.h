#pragma once
// Saving without losing the old file: what is written goes to a temporary beside the target,
// which takes the target's place only after it was flushed to disk and closed without error.
// Every file the program writes goes through SafeFile.
//
// The temporary lies in a private folder (made exclusively, mode 0700) beside the target and
// carries the target's own name. Nobody else can plant a file or a symbolic link there, and
// writers that insist on creating their file themselves (and refuse an existing one) can be
// given its name. Results are 0 or an errno value; nothing throws.

#include <string>
#include <string_view>
#include <sys/types.h>

struct stat;

namespace platform {

// How the finished file takes the target's place.
enum class SafeReplace {
  Overwrite,    // an existing target is replaced
  MustNotExist, // fails with EEXIST when a target appeared meanwhile
};

class SafeFile {
public:
  SafeFile() = default;
  SafeFile(const SafeFile &) = delete;
  SafeFile &operator=(const SafeFile &) = delete;
  SafeFile(SafeFile &&other) noexcept;
  SafeFile &operator=(SafeFile &&other) noexcept;
  // Whatever was not committed is removed.
  ~SafeFile();

  // Prepares the temporary place for target. A new file gets newMode (less the umask); a
  // replaced regular file keeps its permissions.
  int Begin(const std::string &target, SafeReplace how = SafeReplace::Overwrite,
            mode_t newMode = 0666);
  // Creates the temporary file (exclusively, never through a link) open for reading and
  // writing; with copyFrom >= 0 it first gets the whole content of that descriptor, read from
  // its start, and is left positioned at its end. Returns the descriptor, -1 with errno set.
  int Create(int copyFrom = -1);

  // After Begin: on Commit, the file the target held is kept under backup (in the target's
  // folder; an older file of that name is replaced), once the new file has taken the target's
  // place. The old file is put aside now, so that a backup that cannot be made is known before
  // anything is written; nothing is kept for a target that is missing or not a regular file.
  // 0 or an errno value; on failure no backup is pending.
  int KeepAsBackup(const std::string &backup);

  // The name under which a writer without a descriptor makes the file.
  const std::string &TempName() const { return temp_; }
  const std::string &Target() const { return target_; }
  int Fd() const { return fd_; }
  bool Pending() const { return !folder_.empty(); }

  // Flushes the temporary to disk, closes it (unless keepOpen: the descriptor then passes to
  // the caller, whatever the outcome), gives it the old file's permissions and renames it over
  // the target. On failure the temporary is removed and the target is as it was;
  // ReplaceFailed tells a refused rename from a failed write.
  int Commit(bool keepOpen = false);
  bool ReplaceFailed() const { return replaceFailed_; }
  // Removes the temporary; the target stays as it was. With keepOpen the descriptor is left
  // to the caller (it then refers to a file without a name).
  void Discard(bool keepOpen = false);

private:
  void Reset();

  std::string target_;
  std::string folder_; // the private folder, empty when nothing is pending
  std::string temp_;
  std::string backup_; // where the old file goes on Commit
  std::string staged_; // the old file put aside in the private folder
  int fd_ = -1;
  SafeReplace how_ = SafeReplace::Overwrite;
  mode_t newMode_ = 0666;
  bool keepMode_ = false;
  mode_t oldMode_ = 0;
  bool replaceFailed_ = false;
};

// The whole content as the new file of that name, through SafeFile: 0 or an errno value. The
// new file's status, when asked, is taken before it takes the target's place.
int WriteFileSafely(const std::string &target, std::string_view content, mode_t newMode = 0666,
                    struct stat *written = nullptr);

} // namespace platform
