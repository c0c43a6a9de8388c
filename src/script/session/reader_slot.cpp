#include "script/session/reader_slot.h"

#include "base/datafile/file_handles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

bool ReaderSlot::OpenFile(const char *fileName) {
  // A regular file only: a FIFO or a device named as command file is never read.
  std::string text;
  if (ReadWholeFile(fileName, text, INT32_MAX))
    return false;
  data.swap(text);
  name = fileName;
  kept.clear();
  recent.fill(nullptr);
  furthest = 0;
  pos = 0;
  lineStart = 0;
  isFile = true;
  return true;
}

void ReaderSlot::OpenText(const char *text) {
  data = text ? text : "";
  name.clear();
  kept.clear();
  recent.fill(nullptr);
  furthest = 0;
  pos = 0;
  lineStart = 0;
  isFile = false;
}

namespace {
// Line ends, and the zero and end-of-file bytes that end a line as well.
constexpr auto kLineStops = [] {
  std::array<bool, 256> stops{};
  stops['\n'] = stops['\r'] = stops[0] = stops[26] = true;
  return stops;
}();
inline bool IsLineStop(char c) { return kLineStops[static_cast<unsigned char>(c)]; }
} // namespace

int32_t ReaderSlot::ReadPhysical(char *buffer, int32_t at, int32_t room) {
  // Scan for the line end first and copy the line in one piece: loops read the same lines
  // again on every pass.
  if (pos >= data.size() || room <= at)
    return at;
  const size_t avail = std::min(static_cast<size_t>(room - at), data.size() - pos);
  const char *src = data.c_str() + pos;
  size_t k = 0;
  if (std::memchr(src, '\n', avail)) {
    // Bounded by that line feed (or an earlier zero byte): one vectorised scan.
    k = std::strcspn(src, "\n\r\x1a");
  } else {
    while (k < avail && !IsLineStop(src[k]))
      ++k;
  }
  std::memcpy(buffer + at, src, k);
  pos += k;
  if (k < avail) {
    const char c = data[pos++];
    // CR LF and LF CR are one line end; two equal ones are two.
    if ((c == '\n' || c == '\r') && pos < data.size()) {
      const char d = data[pos];
      if ((d == '\n' || d == '\r') && d != c)
        ++pos;
    }
  }
  return at + static_cast<int32_t>(k);
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// Position of the first "//" outside double-quoted strings, or length.
int32_t CommentStart(const char *line, int32_t length) {
  bool inString = false;
  for (int32_t i = 0; i < length; ++i) {
    if (line[i] == '"')
      inString = !inString;
    else if (!inString && line[i] == '/' && i + 1 < length && line[i + 1] == '/')
      return i;
  }
  return length;
}
} // namespace

int32_t ContinuationCut(const char *line, int32_t length) {
  // Every continuation ends in a backslash: most lines have none.
  if (length <= 0 || !std::memchr(line, '\\', static_cast<size_t>(length)))
    return -1;
  if (line[length - 1] == '\\') {
    // The rightmost "//" before the backslash, unless it lies inside a string.
    for (int32_t i = length - 3; i >= 0; --i) {
      if (line[i] == '/' && line[i + 1] == '/') {
        const void *before = std::memchr(line, '"', static_cast<size_t>(i));
        const void *after = std::memchr(line + i, '"', static_cast<size_t>(length - 1 - i));
        if (before && after)
          break;
        return i;
      }
    }
    return length - 1;
  }
  const int32_t comment = CommentStart(line, length);
  if (comment >= length)
    return -1;
  int32_t b = comment - 1;
  while (b > 0 && IsBlank(line[b]))
    --b;
  if (b <= 0 || line[b] != '\\')
    return -1;
  return b;
}

int32_t ReaderSlot::ReadLine(char *buffer, KeptLine **keptLine) {
  lineStart = static_cast<int64_t>(pos);
  if (keptLine)
    *keptLine = nullptr;
  if (pos >= data.size()) {
    buffer[0] = 0;
    return -1;
  }
  const bool again = keptLine && pos < furthest;
  if (again) {
    if (KeptLine *line = FindKept(pos)) {
      pos = line->next;
      *keptLine = line;
      return static_cast<int32_t>(line->text.size());
    }
  }
  const int32_t len = ReadLogical(buffer);
  furthest = std::max(furthest, pos);
  // Over-long lines ask their question on every reading: those are not kept.
  if (again && len < kLineRoom && kept.size() < kMostKeptLines) {
    auto line = std::make_unique<KeptLine>();
    line->text.assign(buffer, static_cast<size_t>(len));
    line->start = static_cast<size_t>(lineStart);
    line->next = pos;
    *keptLine = line.get();
    kept.emplace(static_cast<size_t>(lineStart), std::move(line));
  }
  return len;
}

KeptLine *ReaderSlot::FindKept(size_t at) {
  KeptLine *&slot = recent[(at ^ (at >> 4)) % kRecentSlots];
  if (slot && slot->start == at)
    return slot;
  auto it = kept.find(at);
  if (it == kept.end())
    return nullptr;
  slot = it->second.get();
  return slot;
}

int32_t ReaderSlot::ReadLogical(char *buffer) {
  int32_t at = 0;
  int32_t len = 0;
  for (;;) {
    len = ReadPhysical(buffer, at, kLineRoom);
    const bool full = len >= kLineRoom;
    while (len > at &&
           (IsBlank(buffer[len - 1]) || buffer[len - 1] == '\r' || buffer[len - 1] == '\n'))
      --len;
    buffer[len] = 0;
    if (len == at || full)
      break;
    const int32_t cut = ContinuationCut(buffer, len);
    if (cut < 0 || pos >= data.size())
      break;
    const int64_t consumed = static_cast<int64_t>(pos) - lineStart;
    if (consumed >= kLineRoom)
      break;
    // Blanks up to the stream offset of the next physical line keep offsets equal.
    std::memset(buffer + cut, ' ', static_cast<size_t>(consumed - cut));
    at = static_cast<int32_t>(consumed);
    len = at;
    buffer[len] = 0;
  }
  // A continuation whose next line was empty leaves blanks: trim them.
  while (len > 0 && IsBlank(buffer[len - 1]))
    --len;
  buffer[len] = 0;
  return len;
}
