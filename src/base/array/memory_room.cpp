#include "base/array/memory_room.h"

#include "base/array/arry.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <sys/resource.h>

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

// The least room under the limits of the group at path and the groups above it. A limit often
// sits on a group above the process's own (a container's, a user's slice).
uint64_t GroupRoom(const MemorySources &s, const GroupFiles &files, std::string_view path) {
  // A group outside the mount's view shows as "/.."; only the mount's own group is seen then.
  if (path.find("..") != std::string_view::npos)
    path = "/";
  std::string dir = std::string(files.mount) + std::string(path);
  while (dir.size() > 1 && dir.back() == '/')
    dir.pop_back();
  uint64_t room = UINT64_MAX;
  for (;;) {
    uint64_t limit = 0;
    if (LeadingNumber(s.readText(dir + "/" + files.limit), limit)) {
      uint64_t usage = 0, cache = 0;
      LeadingNumber(s.readText(dir + "/" + files.usage), usage);
      KeyedNumber(s.readText(dir + "/memory.stat"), files.cache, cache);
      room = std::min(room, Less(limit, Less(usage, cache)));
    }
    if (dir.size() <= std::string_view(files.mount).size())
      return room;
    dir.erase(dir.rfind('/'));
  }
}

// Lines of /proc/self/cgroup: "id:controllers:path"; version 2's has no controllers.
uint64_t ControlGroupRoom(const MemorySources &s) {
  const std::string list = s.readText("/proc/self/cgroup");
  uint64_t room = UINT64_MAX;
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
      room = std::min(room, GroupRoom(s, kVersion2, path));
      continue;
    }
    for (size_t at = 0; at <= controllers.size();) {
      size_t comma = controllers.find(',', at);
      if (comma == std::string_view::npos)
        comma = controllers.size();
      if (controllers.substr(at, comma - at) == "memory")
        room = std::min(room, GroupRoom(s, kVersion1, path));
      at = comma + 1;
    }
  }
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

} // namespace

uint64_t ObtainableMemoryBytes(const MemorySources &s) {
  const std::string status = s.readText("/proc/self/status");
  uint64_t room = std::min(RoomUnder(s.addressSpaceLimit, status, "VmSize:"),
                           RoomUnder(s.dataLimit, status, "VmData:"));
  room = std::min(room, ControlGroupRoom(s));
  uint64_t available = 0;
  if (KeyedKilobytes(s.readText("/proc/meminfo"), "MemAvailable:", available))
    room = std::min(room, available);
  return room;
}

uint64_t ObtainableMemoryBytes() {
  const uint64_t room =
      ObtainableMemoryBytes({ReadSmallText, SoftLimit(RLIMIT_AS), SoftLimit(RLIMIT_DATA)});
  // Freed blocks the arrays keep for reuse count as held, yet give way to any large request.
  const uint64_t kept = KeptBlocks().bytes;
  return room > UINT64_MAX - kept ? UINT64_MAX : room + kept;
}
