/*
 * Copies, searches and rewrites zero-terminated texts in the caller's memory. StrAppendN finds the
 * end of the present text and leaves the bounded copy to StrCopyN, which cuts through
 * CutAtCharBoundary. SelectPlural and SelectAlternative pick one wording out of several.
 * CopyFormatText and ParseFormatSpec are meant to alternate over one format: the first stops
 * behind a '%', the second reads the conversion from there.
 */
#include "base/text/text_routines.h"

#include <cctype>
#include <cstring>

namespace {
// Largest byte count <= room that does not end inside a UTF-8 sequence of text.
int CutAtCharBoundary(const char *text, int length, int room) {
  if (room >= length)
    return length;
  int cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return cut;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
} // namespace

int StrCopyN(char *buffer, const char *text, int n) {
  if (!text) {
    if (buffer && n > 0)
      buffer[0] = 0;
    return 0;
  }
  const int length = static_cast<int>(std::strlen(text));
  // Without a usable buffer the whole text counts as not fitting.
  if (!buffer || n <= 0)
    return length;
  // One byte of n is kept for the terminator.
  const int copied = CutAtCharBoundary(text, length, n - 1);
  std::memcpy(buffer, text, copied);
  buffer[copied] = 0;
  return length - copied;
}

int StrAppendN(char *buffer, const char *text, int n) {
  if (!text)
    return 0;
  if (!buffer)
    return static_cast<int>(std::strlen(text));
  const int present = static_cast<int>(strnlen(buffer, n > 0 ? n : 0));
  // No terminator within n bytes: the buffer stays as it is and the whole text counts as cut.
  if (present >= n)
    return static_cast<int>(std::strlen(text));
  return StrCopyN(buffer + present, text, n - present);
}

bool IsEmptyText(const char *text) { return !text || !text[0]; }

bool HasChar(const char *text, char c) { return FindChar(text, c) >= 0; }

int FindChar(const char *text, char c) {
  if (!text || !c)
    return -1;
  const char *hit = std::strchr(text, c);
  return hit ? static_cast<int>(hit - text) : -1;
}

const char *FindCharN(const char *text, char c, int n) {
  if (n <= 0)
    return text;
  if (!text || !c)
    return nullptr;
  // Each pass searches from p + 1, just behind the last hit; in "a,b,c" the second comma is found
  // at index 3.
  const char *p = text - 1;
  for (int i = 0; i < n; ++i) {
    p = std::strchr(p + 1, c);
    if (!p)
      return nullptr;
  }
  return p;
}

char *FindCharN(char *text, char c, int n) {
  return const_cast<char *>(FindCharN(static_cast<const char *>(text), c, n));
}

int CheckIntegerText(const char *text, bool allowMinus) {
  if (!text)
    return 0;
  const char *p = text;
  while (IsBlank(*p))
    ++p;
  if (!*p)
    return 0;
  if (allowMinus && *p == '-')
    ++p;
  if (*p == '+')
    ++p;
  while (IsDigit(*p))
    ++p;
  while (IsBlank(*p))
    ++p;
  return *p ? -1 : 1;
}

// Works in place because w never overtakes r. "|file|files|" gives "file" for count 1; for any
// other count the first form is skipped and "files" is copied.
char *SelectPlural(char *text, int32_t count, char delimiter) {
  if (!text || !delimiter)
    return text;
  const char *r = text;
  char *w = text;
  // Passes the characters through the next delimiter (or to the end).
  auto skip = [&] {
    while (*r && *r != delimiter)
      ++r;
    if (*r)
      ++r;
  };
  while (*r) {
    if (*r != delimiter) {
      *w++ = *r++;
      continue;
    }
    ++r;
    if (count != 1)
      skip();
    while (*r && *r != delimiter)
      *w++ = *r++;
    if (*r)
      ++r;
    if (count == 1)
      skip();
  }
  *w = 0;
  return text;
}

const char *SelectAlternative(const char *text, int n) {
  if (!text || n < 0)
    return text;
  const char *start = text;
  const char *p = text;
  int counted = 0;
  for (;;) {
    // "%%" is passed as a pair, so the second '%' of "%%|" cannot open a separator.
    while (*p && !(p[0] == '%' && p[1] == '|'))
      p += (p[0] == '%' && p[1] == '%') ? 2 : 1;
    if (++counted > n)
      return start;
    // n lies beyond the last alternative and wraps around: "a%|b" with n = 3 has 2 alternatives,
    // and 3 % 2 selects "b". The remainder is below the count, so one repeat is enough.
    if (!*p)
      return SelectAlternative(text, n % counted);
    p += 2;
    if (!*p)
      return start; // a trailing separator: no wrap-around
    start = p;
  }
}

bool CopyFormatText(char *&out, const char *&in) {
  bool conversion = false;
  while (*in) {
    if (in[0] == '%') {
      if (in[1] == '%') {
        *out++ = '%';
        in += 2;
        continue;
      }
      // A '%' that ends the input is copied as plain text.
      if (in[1]) {
        ++in;
        conversion = true;
        break;
      }
    } else if (in[0] == '\\' && in[1]) {
      *out++ = *in++;
    }
    *out++ = *in++;
  }
  *out = 0;
  return conversion;
}

char ParseFormatSpec(char *out, const char *&in, bool allowCaret) {
  int length = 1;
  out[0] = '%';
  if (*in == '[') {
    // A bracket pattern is taken over up to its ']', where in is left.
    while (*in && *in != ']' && length < 39)
      out[length++] = *in++;
    out[length] = 0;
    return 0;
  }
  // The rising limits 36, 37 and 38 leave space for what follows: the letter lands at index 38 at
  // the latest and the terminator at 39, within kFormatSpecRoom.
  while (*in && std::strchr("+- #", *in) && length < 36)
    out[length++] = *in++;
  while (IsDigit(*in) && length < 36)
    out[length++] = *in++;
  if (*in == '.' && length < 37) {
    out[length++] = *in++;
    while (IsDigit(*in) && length < 37)
      out[length++] = *in++;
  }
  bool caret = false;
  if (allowCaret && *in == '^') {
    caret = true;
    ++in;
  }
  while (*in == '_' && length < 38)
    out[length++] = *in++;
  // If the input ends here the letter is 0, and in stays on the terminator.
  const char letter = *in;
  out[length++] = caret && (letter == 'e' || letter == 'E') ? 'f' : letter;
  out[length] = 0;
  return caret ? static_cast<char>(std::tolower(static_cast<unsigned char>(letter))) : 0;
}
