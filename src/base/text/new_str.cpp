/*
 * Manages an owned, zero-terminated text in a growable heap buffer. Four bytes before the text
 * hold a link word, which is 0 in a new block and otherwise tells where the next entry of a list
 * in the same buffer begins. The size counts the bytes from the text on, terminator included, so n
 * characters fit only when n < size. Most changes either work in place and then check the link
 * word, or build a new block, copy into it and free the old one last; that order lets sources lie
 * in the old buffer and keeps the string intact when allocation throws.
 */
#include "base/text/new_str.h"

#include "base/array/cost_budget.h"
#include "base/text/text_routines.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {
// A text of 4 GiB or more has no 32-bit length: refused, never cut.
uint32_t Len(const char *text) {
  // Null counts as an empty text. The limit also leaves room to add the terminator without
  // wrapping around.
  const size_t n = text ? std::strlen(text) : 0;
  if (n > UINT32_MAX - 4)
    throw std::bad_alloc();
  return static_cast<uint32_t>(n);
}

// A buffer size (terminator included) computed in 64 bits; sizes are 32-bit.
uint32_t CheckedSize(uint64_t size) {
  if (size > UINT32_MAX - 4)
    throw std::bad_alloc();
  return static_cast<uint32_t>(size);
}

// Bytes of at most n bytes of text, ending on a UTF-8 character boundary.
uint32_t PrefixBytes(const char *text, uint32_t n) {
  uint32_t cut = static_cast<uint32_t>(strnlen(text, n));
  // The text ended before n, so nothing is cut.
  if (cut < n)
    return cut;
  // text[cut] is the first byte left out; while it is a continuation byte (10xxxxxx), the
  // character before it is incomplete. With bytes 61 C3 A9 and n = 2 the cut moves back to 1. The
  // byte at index n must therefore be readable when no terminator comes earlier.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return cut;
}

// printf output measured and kept aside, so arguments may point into the target buffer
// and the target's room can be chosen after the length is known.
class Formatted {
public:
  Formatted(const char *format, va_list args) {
    if (!format)
      format = "";
    va_list copy;
    // The first vsnprintf uses up its argument list, and a long result needs a second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(local_, sizeof local_, format, copy);
    va_end(copy);
    if (n < 0) {
      local_[0] = 0;
      return;
    }
    length_ = static_cast<uint32_t>(n);
    // 511 characters still fit the local buffer with their terminator; 512 go to the heap.
    if (length_ >= sizeof local_) {
      heap_ = std::make_unique<char[]>(static_cast<size_t>(length_) + 1);
      std::vsnprintf(heap_.get(), static_cast<size_t>(length_) + 1, format, args);
    }
  }
  const char *Text() const { return heap_ ? heap_.get() : local_; }
  uint32_t Length() const { return length_; }

private:
  char local_[512];
  std::unique_ptr<char[]> heap_;
  uint32_t length_ = 0;
};
} // namespace

char *NewStr::AllocBlock(uint32_t size) {
  // Charged before allocating, and without the four link bytes.
  CostBudget::ChargeBytes(size);
  char *block = new char[static_cast<size_t>(size) + 4];
  std::memset(block, 0, 4);
  // The returned pointer lies 4 bytes inside the array, so only FreeBlock, which steps back, may
  // release it.
  char *text = block + 4;
  if (size > 0)
    text[0] = 0;
  return text;
}

void NewStr::FreeBlock(char *text) {
  if (text)
    delete[](text - 4);
}

// ---- construction and release ----

NewStr::NewStr(const char *text) { InitText(text); }

NewStr::NewStr(uint32_t n) {
  const uint32_t newSize = CheckedSize(uint64_t{n} + 1);
  text = AllocBlock(newSize);
  size = newSize;
}

NewStr::NewStr(const char *format, const char *value) { Format(format, value); }

NewStr::NewStr(const char *format, int32_t number) { Format(format, number); }

NewStr::NewStr(const char *format, int32_t count, char delimiter) {
  Format(format, count);
  SelectPlural(text, count, delimiter);
}

NewStr::NewStr(const char *format, double value) {
  FormatRoom(uint64_t{Len(format)} + 25, format, value);
}

NewStr::NewStr(uint32_t extra, const char *format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(uint64_t{extra} + Len(format), format, args);
  va_end(args);
}

void NewStr::InitText(const char *value) {
  const uint32_t length = Len(value);
  text = AllocBlock(CheckedSize(uint64_t{length} + 1));
  size = length + 1;
  // An empty or null value needs no copy: AllocBlock has already written the terminator.
  if (length)
    std::memcpy(text, value, length + 1);
}

