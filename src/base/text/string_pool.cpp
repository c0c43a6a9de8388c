/*
 * Appends each text, terminator included, at count and finds one by comparing the last text first,
 * then all of them from the start.
 */
#include "base/text/string_pool.h"

#include <cstring>

void StringPool::Add(const char *text) {
  if (!text)
    return;
  const uint64_t length = std::strlen(text);
  Reserve(count + length);
  std::memcpy(Data() + count, text, length + 1);
  count += length + 1;
}

bool StringPool::Contains(const char *text) const {
  if (!text)
    return false;
  const uint64_t room = std::strlen(text) + 1;
  if (count < room)
    return false;
  const char *data = Data();
  const char *end = data + count;
  // Steps back from the final terminator to the start of the last text: with "a" and "bc" stored,
  // count is 5 and last stops at 2.
  const char *last = end - 1;
  while (last > data && last[-1] != 0)
    --last;
  if (static_cast<uint64_t>(end - last) == room && std::memcmp(last, text, room) == 0)
    return true;
  for (const char *p = data; p < end;) {
    // Bounded, in case a caller left the count inside a text.
    const uint64_t size = strnlen(p, static_cast<size_t>(end - p)) + 1;
    if (size == room && std::memcmp(p, text, room) == 0)
      return true;
    p += size;
  }
  return false;
}
