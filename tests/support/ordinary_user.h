#pragma once
// Runs a part of a test with the rights an ordinary user has over file modes, so that read-only
// files and folders refuse what they refuse a user. Root passes over file modes: run as root, the
// part runs in a child (a fresh process, as in child_limits.h) that gives those rights up for
// good; it stays the owner of what the test made, so it reaches the test's folders wherever they
// lie. Run as any other user, the part runs here. Its EXPECTs count in both cases.
//
//   EXPECT_AS_ORDINARY_USER([&] {
//     const ordinaryuser::FileMode locked(folder, 0555); // back to its mode when the part ends
//     EXPECT_FALSE(SaveInto(folder));
//   });
//
// A mode changed for the part is set back by FileMode in the process that changed it, also when
// a check fails or throws, so the test's folders can always be removed.
#include "support/child_limits.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <linux/capability.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace ordinaryuser {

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

// Body of root's child: gives up the rights, runs the part and tells its failures on stderr (the
// child's test events do not reach the output). True when nothing failed.
inline bool RunWithoutFileModeOverride(const std::function<void()> &part) {
  if (!WithoutFileModeOverride()) {
    std::fprintf(stderr, "ordinary user: the rights over file modes could not be given up\n");
    return false;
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
  return !failed;
}

} // namespace ordinaryuser

#define EXPECT_AS_ORDINARY_USER(part)                                                              \
  do {                                                                                             \
    const std::function<void()> ordinary_user_part_ = (part);                                      \
    if (::geteuid() != 0)                                                                          \
      ordinary_user_part_();                                                                       \
    else                                                                                           \
      EXPECT_IN_LIMITED_CHILD(::testlimits::Limits{}, [&] {                                        \
        return ::ordinaryuser::RunWithoutFileModeOverride(ordinary_user_part_);                    \
      });                                                                                          \
  } while (0)
