/*
 * Turns a possibly negative position into a clamped range of the string, replaces it, then updates
 * the view.
 */
#include "base/text/sub_str.h"

#include "base/text/new_str.h"

#include <algorithm>
#include <cstring>
#include <functional>

SubStr::SubStr(NewStr &s, int32_t p, int32_t n) : position(p), length(n), string(&s) {}

SubStr::SubStr(NewStr *s, int32_t p, int32_t n) : position(p), length(n), string(s) {}

SubStr &SubStr::Assign(const char *value) {
  if (!string || !string->text)
    return *this;
  const int64_t present = string->Length();
  // For 6 characters, position -3 gives start 3.
  int64_t start = position < 0 ? std::max<int64_t>(0, position + present)
                               : std::min<int64_t>(position, present);
  const int64_t replaced = std::clamp<int64_t>(length, 0, present - start);
  // The new text may lie in the buffer that the replacement rewrites or frees.
  NewStr copy;
  // std::less orders unrelated pointers too, which plain < does not guarantee.
  const std::less<const char *> before;
  if (value && !before(value, string->text) && before(value, string->text + string->size)) {
    copy.Assign(value);
    value = copy.text;
  }
  const int32_t inserted = value ? static_cast<int32_t>(std::strlen(value)) : 0;
  string->Replace(static_cast<int32_t>(start), static_cast<int32_t>(replaced), value);
  // Replacing 2 characters at -3 by 5 gives -6: 6 characters became 9, and the start is still 3.
  if (position < 0)
    position += static_cast<int32_t>(replaced) - inserted;
  length = inserted;
  return *this;
}
