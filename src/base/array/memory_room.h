#pragma once
// The memory this process can still obtain. Work that would take more is refused with a message
// before it allocates: beyond the process's limits an allocation fails part-way through, and
// beyond its control group's the kernel ends the process. The machine's physical memory says
// neither.

#include <cstdint>
#include <functional>
#include <string>

// Where the answer comes from: the texts of the files it reads, by path ("" for a file that
// cannot be read), and the soft limits of the address space and the data segment (UINT64_MAX:
// none).
struct MemorySources {
  std::function<std::string(const std::string &path)> readText;
  uint64_t addressSpaceLimit = UINT64_MAX;
  uint64_t dataLimit = UINT64_MAX;
};

// Bytes the process can obtain (UINT64_MAX when nothing limits them), the least of:
// - each limit minus what the process holds of it (VmSize and VmData of /proc/self/status);
// - for its control group and each one above it, the limit minus the usage, the file cache the
//   kernel can drop not counted as usage (cgroup v2 under /sys/fs/cgroup: memory.max,
//   memory.current, inactive_file of memory.stat; v1 under /sys/fs/cgroup/memory:
//   memory.limit_in_bytes, memory.usage_in_bytes, total_inactive_file), the groups named by
//   /proc/self/cgroup;
// - MemAvailable of /proc/meminfo.
uint64_t ObtainableMemoryBytes(const MemorySources &sources);
// The same for this process now, the freed blocks kept for arrays (KeptBlocks) added: they are
// held, but give way to any large request. Which control groups have a limit is read at the first
// call; later calls read only what is held of them (the soft limits are taken at each).
uint64_t ObtainableMemoryBytes();
// Whether `bytes` more can be obtained; `room` gets what can, as last read. A reading of the
// last moment answers a request of a small part of it without reading again.
bool MemoryRoomFor(uint64_t bytes, uint64_t &room);
// Tests: the control groups' files (/proc/self/cgroup and those under /sys/fs/cgroup) are read
// below the folder root, "" for the real ones; the limits are read again.
void SetControlGroupRootForTest(const std::string &root);
