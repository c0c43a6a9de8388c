#include "stack/calib/crop_file.h"

#include "base/datafile/file_handles.h"

#include <cctype>
#include <cstdint>
#include <sstream>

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

BadPixelFileData ParseBadPixelStream(std::istream &in) {
  BadPixelFileData data;
  data.opened = true;
  data.entries.reserve(1000);
  // Room for the longest accepted line, a CR of a Windows line end and one character more to
  // tell an overlong line; getline stops there instead of reading on.
  char line[kMaxLineLength + 3];
  while (in.getline(line, sizeof line)) {
    size_t n = std::char_traits<char>::length(line);
    if (n > 0 && line[n - 1] == '\r')
      --n;
    if (n > kMaxLineLength)
      break;
    ParseBadPixelLine(std::string_view(line, n), data);
  }
  // An overlong line sets failbit without reaching the end: the lines before it count.
  return data;
}

BadPixelFileData ParseBadPixelText(std::string_view text) {
  std::istringstream in{std::string(text)};
  return ParseBadPixelStream(in);
}

BadPixelFileData ReadBadPixelFile(const std::string &path) {
  // A regular file only, as it held when opened: a FIFO or a device is never read.
  std::string text;
  if (ReadWholeFile(path.c_str(), text, kMaxFileBytes))
    return {};
  return ParseBadPixelText(text);
}
