#include "stack/calib/crop_file.h"

#include "base/datafile/file_handles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxLineLength = 98;
// Far more than the pixels of any camera's list.
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal integer with optional sign after optional white space, as "%d" reads it; false when
// there are no digits. Values beyond the 64-bit range saturate (they are rejected by the callers'
// range checks anyway).
bool ReadInt(std::string_view s, size_t &pos, int64_t &value) {
  size_t p = pos;
  while (p < s.size() && IsBlank(s[p]))
    ++p;
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-'))
    negative = s[p++] == '-';
  if (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p])))
    return false;
  int64_t v = 0;
  for (; p < s.size() && std::isdigit(static_cast<unsigned char>(s[p])); ++p)
    v = v > (INT64_MAX - 9) / 10 ? INT64_MAX : v * 10 + (s[p] - '0');
  value = negative ? -v : v;
  pos = p;
  return true;
}

bool MatchKeyword(std::string_view s, size_t &pos, std::string_view word) {
  if (s.size() - pos < word.size())
    return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[pos + i])) != word[i])
      return false;
  pos += word.size();
  return true;
}

bool ParsePixel(std::string_view s, BadPixelFileData &data) {
  size_t pos = 0;
  int64_t x = 0, y = 0;
  if (!ReadInt(s, pos, x))
    return false;
  // At least one comma or blank between the two numbers.
  const size_t separators = pos;
  while (pos < s.size() && (s[pos] == ',' || s[pos] == ' '))
    ++pos;
  if (pos == separators || !ReadInt(s, pos, y))
    return false;
  if (x < -1 || x > INT16_MAX || y < -1 || y > INT16_MAX)
    return false;
  uint8_t mask = 0;
  for (; pos < s.size(); ++pos) {
    switch (s[pos]) {
    case 'r':
    case 'R':
      mask |= 1;
      break;
    case 'g':
    case 'G':
      mask |= 2;
      break;
    case 'b':
    case 'B':
      mask |= 4;
      break;
    default:
      break;
    }
  }
  BadPixelEntry e;
  e.x = static_cast<int16_t>(x);
  e.y = static_cast<int16_t>(y);
  e.mask = mask ? mask : 7;
  data.entries.push_back(e);
  return true;
}

bool ParseKeyword(std::string_view s, BadPixelFileData &data) {
  size_t pos = 0;
  while (pos < s.size() && IsBlank(s[pos]))
    ++pos;
  const size_t start = pos;
  if (MatchKeyword(s, pos, "crop")) {
    int64_t v[4];
    for (int64_t &m : v)
      if (!ReadInt(s, pos, m) || m < 0 || m > 65535)
        return false;
    data.crop = CropRecord{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
                           static_cast<int32_t>(v[2]), static_cast<int32_t>(v[3])};
    return true;
  }
  pos = start;
  if (MatchKeyword(s, pos, "height")) {
    int64_t h = 0;
    if (!ReadInt(s, pos, h) || h < 0 || h > INT32_MAX)
      return false;
    data.height = static_cast<int32_t>(h);
    return true;
  }
  return false;
}

} // namespace

bool ParseBadPixelLine(std::string_view line, BadPixelFileData &data) {
  const size_t hash = line.find('#');
  if (hash != std::string_view::npos)
    line = line.substr(0, hash);
  return ParsePixel(line, data) || ParseKeyword(line, data);
}

namespace {

// Splits text into lines and parses them; false once a line longer than the limit ends the
// reading. A last line without its LF counts only when atEnd (else it waits for more text);
// consumed tells how far the text was taken.
bool ParseLines(std::string_view text, bool atEnd, BadPixelFileData &data, size_t &consumed) {
  consumed = 0;
  while (consumed < text.size()) {
    const size_t lf = text.find('\n', consumed);
    if (lf == std::string_view::npos && !atEnd) {
      // Room for the longest line, the CR of a Windows line end and a character more.
      return text.size() - consumed <= kMaxLineLength + 2;
    }
    const size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(consumed, end - consumed);
    consumed = lf == std::string_view::npos ? text.size() : lf + 1;
    if (line.size() > kMaxLineLength + 2)
      return false;
    // What follows a zero byte is no part of the line.
    line = line.substr(0, line.find('\0'));
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.size() > kMaxLineLength)
      return false;
    ParseBadPixelLine(line, data);
  }
  return true;
}

} // namespace

BadPixelFileData ParseBadPixelText(std::string_view text) {
  BadPixelFileData data;
  data.opened = true;
  data.entries.reserve(1000);
  size_t consumed = 0;
  ParseLines(text, true, data, consumed);
  return data;
}

BadPixelFileData ReadBadPixelFile(const std::string &path) {
  // A regular file only, as long as it was when opened: a FIFO or a device is never read. The
  // text passes through a small buffer, so a long list costs only its entries.
  int fd = -1;
  if (OpenHandle(path.c_str(), false, fd))
    return {};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    return {};
  }
  BadPixelFileData data;
  data.opened = true;
  data.entries.reserve(1000);
  uint64_t left = static_cast<uint64_t>(st.st_size);
  std::vector<char> buffer(size_t{1} << 16);
  size_t held = 0; // a line begun but not ended, at the front of the buffer
  bool going = true;
  while (going) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size() - held, left));
    const ssize_t got = want ? ::read(fd, buffer.data() + held, want) : 0;
    if (got < 0 && errno == EINTR)
      continue;
    const bool atEnd = got <= 0;
    held += got > 0 ? static_cast<size_t>(got) : 0;
    left -= got > 0 ? static_cast<uint64_t>(got) : 0;
    size_t consumed = 0;
    going = ParseLines(std::string_view(buffer.data(), held), atEnd, data, consumed) && !atEnd;
    std::memmove(buffer.data(), buffer.data() + consumed, held - consumed);
    held -= consumed;
  }
  ::close(fd);
  return data;
}
