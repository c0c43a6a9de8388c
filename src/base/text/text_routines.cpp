#include "base/text/text_routines.h"

#include <cstring>

namespace {
// Largest byte count <= room that does not end inside a UTF-8 sequence of text.
int CutAtCharBoundary(const char* text, int length, int room) {
  if (room >= length) return length;
  int cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}
} // namespace

int StrCopyN(char* buffer, const char* text, int n) {
  if (!text) {
    if (buffer && n > 0) buffer[0] = 0;
    return 0;
  }
  const int length = static_cast<int>(std::strlen(text));
  if (!buffer || n <= 0) return length;
  const int copied = CutAtCharBoundary(text, length, n - 1);
  std::memcpy(buffer, text, copied);
  buffer[copied] = 0;
  return length - copied;
}

int StrAppendN(char* buffer, const char* text, int n) {
  if (!text) return 0;
  if (!buffer) return static_cast<int>(std::strlen(text));
  const int present = static_cast<int>(strnlen(buffer, n > 0 ? n : 0));
  if (present >= n) return static_cast<int>(std::strlen(text));
  return StrCopyN(buffer + present, text, n - present);
}