void NewStr::Free() {
  FreeBlock(text);
  text = nullptr;
  size = 0;
}

// Ownership passes to the caller, who gets a pointer 4 bytes inside the allocation. The string is
// left with a null text and size 0, from which the growing methods start afresh.
char *NewStr::Detach() {
  char *block = text;
  text = nullptr;
  size = 0;
  return block;
}

NewStr &NewStr::Take(NewStr &other) noexcept {
  // Taking from itself would free the very text it is about to keep.
  if (&other != this) {
    FreeBlock(text);
    text = other.text;
    size = other.size;
    other.text = nullptr;
    other.size = 0;
  }
  return *this;
}

uint32_t NewStr::Length() const { return Len(text); }

// ---- private helpers ----

bool NewStr::Owns(const char *p) const {
  if (!text || !p)
    return false;
  // Compared as integers because the pointers may belong to unrelated objects. The range includes
  // the link word.
  const auto at = reinterpret_cast<uintptr_t>(p);
  const auto begin = reinterpret_cast<uintptr_t>(text) - 4;
  return at >= begin && at < reinterpret_cast<uintptr_t>(text) + size;
}

void NewStr::ReplaceBuffer(uint32_t newSize) {
  // Allocated before the old block is freed, so a throw leaves the string as it was. The old text
  // is not carried over.
  char *block = AllocBlock(newSize);
  FreeBlock(text);
  text = block;
  size = newSize;
}

// A first text that grows over the next entry's link word would leave the list pointing
// into text: such a string becomes a one-entry list.
void NewStr::FitFirstEntry(uint64_t length) {
  if (!text)
    return;
  const uint32_t link = ReadLinkWord(text - 4);
  // The link counts units of 4 bytes from the block's start. With link 3 the next entry begins at
  // byte 12: a text of 7 ends there exactly (4 + 7 + 1), one of 8 clears the link.
  if (link && 4 + length + 1 > uint64_t{link} * 4)
    WriteLinkWord(text - 4, 0);
}

NewStr &NewStr::FormatRoom(uint64_t room, const char *format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(room, format, args);
  va_end(args);
  return *this;
}

NewStr &NewStr::AppendRoom(uint64_t room, const char *format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(room, format, args);
  va_end(args);
  return *this;
}

// The reserved room decides the new buffer's size; a result that would not fit into it
// grows the buffer instead of being cut.
NewStr &NewStr::FormatV(uint64_t room, const char *format, va_list args) {
  // Formatted aside first, as the arguments may point into the text that is about to be replaced.
  const Formatted out(format, args);
  const uint32_t length = out.Length();
  // With a null text size is 0, so this condition holds and the copy below has a buffer.
  if (room >= size || length >= size)
    ReplaceBuffer(CheckedSize(std::max<uint64_t>(room, length) + 1));
  std::memcpy(text, out.Text(), length + 1);
  FitFirstEntry(length);
  return *this;
}

NewStr &NewStr::AppendFormatV(uint64_t room, const char *format, va_list args) {
  const Formatted out(format, args);
  const uint32_t present = Length();
  // When the buffer is already large enough, this drops the link if the whole reserved room, not
  // just the formatted text, would reach the next entry.
  ReserveRoom(present + std::max<uint64_t>(room, out.Length()));
  std::memcpy(text + present, out.Text(), out.Length() + 1);
  FitFirstEntry(present + out.Length());
  return *this;
}

NewStr &NewStr::ReserveRoom(uint64_t n) {
  if (n >= size) {
    const uint32_t newSize = CheckedSize(n + 1);
    char *block = AllocBlock(newSize);
    // Only the first entry is copied; the new block's link word is 0, so further list entries are
    // gone after growth.
    if (text)
      std::memcpy(block, text, Length() + 1);
    FreeBlock(text);
    text = block;
    size = newSize;
  } else {
    // The caller is expected to fill the room, so the link is dropped now if n characters would
    // reach the next entry.
    FitFirstEntry(n);
  }
  return *this;
}

// ---- assignment ----

NewStr &NewStr::Assign(const char *value) {
  if (!value) {
    // Null empties the text but keeps the buffer for reuse.
    if (text)
      text[0] = 0;
    return *this;
  }
  const uint32_t length = Len(value);
  if (length >= size) {
    char *block = AllocBlock(CheckedSize(uint64_t{length} + 1));
    // The old block is still alive here, so value may point into it; the in-place branch uses
    // memmove for the same reason.
    std::memcpy(block, value, length + 1);
    FreeBlock(text);
    text = block;
    size = length + 1;
  } else {
    std::memmove(text, value, length + 1);
    FitFirstEntry(length);
  }
  return *this;
}

