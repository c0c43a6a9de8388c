#pragma once
// A control group "box" with a memory limit and a usage, its files (/proc/self/cgroup and those
// under /sys/fs/cgroup) shown to the program in place of the real ones while it lives: the memory
// the process can obtain is then bounded by the group's room, as in a container or a user's slice
// of that size.

#include "base/array/memory_room.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace testlimits {

class MemoryGroup {
public:
  MemoryGroup(uint64_t limit, uint64_t usage)
      : root_((std::filesystem::temp_directory_path() / "orv_memory_group").string()) {
    std::filesystem::remove_all(root_);
    Write("/proc/self/cgroup", "0::/box\n");
    Write("/sys/fs/cgroup/box/memory.max", std::to_string(limit) + "\n");
    Write("/sys/fs/cgroup/box/memory.current", std::to_string(usage) + "\n");
    Write("/sys/fs/cgroup/box/memory.stat", "anon 1\ninactive_file 0\n");
    SetControlGroupRootForTest(root_);
  }
  ~MemoryGroup() {
    SetControlGroupRootForTest("");
    std::filesystem::remove_all(root_);
  }
  MemoryGroup(const MemoryGroup &) = delete;
  MemoryGroup &operator=(const MemoryGroup &) = delete;

private:
  void Write(const std::string &path, const std::string &text) {
    const std::filesystem::path file = root_ + path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::string root_;
};

} // namespace testlimits
