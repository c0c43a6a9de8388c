#include "base/array/memory_room.h"

#include "base/array/arry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace {

// The decimal number at the start of text (after blanks); false when there is none ("max").
bool LeadingNumber(std::string_view text, uint64_t &value) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos || text[i] < '0' || text[i] > '9')
    return false;
  value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
  }
  return true;
}

// The number of the line that starts with key ("MemAvailable:", "inactive_file ").
bool KeyedNumber(std::string_view text, std::string_view key, uint64_t &value) {
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (line.substr(0, key.size()) == key)
      return LeadingNumber(line.substr(key.size()), value);
    at = end + 1;
  }
  return false;
}

// A number of kibibytes of the line that starts with key, in bytes.
bool KeyedKilobytes(std::string_view text, std::string_view key, uint64_t &bytes) {
  uint64_t kb = 0;
  if (!KeyedNumber(text, key, kb))
    return false;
  bytes = kb > UINT64_MAX / 1024 ? UINT64_MAX : kb * 1024;
  return true;
}

uint64_t Less(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// A limit minus what is held of it; no limit without a number.
uint64_t RoomUnder(uint64_t limit, std::string_view status, std::string_view key) {
  if (limit == UINT64_MAX)
    return UINT64_MAX;
  uint64_t held = 0;
  KeyedKilobytes(status, key, held);
  return Less(limit, held);
}

struct GroupFiles {
  const char *mount, *limit, *usage, *cache;
};
constexpr GroupFiles kVersion2{"/sys/fs/cgroup", "memory.max", "memory.current", "inactive_file "};
constexpr GroupFiles kVersion1{"/sys/fs/cgroup/memory", "memory.limit_in_bytes",
                               "memory.usage_in_bytes", "total_inactive_file "};

// A group's limit as found: the directory of its files and their names.
struct GroupLimit {
  std::string dir;
  const GroupFiles *files;
  uint64_t limit;
};

// Limits at or above this limit nothing (version 1 shows "none" as 2^63 less a page).
constexpr uint64_t kNoLimit = uint64_t{1} << 62;

// The limits of the group at path and the groups above it. A limit often sits on a group above
// the process's own (a container's, a user's slice).
void GroupLimits(const MemorySources &s, const GroupFiles &files, std::string_view path,
                 std::vector<GroupLimit> &out) {
  // A group outside the mount's view shows as "/.."; only the mount's own group is seen then.
  if (path.find("..") != std::string_view::npos)
    path = "/";
  std::string dir = std::string(files.mount) + std::string(path);
  while (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  for (;;) {
    uint64_t limit = 0;
    if (LeadingNumber(s.readText(dir + "/" + files.limit), limit) && limit < kNoLimit)
      out.push_back({dir, &files, limit});
    if (dir.size() <= std::string_view(files.mount).size())
      return;
    dir.erase(dir.rfind('/'));
  }
}

// The limit less the usage, the file cache the kernel can drop not counted as usage.
uint64_t GroupRoom(const MemorySources &s, const GroupLimit &g) {
  uint64_t usage = 0, cache = 0;
  LeadingNumber(s.readText(g.dir + "/" + g.files->usage), usage);
  KeyedNumber(s.readText(g.dir + "/memory.stat"), g.files->cache, cache);
  return Less(g.limit, Less(usage, cache));
}

// Lines of /proc/self/cgroup: "id:controllers:path"; version 2's has no controllers.
std::vector<GroupLimit> ControlGroupLimits(const MemorySources &s) {
  const std::string list = s.readText("/proc/self/cgroup");
  std::vector<GroupLimit> groups;
  std::string_view text = list;
  while (!text.empty()) {
    size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
      continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (path.empty() || path[0] != '/')
      continue;
    if (controllers.empty()) {
      GroupLimits(s, kVersion2, path, groups);
      continue;
    }
    for (size_t at = 0; at <= controllers.size();) {
      size_t comma = controllers.find(',', at);
      if (comma == std::string_view::npos)
        comma = controllers.size();
      if (controllers.substr(at, comma - at) == "memory")
        GroupLimits(s, kVersion1, path, groups);
      at = comma + 1;
    }
  }
  return groups;
}

// What limits the process: its soft limits and its groups'.
struct Limits {
  uint64_t addressSpace = UINT64_MAX, data = UINT64_MAX;
  std::vector<GroupLimit> groups;
};

Limits ReadLimits(const MemorySources &s) {
  return {s.addressSpaceLimit, s.dataLimit, ControlGroupLimits(s)};
}

// The room under the limits now: only what is held of them is read.
uint64_t RoomUnder(const Limits &limits, const MemorySources &s) {
  uint64_t room = UINT64_MAX;
  if (limits.addressSpace != UINT64_MAX || limits.data != UINT64_MAX) {
    const std::string status = s.readText("/proc/self/status");
    room = std::min(RoomUnder(limits.addressSpace, status, "VmSize:"),
                    RoomUnder(limits.data, status, "VmData:"));
  }
  for (const GroupLimit &g : limits.groups)
    room = std::min(room, GroupRoom(s, g));
  uint64_t available = 0;
  if (KeyedKilobytes(s.readText("/proc/meminfo"), "MemAvailable:", available))
    room = std::min(room, available);
  return room;
}

// A small text file whole; /proc's files report no size, so it is read to its end.
std::string ReadSmallText(const std::string &path) {
  std::string text;
  FILE *f = std::fopen(path.c_str(), "re");
  if (!f)
    return text;
  char buffer[4096];
  while (text.size() < (size_t{1} << 20)) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    if (n == 0)
      break;
    text.append(buffer, n);
  }
  std::fclose(f);
  return text;
}

uint64_t SoftLimit(int resource) {
  rlimit r{};
  if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
    return UINT64_MAX;
  return static_cast<uint64_t>(r.rlim_cur);
}

std::string ReadBelowRoot(const std::string &root, const std::string &path) {
  // Only the control groups' files: the process's own status and the machine's memory stay.
  const bool group = path.rfind("/sys/fs/cgroup", 0) == 0 || path == "/proc/self/cgroup";
  return ReadSmallText(group && !root.empty() ? root + path : path);
}

// The process's view, its control groups' limits read once: they change only when its
// administrator sets them, while a folder of frames asks for each file. The soft limits cost a
// call each and are taken every time: a process may lower its own (a child under a test's limit).
struct ProcessRoom {
  std::mutex mutex;
  std::string groupRoot;
  bool groupsRead = false;
  Limits limits;
  // The last reading, when it was made and under which soft limits.
  uint64_t room = 0;
  std::chrono::steady_clock::time_point readAt;
  bool reading = false;

  MemorySources Sources() {
    return {[root = groupRoot](const std::string &path) { return ReadBelowRoot(root, path); },
            SoftLimit(RLIMIT_AS), SoftLimit(RLIMIT_DATA)};
  }
  // Whether the last reading was made under the soft limits of `s`.
  bool ReadUnder(const MemorySources &s) const {
    return reading && limits.addressSpace == s.addressSpaceLimit && limits.data == s.dataLimit;
  }
  uint64_t ReadNow(const MemorySources &sources) {
    if (!groupsRead) {
      limits.groups = ControlGroupLimits(sources);
      groupsRead = true;
    }
    limits.addressSpace = sources.addressSpaceLimit;
    limits.data = sources.dataLimit;
    room = RoomUnder(limits, sources);
    // Freed blocks the arrays keep for reuse count as held, yet give way to any large request.
    const uint64_t kept = KeptBlocks().bytes;
    room = room > UINT64_MAX - kept ? UINT64_MAX : room + kept;
    readAt = std::chrono::steady_clock::now();
    reading = true;
    return room;
  }
};

ProcessRoom &Process() {
  static ProcessRoom process;
  return process;
}

} // namespace

uint64_t ObtainableMemoryBytes(const MemorySources &s) { return RoomUnder(ReadLimits(s), s); }

uint64_t ObtainableMemoryBytes() {
  ProcessRoom &p = Process();
  std::lock_guard lock(p.mutex);
  return p.ReadNow(p.Sources());
}

bool MemoryRoomFor(uint64_t bytes, uint64_t &room) {
  ProcessRoom &p = Process();
  std::lock_guard lock(p.mutex);
  // A recent reading answers a request of a small part of it: what the process and the machine
  // take within that time does not eat the rest. The reading of the memory costs more than the
  // description of a small frame.
  constexpr auto kFresh = std::chrono::milliseconds(250);
  constexpr uint64_t kPart = 8;
  const MemorySources sources = p.Sources();
  if (p.ReadUnder(sources) && bytes <= p.room / kPart &&
      std::chrono::steady_clock::now() - p.readAt < kFresh) {
    room = p.room;
    return true;
  }
  room = p.ReadNow(sources);
  return bytes <= room;
}

void SetControlGroupRootForTest(const std::string &root) {
  ProcessRoom &p = Process();
  std::lock_guard lock(p.mutex);
  p.groupRoot = root;
  p.groupsRead = false;
  p.reading = false;
}