NewStr &NewStr::AssignMax(const char *value, uint32_t n) {
  // Unlike in Assign, null leaves the present text alone.
  if (!value)
    return *this;
  const uint32_t length = PrefixBytes(value, n);
  // The buffer is sized by n even when value is shorter, so the caller gets room for n characters.
  if (n >= size) {
    const uint32_t newSize = CheckedSize(uint64_t{n} + 1);
    char *block = AllocBlock(newSize);
    std::memcpy(block, value, length);
    block[length] = 0;
    FreeBlock(text);
    text = block;
    size = newSize;
  } else {
    std::memmove(text, value, length);
    text[length] = 0;
    FitFirstEntry(length);
  }
  return *this;
}

NewStr &NewStr::AssignReserve(const char *value, uint32_t extra) {
  if (!value)
    value = "";
  const uint32_t length = Len(value);
  const uint64_t room = uint64_t{length} + extra;
  if (room >= size) {
    const uint32_t newSize = CheckedSize(room + 1);
    char *block = AllocBlock(newSize);
    std::memcpy(block, value, length + 1);
    FreeBlock(text);
    text = block;
    size = newSize;
  } else {
    std::memmove(text, value, length + 1);
    // Checked against the full room, since the extra bytes are there to be written later.
    FitFirstEntry(room);
  }
  return *this;
}

NewStr &NewStr::Format(uint32_t n, const char *format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(uint64_t{n} + Len(format), format, args);
  va_end(args);
  return *this;
}

NewStr &NewStr::Format(const char *format, const char *value) {
  if (!value)
    value = "";
  // Null was turned into "" above because printing a null with %s is undefined.
  return FormatRoom(uint64_t{Len(format)} + Len(value), format, value);
}

NewStr &NewStr::Format(const char *format, int32_t number) {
  // An int32_t prints in at most 11 characters ("-2147483648"). A wider field is no problem, since
  // FormatV grows the buffer to the real length.
  return FormatRoom(uint64_t{Len(format)} + 13, format, number);
}

NewStr &NewStr::Format(const char *format, double value) {
  return FormatRoom(uint64_t{Len(format)} + 60, format, value);
}

int32_t NewStr::PrintfInPlace(const char *format, ...) {
  // This one works strictly within the existing buffer, so there must be one. The arguments must
  // not point into the text, because it is overwritten while they are read.
  if (!text || size == 0 || !format)
    return -1;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, size, format, args);
  va_end(args);
  if (n < 0) {
    text[0] = 0;
    return -1;
  }
  // With size 8, 7 characters are returned as 7, while 8 or more leave the first 7 in place and
  // answer -1.
  return static_cast<uint32_t>(n) < size ? n : -1;
}

// ---- appending ----

NewStr &NewStr::AppendFormat(uint32_t n, const char *format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(uint64_t{n} + Len(format), format, args);
  va_end(args);
  return *this;
}

NewStr &NewStr::AppendFormat(const char *format, const char *value) {
  if (!value)
    value = "";
  return AppendRoom(uint64_t{Len(format)} + Len(value), format, value);
}

NewStr &NewStr::AppendFormat(const char *format, int32_t number) {
  return AppendRoom(uint64_t{Len(format)} + 13, format, number);
}

NewStr &NewStr::AppendFormat(const char *format, double value) {
  return AppendRoom(uint64_t{Len(format)} + 60, format, value);
}

NewStr &NewStr::AppendCount(const char *format, int32_t count, char delimiter) {
  // Kept as an offset, not a pointer, because appending may move the buffer; the plural choice
  // then starts at the appended part.
  const uint32_t present = Length();
  AppendFormat(format, count);
  SelectPlural(text + present, count, delimiter);
  return *this;
}

NewStr &NewStr::AppendN(const char *value, uint32_t n) {
  if (!value)
    return *this;
  // Room is reserved for the bytes before the cut at a character boundary, so it can be slightly
  // more than is copied.
  const uint32_t wanted = static_cast<uint32_t>(strnlen(value, n));
  const uint32_t length = PrefixBytes(value, n);
  std::string copy; // the text may lie in the buffer that Reserve replaces
  if (Owns(value))
    value = copy.assign(value, length).c_str();
  const uint32_t present = Length();
  ReserveRoom(uint64_t{present} + wanted);
  std::memcpy(text + present, value, length);
  text[present + length] = 0;
  return *this;
}

char *NewStr::AppendSpace(uint32_t n) {
  const uint32_t present = Length();
  ReserveRoom(uint64_t{present} + n);
  // Points at the present terminator. The caller may write n characters and must terminate them;
  // the pointer holds until the buffer is next replaced.
  return text + present;
}

