#pragma once
// The death-test style of the checks that run in a child: "threadsafe", a fresh process that runs
// the test again up to the check (no thread or OpenMP pool crosses a fork), for as long as the
// scope lasts; the style the program had is back when it ends, so that no other check of the
// test takes it over unasked.
#include <gtest/gtest.h>

#include <string>

namespace testchild {

class ThreadsafeDeathTests {
public:
  ThreadsafeDeathTests() : kept_(GTEST_FLAG_GET(death_test_style)) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  ~ThreadsafeDeathTests() { GTEST_FLAG_SET(death_test_style, kept_); }
  ThreadsafeDeathTests(const ThreadsafeDeathTests &) = delete;
  ThreadsafeDeathTests &operator=(const ThreadsafeDeathTests &) = delete;

private:
  std::string kept_;
};

} // namespace testchild
