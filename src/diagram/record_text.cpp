/*
 * Keeps record strings terminated and in UTF-8: reading repairs the field in place and may hand a
 * converted copy to storing.
 */
#include "diagram/record_text.h"

#include "base/text/text_encoding.h"

#include <cstring>
#include <string>

void ReadCharField(char *dst, const unsigned char *src, std::size_t room) {
  std::memcpy(dst, src, room);
  dst[room - 1] = 0;
  const std::string_view text(dst);
  if (IsValidUtf8(text))
    return; // kept byte for byte, bytes behind the terminator included
  StoreCharField(dst, room, Windows1252ToUtf8(text).c_str());
}

std::size_t StoreCharField(char *dst, std::size_t room, const char *text) {
  const std::string_view given = text ? std::string_view(text) : std::string_view();
  const std::size_t n = Utf8FitLength(given, room - 1);
  // The text may lie inside dst, hence memmove; a null text gives n = 0.
  if (n)
    std::memmove(dst, given.data(), n);
  std::memset(dst + n, 0, room - n);
  return given.size() - n;
}
