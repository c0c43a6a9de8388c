#pragma once
// Runs a part of a test with the rights an ordinary user has over file modes, so that read-only
// files and folders refuse what they refuse a user. Root passes over file modes: the part runs in
// a child (a fresh process, as in child_limits.h) that, run as root, gives those rights up for
// good; it stays the owner of what the test made, so it reaches the test's folders wherever they
// lie. Its EXPECTs count; a part that ends the child before it returns (an abort, a crash, an
// exit of its own) fails the check.
//
//   EXPECT_AS_ORDINARY_USER([&] {
//     const ordinaryuser::FileMode locked(folder, 0555); // back to its mode when the part ends
//     EXPECT_FALSE(SaveInto(folder));
//   });
//
// A mode changed for the part is set back by FileMode when the part ends, also when a check
// fails or throws, and by the parent from the child's notes when the child ended early, so the
// test's folders can always be removed.
#include "support/death_test_style.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/capability.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ordinaryuser {

// Names the file in which the child notes each mode it changes, before it changes it.
inline constexpr char kModeNotes[] = "ORV_ORDINARY_USER_MODES";
// The child's exit code once the part returned without a failure: a part that ends the child
// itself, even with 0, is told apart.
inline constexpr int kPartPassed = 86;

// A path's mode as it was, noted for the parent; nothing outside a child.
inline void NoteOldMode(const std::string &path, mode_t mode) {
  const char *notes = std::getenv(kModeNotes);
  if (!notes || !*notes)
    return;
  const int fd = ::open(notes, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0)
    return;
  // Each note is one write: what the child managed to note is whole.
  std::string note = std::to_string(mode);
  note += '\0';
  note += path;
  note += '\0';
  EXPECT_EQ(::write(fd, note.data(), note.size()), static_cast<ssize_t>(note.size())) << notes;
  ::close(fd);
}

// Takes from this process root's rights to pass over file modes, for good: it is checked as the
// owner of its files then, as any user is. False when that failed.
inline bool WithoutFileModeOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, caps) != 0)
    return false;
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    const unsigned bit = 1u << (cap % 32);
    // access() measures root by its permitted rights, open() by its effective ones.
    caps[cap / 32].effective &= ~bit;
    caps[cap / 32].permitted &= ~bit;
    caps[cap / 32].inheritable &= ~bit;
  }
  return ::syscall(SYS_capset, &header, caps) == 0;
}

// Gives the file or folder a mode until it goes out of scope, then its old one.
class FileMode {
public:
  FileMode(std::string path, mode_t mode) : path_(std::move(path)) {
    struct stat st {};
    kept_ = ::stat(path_.c_str(), &st) == 0;
    old_ = st.st_mode & 07777;
    if (kept_)
      NoteOldMode(path_, old_);
    EXPECT_TRUE(kept_ && ::chmod(path_.c_str(), mode) == 0) << path_;
  }
  ~FileMode() {
    if (kept_)
      ::chmod(path_.c_str(), old_);
  }
  FileMode(const FileMode &) = delete;
  FileMode &operator=(const FileMode &) = delete;

private:
  std::string path_;
  mode_t old_ = 0;
  bool kept_ = false;
};

// The parent's side: names the notes for the child while the part runs, then sets back every
// mode the child noted, the oldest last, however the child ended.
class ModeNotes {
public:
  ModeNotes() {
    if (std::getenv(kModeNotes))
      return; // the child, which runs the test again up to the part
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-modes-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    EXPECT_GE(fd, 0) << pattern;
    if (fd < 0)
      return;
    ::close(fd);
    file_ = pattern;
    ::setenv(kModeNotes, file_.c_str(), 1);
  }
  ~ModeNotes() {
    if (file_.empty())
      return;
    ::unsetenv(kModeNotes);
    std::vector<std::pair<mode_t, std::string>> notes;
    if (FILE *f = std::fopen(file_.c_str(), "rb")) {
      std::string bytes;
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, n);
      std::fclose(f);
      for (std::size_t at = 0;;) {
        const std::size_t modeEnd = bytes.find('\0', at);
        const std::size_t pathEnd =
            modeEnd == std::string::npos ? std::string::npos : bytes.find('\0', modeEnd + 1);
        if (pathEnd == std::string::npos)
          break;
        notes.emplace_back(static_cast<mode_t>(std::stoul(bytes.substr(at, modeEnd - at))),
                           bytes.substr(modeEnd + 1, pathEnd - modeEnd - 1));
        at = pathEnd + 1;
      }
    }
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
      ::chmod(it->second.c_str(), it->first);
    ::unlink(file_.c_str());
  }
  ModeNotes(const ModeNotes &) = delete;
  ModeNotes &operator=(const ModeNotes &) = delete;

private:
  std::string file_;
};

// Body of the child: gives up root's rights, runs the part and tells its failures on stderr (the
// child's test events do not reach the output); ends with kPartPassed when nothing failed.
[[noreturn]] inline void RunAsOrdinaryUser(const std::function<void()> &part) {
  if (::geteuid() == 0 && !WithoutFileModeOverride()) {
    std::fprintf(stderr, "ordinary user: the rights over file modes could not be given up\n");
    std::_Exit(1);
  }
  ::testing::TestPartResultArray results;
  bool threw = false;
  {
    const ::testing::ScopedFakeTestPartResultReporter catcher(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    try {
      part();
    } catch (const std::exception &e) {
      std::fprintf(stderr, "ordinary user: the part threw: %s\n", e.what());
      threw = true;
    } catch (...) {
      std::fprintf(stderr, "ordinary user: the part threw\n");
      threw = true;
    }
  }
  bool failed = threw;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult &r = results.GetTestPartResult(i);
    if (!r.failed())
      continue;
    failed = true;
    std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(),
                 r.message());
  }
  std::_Exit(failed ? 1 : kPartPassed);
}

} // namespace ordinaryuser

#define EXPECT_AS_ORDINARY_USER(part)                                                              \
  do {                                                                                             \
    const std::function<void()> ordinary_user_part_ = (part);                                      \
    const ::ordinaryuser::ModeNotes ordinary_user_notes_;                                          \
    const ::testchild::ThreadsafeDeathTests ordinary_user_style_;                                  \
    EXPECT_EXIT(::ordinaryuser::RunAsOrdinaryUser(ordinary_user_part_),                            \
                ::testing::ExitedWithCode(::ordinaryuser::kPartPassed), "");                       \
  } while (0)