char *NewStr::AppendSpaceEx(uint32_t n, uint32_t slack) {
  const uint32_t present = Length();
  const uint64_t room = uint64_t{present} + n;
  // Slack is added only when the buffer must grow anyway: size 10, present 8, n 5 and slack 100
  // reserve 113, so later appends need no new block.
  ReserveRoom(room >= size ? room + slack : room);
  return text + present;
}

NewStr &NewStr::Reserve(uint32_t n) { return ReserveRoom(n); }

// ---- editing ----

int32_t NewStr::Find(int32_t position, const char *value) const {
  if (!text || !value)
    return -1;
  // A negative position searches from the start. The answer is a byte offset from the start of the
  // text, not from position.
  const uint32_t start = position < 0 ? 0 : static_cast<uint32_t>(position);
  if (start > Length())
    return -1;
  const char *hit = std::strstr(text + start, value);
  return hit ? static_cast<int32_t>(hit - text) : -1;
}

int32_t NewStr::Replace(int32_t position, int32_t length, const char *value) {
  const uint32_t present = Length();
  // Added in 64 bits so that a large length cannot wrap around and pass the test.
  if (position < 0 || length < 0 || int64_t{position} + length > present)
    return -1;
  if (!value)
    value = "";
  std::string copy;
  // Moving the tail would shift or overwrite a value that lies in this buffer.
  if (Owns(value))
    value = copy.assign(value).c_str();
  const uint32_t inserted = Len(value);
  const uint32_t tail = present - position - length;
  const uint64_t newLength = uint64_t{present} - length + inserted;
  if (newLength < size) {
    // The tail moves first, with its terminator; inserting a longer value before that would
    // overwrite it. "abcdef" with position 2, length 3 and "X" moves "f" to index 3 and gives
    // "abXf".
    std::memmove(text + position + inserted, text + position + length, tail + 1);
    std::memcpy(text + position, value, inserted);
    FitFirstEntry(newLength);
  } else {
    const uint32_t newSize = CheckedSize(newLength + 1);
    char *block = AllocBlock(newSize);
    if (position)
      std::memcpy(block, text, position);
    std::memcpy(block + position, value, inserted);
    if (text)
      std::memcpy(block + position + inserted, text + position + length, tail + 1);
    // Needed when there was no old text, as then no tail brought a terminator along.
    block[newLength] = 0;
    FreeBlock(text);
    text = block;
    size = newSize;
  }
  return position;
}

int32_t NewStr::ReplaceText(int32_t position, const char *oldText, const char *newText) {
  // Replaces one occurrence, the first at or after position, and answers where it was.
  const int32_t at = Find(position, oldText);
  if (at < 0)
    return -1;
  return Replace(at, static_cast<int32_t>(Len(oldText)), newText);
}

NewStr &NewStr::Trim(int flags, char c) {
  // A zero c must be refused: the leading loop would match the terminator and run on past the end.
  if (!c || !text)
    return *this;
  // Removes c everywhere, which makes the other two flags irrelevant.
  if (flags & 4) {
    char *w = text;
    for (const char *r = text; *r; ++r)
      if (*r != c)
        *w++ = *r;
    *w = 0;
    return *this;
  }
  // The trailing end goes first, so a text made up entirely of c is already empty when the leading
  // end is examined.
  if (flags & 2) {
    uint32_t length = Length();
    while (length && text[length - 1] == c)
      --length;
    text[length] = 0;
  }
  if (flags & 1) {
    uint32_t lead = 0;
    while (text[lead] == c)
      ++lead;
    if (lead)
      std::memmove(text, text + lead, Length() - lead + 1);
  }
  return *this;
}

NewStr &NewStr::Mid(int32_t position, int32_t n) {
  if (!text)
    return *this;
  const int64_t length = Length();
  // A negative position counts from the end and stops at the start: for length 5, -3 gives 2 and
  // -9 gives 0.
  const int64_t start = position < 0 ? std::max<int64_t>(0, length + position) : position;
  if (start >= length || n <= 0) {
    text[0] = 0;
    return *this;
  }
  const int64_t count = std::min<int64_t>(n, length - start);
  std::memmove(text, text + start, static_cast<size_t>(count));
  text[count] = 0;
  return *this;
}

int32_t NewStr::ReplaceChar(char from, char to) {
  if (!text || !from)
    return 0;
  int32_t count = 0;
  // Measured once, so replacing with a zero byte, which shortens the text, still reaches and
  // counts the later matches.
  const uint32_t length = Length();
  for (uint32_t i = 0; i < length; ++i)
    if (text[i] == from) {
      text[i] = to;
      ++count;
    }
  return count;
}
