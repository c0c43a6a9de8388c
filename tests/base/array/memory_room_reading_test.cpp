// The memory this process can obtain as the program reads it: its limits found once, what is held
// of them read again for each question that may come near them.

#include "base/array/memory_room.h"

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
  EXPECT_LE(ObtainableMemoryBytes(), kGiB);
  // The usage grows: a request of more than is left is refused, with what is left.
  WriteText(root / "sys/fs/cgroup/work/memory.current", std::to_string(2 * kGiB - 100 * kMiB));
  EXPECT_FALSE(MemoryRoomFor(200 * kMiB, room));
  EXPECT_LE(room, 100 * kMiB);
  // A limit set later is not read until the limits are read again.
  WriteText(root / "sys/fs/cgroup/work/job/memory.max", std::to_string(50 * kMiB));
  EXPECT_LE(ObtainableMemoryBytes(), 100 * kMiB);
  EXPECT_GT(ObtainableMemoryBytes(), 50 * kMiB);
  RereadMemoryLimits();
  EXPECT_LE(ObtainableMemoryBytes(), 50 * kMiB);
  EXPECT_FALSE(MemoryRoomFor(60 * kMiB, room));
  EXPECT_TRUE(MemoryRoomFor(40 * kMiB, room));

  SetControlGroupRootForTest("");
  std::filesystem::remove_all(root);
  // The real files again: nothing of the fake group is left.
  EXPECT_GT(ObtainableMemoryBytes(), 100 * kMiB);
}
