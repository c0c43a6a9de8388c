#pragma once
// Runs a check in a child process under a memory or file-size limit, so a reader that allocates
// far beyond its input, or a save that meets a full disk, fails one test instead of taking the
// machine or the test program with it.
//
// The child is a fresh process (GoogleTest's thread-safe death-test style re-runs the test up to
// the check), so the limits never reach the test program and no OpenMP pool crosses a fork.
//
//   EXPECT_IN_LIMITED_CHILD(testlimits::Memory(512 << 20), [&] { return ReadIt(bytes) != 0; });
//   EXPECT_IN_LIMITED_CHILD(testlimits::FileSize(4096), [&] { return SaveIt(path) != nullptr; });
//
// The check returns true when the outcome is the expected one. Exit codes of the child: 0 passed,
// 1 the check returned false, 2 the memory budget was exceeded (seen from the peak resident size,
// which also holds under AddressSanitizer, where an address-space limit cannot be set).
//
// A check that must end at all (a loop that should be linear, a read that must not wait) gets a
// CPU-time limit, and an alarm for a wait that costs no CPU: the child is then killed by its
// signal, and the test fails without any time being asserted. Give them a wide margin.
#include "support/death_test_style.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

// The sanitized build compiles the tests plain and defines ORV_TEST_UNDER_ASAN itself.
#if defined(ORV_TEST_UNDER_ASAN)
#elif defined(__SANITIZE_ADDRESS__)
#define ORV_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_TEST_UNDER_ASAN 1
#endif
#endif

namespace testlimits {

struct Limits {
  size_t memoryBytes = 0;   // extra address space allowed beyond what the process holds; 0: none
  long long fileBytes = -1; // largest file the child may write; -1: none
  bool peakIsVerdict = true; // a peak resident size beyond memoryBytes fails the check
  unsigned cpuSeconds = 0;   // CPU time the child may use (SIGXCPU beyond); 0: none
  unsigned wallSeconds = 0;  // an alarm (SIGALRM) ends a child still running then; 0: none
  size_t reservedBytes = 0;  // extra address space when more than memoryBytes
};

inline Limits Memory(size_t bytes) { return Limits{bytes, -1}; }
inline Limits FileSize(long long bytes) { return Limits{0, bytes}; }
// For checks of what happens once allocations fail: they fill the address space on purpose, so
// the peak is no verdict. No limit under AddressSanitizer: skip such tests there.
inline Limits MemoryRunsOutAt(size_t bytes) { return Limits{bytes, -1, false}; }
// Memory as Memory(bytes), with room for `reserved` bytes of address space: for checks that a
// reader does not fill room it reserves, which a limit of `bytes` would only have refused it.
inline Limits MemoryFilled(size_t bytes, size_t reserved) {
  Limits l{bytes, -1};
  l.reservedBytes = reserved;
  return l;
}
// Memory as Memory(bytes), and time: CPU seconds and seconds on the clock.
inline Limits MemoryAndTime(size_t bytes, unsigned cpuSeconds, unsigned wallSeconds) {
  return Limits{bytes, -1, true, cpuSeconds, wallSeconds};
}

// Virtual size of this process now, from /proc/self/statm (pages).
inline size_t VirtualBytes() {
  FILE *f = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (f) {
    if (std::fscanf(f, "%lu", &pages) != 1)
      pages = 0;
    std::fclose(f);
  }
  return size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
}

inline size_t PeakResidentBytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return size_t(u.ru_maxrss) * 1024;
}

// Body of the child: applies the limits, runs the check, ends the process with its verdict.
[[noreturn]] inline void RunChild(const Limits &limits, const std::function<bool()> &check) {
  const size_t peakBefore = PeakResidentBytes();
#ifndef ORV_TEST_UNDER_ASAN
  if (limits.memoryBytes) {
    rlimit r{};
    r.rlim_cur = r.rlim_max =
        rlim_t(VirtualBytes() + std::max(limits.memoryBytes, limits.reservedBytes));
    setrlimit(RLIMIT_AS, &r);
  }
#endif
  if (limits.fileBytes >= 0) {
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
    rlimit r{};
    r.rlim_cur = r.rlim_max = rlim_t(limits.fileBytes);
    setrlimit(RLIMIT_FSIZE, &r);
  }
  if (limits.cpuSeconds) {
    // The limit counts the time the process has used already.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    rlimit r{};
    r.rlim_cur = r.rlim_max = rlim_t(u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1 + limits.cpuSeconds);
    setrlimit(RLIMIT_CPU, &r);
  }
  if (limits.wallSeconds)
    alarm(limits.wallSeconds);
  bool ok = false;
  try {
    ok = check();
  } catch (const std::exception &e) {
    std::fprintf(stderr, "limited child: the check threw: %s\n", e.what());
    std::_Exit(1);
  } catch (...) {
    std::fprintf(stderr, "limited child: the check threw\n");
    std::_Exit(1);
  }
  if (limits.memoryBytes && limits.peakIsVerdict &&
      PeakResidentBytes() > peakBefore + limits.memoryBytes) {
    std::fprintf(stderr, "limited child: peak resident size grew by %zu bytes\n",
                 PeakResidentBytes() - peakBefore);
    std::_Exit(2);
  }
  if (!ok)
    std::fprintf(stderr, "limited child: unexpected outcome\n");
  std::_Exit(ok ? 0 : 1);
}

} // namespace testlimits

#define EXPECT_IN_LIMITED_CHILD(limits, check)                                                     \
  do {                                                                                             \
    const ::testchild::ThreadsafeDeathTests limited_child_style_;                                  \
    EXPECT_EXIT(::testlimits::RunChild((limits), (check)), ::testing::ExitedWithCode(0), "");      \
  } while (0)
