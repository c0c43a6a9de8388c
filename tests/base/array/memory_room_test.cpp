/*
 * Checks how the memory a process can still obtain is worked out. The first test gives
 * ObtainableMemoryBytes a MemorySources made of invented file texts and limits, so its results do
 * not depend on the machine. A limit counts less what is already held of it, and the least room
 * wins. The second test asks about a real process, a child whose address space is limited.
 */
#include "base/array/memory_room.h"

#include "support/child_limits.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The /proc texts below count in kB and the control group files in bytes, so 1048576 in the one
// and 1073741824 in the other are both 1 GiB.
constexpr uint64_t kMiB = uint64_t{1} << 20, kGiB = uint64_t{1} << 30;

struct Case {
  const char *what;
  std::map<std::string, std::string> files;
  // UINT64_MAX stands for no limit. The rows spell out both limits because expected comes after
  // them in positional initialisation.
  uint64_t addressSpaceLimit = UINT64_MAX, dataLimit = UINT64_MAX;
  uint64_t expected;
};

// MemFree is about 19 GiB and MemTotal about 23.5 GiB, so a result of 20 GiB can come only from
// MemAvailable.
const char kMeminfo[] = "MemTotal:       24682112 kB\n"
                        "MemFree:        20000000 kB\n"
                        "MemAvailable:   20971520 kB\n"; // 20 GiB
const char kStatus[] = "Name:\torv\nVmPeak:\t 2097152 kB\nVmSize:\t 1048576 kB\n"
                       "VmData:\t  524288 kB\nVmStk:\t     132 kB\n"; // 1 GiB, 512 MiB
// A hybrid system's list: version 1 controllers, the memory one in a group of its own, and the
// version 2 line.
const char kHybrid[] = "9:name=systemd:/\n4:memory:/box/run\n3:cpu,cpuacct:/box\n0::/\n";

} // namespace

