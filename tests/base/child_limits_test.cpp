#include "support/child_limits.h"

#include <cstring>
#include <vector>

namespace {

bool NotPassed(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

// The harness must be able to fail: a gigabyte touched under a 256 MB budget is caught, a small
// allocation is not.
TEST(ChildLimits, CatchesAnAllocationBeyondTheBudget) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(testlimits::RunChild(testlimits::Memory(256u << 20),
                                   [] {
                                     std::vector<char> big(size_t(1) << 30);
                                     std::memset(big.data(), 1, big.size());
                                     return big[12345] == 1;
                                   }),
              NotPassed, "");
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256u << 20), [] {
    std::vector<char> small(size_t(1) << 20, 1);
    return small[7] == 1;
  });
}

} // namespace
