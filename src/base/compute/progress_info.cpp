/*
 * Keeps a status template and its formatted text in one buffer: the setters reserve room behind
 * the template, FormatStatus writes there.
 */
#include "base/compute/progress_info.h"

#include <cstdio>
#include <cstring>
#include <utility>

void ProgressInfo::SetTemplate(const char *format) {
  if (!format)
    return;
  const auto n = static_cast<uint32_t>(std::strlen(format));
  formatText.Free();
  formatText = NewStr(2 * n + 20);
  std::memcpy(formatText.text, format, n + 1);
}

void ProgressInfo::SetFormat(const char *format, int64_t total) {
  if (!format)
    return;
  const auto n = static_cast<uint32_t>(std::strlen(format));
  NewStr text(2 * n + 40);
  if (text.PrintfInPlace(format, static_cast<int>(total)) < 0)
    std::snprintf(text.text, text.size, "%s", format); // cannot happen for one number field
  formatText = std::move(text);
}

const char *ProgressInfo::FormatStatus(int64_t pos) {
  if (!HasStatusTemplate())
    return "";
  const uint32_t len = formatText.Length();
  // Starts past the terminator, at offset 11 for a 10-character template, so the template survives
  // for the next call.
  char *out = formatText.text + len + 1;
  const uint32_t room = formatText.size > len + 1 ? formatText.size - len - 1 : 0;
  if (room == 0)
    return "";
  std::snprintf(out, room, formatText.text, static_cast<int>(pos));
  // Points into formatText: the next call overwrites it, and setting a new template invalidates
  // it.
  return out;
}
