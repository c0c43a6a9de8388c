// The memory this process can obtain as the program reads it: its limits found once, what is held
// of them read again for each question that may come near them.

#include "base/array/memory_room.h"

#include "base/array/arry.h"
#include "support/child_limits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20, kGiB = uint64_t{1} << 30;

void WriteText(const std::filesystem::path &file, const std::string &text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// What can be obtained beyond the freed blocks the arrays keep (which give way to any request).
uint64_t Obtainable() { return ObtainableMemoryBytes() - KeptBlocks().bytes; }

} // namespace

TEST(MemoryRoomReading, TheGroupsLimitIsFoundOnceAndItsUsageReadEachTime) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "memory_room_reading";
  const std::filesystem::path group = root / "sys/fs/cgroup/work/job";
  WriteText(root / "proc/self/cgroup", "0::/work/job\n");
  WriteText(root / "sys/fs/cgroup/work/memory.max", std::to_string(2 * kGiB) + "\n");
  WriteText(root / "sys/fs/cgroup/work/memory.current", std::to_string(kGiB) + "\n");
  WriteText(group / "memory.max", "max\n");
  WriteText(group / "memory.current", "0\n");
  SetControlGroupRootForTest(root.string());

  // A limit on the group above: its room is the limit less its usage (the machine may have less).
  uint64_t room = 0;
  EXPECT_LE(Obtainable(), kGiB);
  // The usage grows: a request of more than is left is refused, with what is left.
  WriteText(root / "sys/fs/cgroup/work/memory.current", std::to_string(2 * kGiB - 100 * kMiB));
  EXPECT_FALSE(MemoryRoomFor(200 * kMiB, room));
  EXPECT_LE(room - KeptBlocks().bytes, 100 * kMiB);
  // A limit set later is not read until the groups are read again.
  WriteText(root / "sys/fs/cgroup/work/job/memory.max", std::to_string(50 * kMiB));
  EXPECT_LE(Obtainable(), 100 * kMiB);
  EXPECT_GT(Obtainable(), 50 * kMiB);
  SetControlGroupRootForTest(root.string());
  EXPECT_LE(Obtainable(), 50 * kMiB);
  EXPECT_FALSE(MemoryRoomFor(60 * kMiB, room));
  EXPECT_TRUE(MemoryRoomFor(40 * kMiB, room));

  SetControlGroupRootForTest("");
  std::filesystem::remove_all(root);
  // The real files again: nothing of the fake group is left.
  EXPECT_GT(Obtainable(), 100 * kMiB);
}

TEST(MemoryRoomReading, ALimitTheProcessSetsItselfCountsAtOnce) {
  // A reading of a moment ago, made without the limit, answers no request once the process has
  // limited its address space: the limit is taken at each question.
  uint64_t room = 0;
  MemoryRoomFor(kMiB, room);
  EXPECT_IN_LIMITED_CHILD(testlimits::Memory(256 * kMiB), [] {
    uint64_t limited = 0;
    return !MemoryRoomFor(300 * kMiB, limited) && limited <= 256 * kMiB &&
           MemoryRoomFor(8 * kMiB, limited);
  });
}
