/*
 * Rewrites a text with the chosen characters escaped, reserving the worst-case room once and then
 * writing straight into the target's buffer.
 */
#include "base/text/escape_text.h"

#include "base/text/new_str.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>

NewStr &EscapeText(const char *text, NewStr &out, int flags) {
  if (!text)
    text = "";
  std::string copy; // the text may be out's own
  // Clearing out below would destroy a source that lies in its buffer. std::less orders unrelated
  // pointers, which plain < does not guarantee.
  if (out.text && !std::less<const char *>()(text, out.text) &&
      std::less<const char *>()(text, out.text + out.size))
    text = copy.assign(text).c_str();
  const size_t length = std::strlen(text);
  if (length > (UINT32_MAX - 8) / 2)
    throw std::bad_alloc();
  // Every character grows to at most two.
  if (out.text)
    out.text[0] = 0;
  // The text was emptied above, so the space returned starts at the buffer's first byte.
  char *w = out.AppendSpace(static_cast<uint32_t>(2 * length));
  for (const char *r = text; *r; ++r) {
    const char c = *r;
    if (c == '\\' && (flags & kEscapeBackslash)) {
      *w++ = '\\';
      *w++ = '\\';
    } else if (c == 8 && (flags & kEscapeBackspace)) {
      *w++ = '\\';
    } else if (c == '\t' && (flags & kEscapeTab)) {
      *w++ = '\\';
      *w++ = 't';
    } else if ((c == '\r' || c == '\n') && (flags & kEscapeLineEnds)) {
      *w++ = '\\';
      if (c == '\r' && r[1] != '\n') {
        *w++ = 'r';
        continue;
      }
      *w++ = 'n';
      if (c == '\r')
        ++r; // the LF of CR LF
      // Further CRs are swallowed too: LF CR CR gives a single "\n".
      while (r[1] == '\r')
        ++r;
    } else {
      *w++ = c;
    }
  }
  *w = 0;
  return out;
}
