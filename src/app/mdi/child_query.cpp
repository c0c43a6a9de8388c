/*
 * Compares a caption with a search text byte by byte, after folding both to upper case unless bit
 * 0 of the mode is set. The remaining bits choose the place: mode 5 is exact, and 5 >> 1 = 2
 * compares the end.
 */
#include "app/mdi/child_query.h"

#include <cstring>
#include <string>

namespace {

// Upper case for ASCII and the two-byte Latin-1 letters (German umlauts among them); other
// characters stay as they are.
std::string Upper(const char *text) {
  std::string s(text);
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 32);
    } else if (c == 0xC3 && i + 1 < s.size()) {
      auto d = static_cast<unsigned char>(s[i + 1]);
      // ü is C3 BC and becomes C3 9C, Ü.
      if (d >= 0xA0 && d <= 0xBE && d != 0xB7) // à..þ without ÷
        s[i + 1] = static_cast<char>(d - 0x20);
      ++i;
    }
  }
  return s;
}

} // namespace

bool CaptionMatches(const char *caption, const char *text, int mode) {
  if (!caption || !text || mode < 0 || mode > 7)
    return false;
  const bool exact = mode & 1;
  const std::string c = exact ? std::string(caption) : Upper(caption);
  const std::string t = exact ? std::string(text) : Upper(text);
  switch (mode >> 1) {
  case 0:
    return c == t;
  case 1:
    return t.size() <= c.size() && c.compare(0, t.size(), t) == 0;
  case 2:
    // The size test comes first, or the unsigned difference would wrap around.
    return t.size() <= c.size() && c.compare(c.size() - t.size(), t.size(), t) == 0;
  default:
    return c.find(t) != std::string::npos;
  }
}
