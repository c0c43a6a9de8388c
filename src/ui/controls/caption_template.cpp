#include "ui/controls/caption_template.h"

#include "base/text/text_encoding.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

CaptionTemplate &CaptionTemplate::Init() {
  format_.reset();
  output_ = end_ = nullptr;
  table_ = nullptr;
  return *this;
}

void CaptionTemplate::Clear() { Init(); }

void CaptionTemplate::SetTable(const char *const *table) {
  Clear();
  table_ = table;
}

void CaptionTemplate::SetPattern(const char *pattern) {
  Clear();
  if (!pattern)
    return;
  offset_ = 0;
  const std::size_t length = strnlen(pattern, kMaxCaptionPattern + 1);
  if (length == 0 || length > kMaxCaptionPattern || !IsValidUtf8(std::string_view(pattern, length)))
    return;
  // Room for the format and, behind it, the format with any 32-bit sum in place of "%d".
  const std::size_t size = 2 * length + 20;
  auto block = std::make_unique<char[]>(size);
  char *out = block.get();
  bool field = false;
  int64_t offset = 0;
  for (const char *in = pattern; *in; ++in) {
    if (*in == '\\') {
      // The protected character is never a field; a backslash at the end stands alone.
      *out++ = *in;
      if (in[1])
        *out++ = *++in;
      continue;
    }
    if (*in != '%') {
      *out++ = *in;
      continue;
    }
    if (field)
      return;
    const bool negative = in[1] == '-';
    if (negative)
      ++in;
    int64_t value = 0;
    while (IsDigit(in[1])) {
      value = value * 10 + (in[1] - '0');
      if (value > int64_t{INT32_MAX} + 1)
        return;
      ++in;
    }
    if (in[1] != 'd')
      return;
    ++in;
    offset = negative ? -value : value;
    if (offset > INT32_MAX)
      return;
    field = true;
    *out++ = '%';
    *out++ = 'd';
  }
  if (!field)
    return;
  *out++ = '\0';
  offset_ = static_cast<int32_t>(offset);
  output_ = out;
  end_ = block.get() + size;
  format_ = std::move(block);
}

const char *CaptionTemplate::Text(int32_t index) {
  if (format_) {
    char *out = output_;
    for (const char *in = format_.get(); *in; ++in) {
      if (*in == '\\' && in[1]) {
        *out++ = *in++;
        *out++ = *in;
      } else if (*in == '%') {
        // The one field, stored as "%d"; the sum is taken in 64 bits so that it never wraps.
        out = std::to_chars(out, end_, int64_t{index} + offset_).ptr;
        ++in;
      } else {
        *out++ = *in;
      }
    }
    *out = '\0';
    return output_;
  }
  if (table_ && index >= 0 && table_[index])
    return table_[index];
  return "";
}
