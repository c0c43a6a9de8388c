#include "support/child_limits.h"

#include <cstring>
#include <vector>

namespace {

bool NotPassed(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

// The harness must be able to fail: 512 MB touched under a 128 MB budget is caught, a small
// allocation is not.
TEST(ChildLimits, CatchesAnAllocationBeyondTheBudget) {
  const testchild::ThreadsafeDeathTests style;
  EXPECT_EXIT(testlimits::RunChild(testlimits::Memory(128u << 20),
                                   [] {
                                     std::vector<char> big(size_t(512) << 20);
                                     std::memset(big.data(), 1, big.size());
                                     return big[12345] == 1;
                                   }),
              NotPassed, "");
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(128u << 20), [] {
    std::vector<char> small(size_t(1) << 20, 1);
    return small[7] == 1;
  });
}

} // namespace