TEST(MemoryRoom, TheLeastOfTheLimitsTheGroupsAndTheAvailableMemory) {
  // Two rows give back cache the group can drop. Version 2: 8 GiB less 6 GiB used plus 1 GiB of
  // inactive cache is 3 GiB; adding the whole file figure would give 4. Version 1: 2 GiB less 1.5
  // plus 0.5 from total_inactive_file is 1 GiB. The 1-byte limit under cpu must be ignored. Usage
  // beyond a limit has to give 0, where a plain unsigned difference would wrap to a huge number.
  const Case cases[] = {
      {"nothing known", {}, UINT64_MAX, UINT64_MAX, UINT64_MAX},
      {"available memory only", {{"/proc/meminfo", kMeminfo}}, UINT64_MAX, UINT64_MAX, 20 * kGiB},
      {"address space: the limit less what the process holds",
       {{"/proc/meminfo", kMeminfo}, {"/proc/self/status", kStatus}},
       4 * kGiB,
       UINT64_MAX,
       3 * kGiB},
      {"data segment: the limit less VmData",
       {{"/proc/meminfo", kMeminfo}, {"/proc/self/status", kStatus}},
       4 * kGiB,
       kGiB,
       512 * kMiB},
      {"a limit below what is held leaves nothing",
       {{"/proc/self/status", kStatus}},
       512 * kMiB,
       UINT64_MAX,
       0},
      {"version 2: the process's own group",
       {{"/proc/meminfo", kMeminfo},
        {"/proc/self/cgroup", "0::/user.slice/app.scope\n"},
        {"/sys/fs/cgroup/user.slice/app.scope/memory.max", "3221225472\n"},
        {"/sys/fs/cgroup/user.slice/app.scope/memory.current", "1073741824\n"}},
       UINT64_MAX,
       UINT64_MAX,
       2 * kGiB},
      {"version 2: a group above, less the cache it can drop; \"max\" limits nothing",
       {{"/proc/meminfo", kMeminfo},
        {"/proc/self/cgroup", "0::/user.slice/app.scope/\n"},
        {"/sys/fs/cgroup/user.slice/app.scope/memory.max", "max\n"},
        {"/sys/fs/cgroup/user.slice/app.scope/memory.current", "1073741824\n"},
        {"/sys/fs/cgroup/user.slice/memory.max", "8589934592\n"},
        {"/sys/fs/cgroup/user.slice/memory.current", "6442450944\n"},
        {"/sys/fs/cgroup/user.slice/memory.stat", "anon 4294967296\nfile 2147483648\n"
                                                  "active_file 1073741824\n"
                                                  "inactive_file 1073741824\n"}},
       UINT64_MAX,
       UINT64_MAX,
       3 * kGiB},
      {"version 2: the mount's own group (a container's)",
       {{"/proc/self/cgroup", "0::/\n"},
        {"/sys/fs/cgroup/memory.max", "1073741824\n"},
        {"/sys/fs/cgroup/memory.current", "268435456\n"}},
       UINT64_MAX,
       UINT64_MAX,
       768 * kMiB},
      {"version 2: a group outside the mount's view is the mount's",
       {{"/proc/self/cgroup", "0::/../../elsewhere\n"},
        {"/sys/fs/cgroup/memory.max", "1073741824\n"},
        {"/sys/fs/cgroup/memory.current", "0\n"}},
       UINT64_MAX,
       UINT64_MAX,
       kGiB},
      {"version 1: the memory controller's group, beside the others",
       {{"/proc/meminfo", kMeminfo},
        {"/proc/self/cgroup", kHybrid},
        {"/sys/fs/cgroup/memory/box/run/memory.limit_in_bytes", "9223372036854771712\n"},
        {"/sys/fs/cgroup/memory/box/run/memory.usage_in_bytes", "48070656\n"},
        {"/sys/fs/cgroup/memory/box/memory.limit_in_bytes", "2147483648\n"},
        {"/sys/fs/cgroup/memory/box/memory.usage_in_bytes", "1610612736\n"},
        {"/sys/fs/cgroup/memory/box/memory.stat", "cache 1\ninactive_file 5\n"
                                                  "total_inactive_file 536870912\n"},
        {"/sys/fs/cgroup/cpu/box/memory.limit_in_bytes", "1\n"}},
       UINT64_MAX,
       UINT64_MAX,
       kGiB},
      {"version 1: usage beyond the limit leaves nothing",
       {{"/proc/self/cgroup", "7:memory:/job\n"},
        {"/sys/fs/cgroup/memory/job/memory.limit_in_bytes", "104857600\n"},
        {"/sys/fs/cgroup/memory/job/memory.usage_in_bytes", "209715200\n"}},
       UINT64_MAX,
       UINT64_MAX,
       0},
      {"every source at once: the address space is the least",
       {{"/proc/meminfo", kMeminfo},
        {"/proc/self/status", kStatus},
        {"/proc/self/cgroup", "0::/a\n"},
        {"/sys/fs/cgroup/a/memory.max", "4294967296\n"},
        {"/sys/fs/cgroup/a/memory.current", "1073741824\n"}},
       kGiB + 700 * kMiB,
       UINT64_MAX,
       700 * kMiB},
  };
  for (const Case &c : cases) {
    // An absent path reads as empty text, so a row lists only the files it is about, and the row
    // with none expects UINT64_MAX.
    const MemorySources sources{[&](const std::string &path) {
                                  const auto at = c.files.find(path);
                                  return at == c.files.end() ? std::string() : at->second;
                                },
                                c.addressSpaceLimit, c.dataLimit};
    EXPECT_EQ(ObtainableMemoryBytes(sources), c.expected) << c.what;
  }
}

TEST(MemoryRoom, ThisProcessUnderALoweredAddressSpaceLimitHasThatRoom) {
#ifdef ORV_TEST_UNDER_ASAN
  // AddressSanitizer reserves a huge range of addresses for its shadow memory, which such a limit
  // would forbid.
  GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#else
  // The child's address space may grow by 300 MiB: that is its room, less the little the check
  // itself takes.
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(300 * kMiB), [] {
    const uint64_t room = ObtainableMemoryBytes();
    // The lower bound allows 50 MiB for the child's own use. The least room wins here too, so the
    // machine and its groups must have more than 250 MiB left for this to pass.
    return room <= 300 * kMiB && room > 250 * kMiB;
  });
#endif
}
