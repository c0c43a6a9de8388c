/*
 * Builds and walks string lists stored in one block, where each text follows a 4-byte link word. A
 * link gives the distance to the next link word in units of 4 bytes, and 0 marks the last entry.
 * Because links are relative, a whole list can be copied as raw bytes without rewriting them. The
 * free functions walk a bare pointer and rely on a well-formed list, while the NewStr methods
 * check each step against size. Both adding methods find the last entry, make room, write the new
 * data behind it and then link it in.
 */
#include "base/text/new_str.h"

#include <cstring>
#include <new>

// Assembled byte by byte, lowest byte first, so the result depends on neither the alignment nor
// the byte order of the machine.
uint32_t ReadLinkWord(const char *linkWord) {
  const auto *b = reinterpret_cast<const unsigned char *>(linkWord);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

void WriteLinkWord(char *linkWord, uint32_t link) {
  auto *b = reinterpret_cast<unsigned char *>(linkWord);
  b[0] = static_cast<unsigned char>(link);
  b[1] = static_cast<unsigned char>(link >> 8);
  b[2] = static_cast<unsigned char>(link >> 16);
  b[3] = static_cast<unsigned char>(link >> 24);
}

int CountEntries(const char *first, const char **lastLink) {
  if (!first)
    return 0;
  const char *link = first - 4;
  int count = 1;
  for (uint32_t step; (step = ReadLinkWord(link)) != 0; ++count)
    link += size_t{step} * 4;
  if (lastLink)
    *lastLink = link;
  return count;
}

// Counts from the first link word through the last terminator, without slack behind it. For "ab"
// with link 2, followed by "cde", the last link word is at 8 and the size is 8 + 4 + 3 + 1 = 16.
uint32_t ListByteSize(const char *first) {
  if (!first)
    return 0;
  const char *last = nullptr;
  CountEntries(first, &last);
  return static_cast<uint32_t>(last - (first - 4)) + 4 +
         static_cast<uint32_t>(std::strlen(last + 4)) + 1;
}

namespace {
// The limit leaves room for the link word, so that size + 4 still fits in 32 bits.
uint32_t CheckedListSize(uint64_t size) {
  if (size > UINT32_MAX - 4)
    throw std::bad_alloc();
  return static_cast<uint32_t>(size);
}
} // namespace

// Steps from the entry whose link word lies `offset` bytes into the block to the next one.
// The walk stays inside the buffer: a link that leads out of it, or to a text without
// terminator in it, ends the list there.
bool NewStr::NextEntry(uint32_t &offset) const {
  const char *block = text - 4;
  const uint32_t link = ReadLinkWord(block + offset);
  if (!link)
    return false;
  // Computed in 64 bits so that a large link cannot wrap back into the block. A nonzero link
  // advances by at least 4 bytes, so a walk always ends.
  const uint64_t next = offset + uint64_t{link} * 4;
  const uint64_t blockSize = uint64_t{size} + 4;
  // An entry takes at least 5 bytes, its link word and a terminator. This also keeps the length
  // passed to memchr below from wrapping.
  if (next + 5 > blockSize)
    return false;
  if (!std::memchr(block + next + 4, 0, blockSize - next - 4))
    return false;
  offset = static_cast<uint32_t>(next);
  return true;
}

uint32_t NewStr::LastEntryOffset() const {
  uint32_t offset = 0;
  while (NextEntry(offset)) {
  }
  return offset;
}

char *NewStr::GetEntry(int n) const {
  if (!text || n < 0)
    return nullptr;
  uint32_t offset = 0;
  for (int i = 0; i < n; ++i)
    if (!NextEntry(offset))
      return nullptr;
  // The offset of a link word from the block start equals the offset of its text from the first
  // text, as both lie 4 bytes further on.
  return text + offset;
}

NewStr &NewStr::AddEntry(const char *value, uint32_t extra) {
  if (!value)
    value = "";
  if (!text)
    return AssignReserve(value, extra);
  const uint32_t length = static_cast<uint32_t>(std::strlen(value));
  const uint32_t last = LastEntryOffset();
  const uint32_t lastLength = static_cast<uint32_t>(std::strlen(text + last));
  const uint32_t used = last + 4 + lastLength + 1; // from the first link word
  const uint32_t link = EntryLink(lastLength);
  const uint64_t entry = last + uint64_t{link} * 4; // new link word, from the first link word
  const uint64_t needed = entry + length + 1;       // from the first text: (entry - 4) + 4 + ...
  char *block = text - 4;
  char *oldBlock = nullptr;
  if (size < needed) {
    // Extra room is added only when the buffer has to grow. The size check comes before any field
    // changes, so an oversized list throws with the string intact.
    const uint32_t newSize = CheckedListSize(needed + 1 + extra);
    block = AllocBlock(newSize) - 4;
    std::memcpy(block, text - 4, used);
    oldBlock = text;
    text = block + 4;
    size = newSize;
  }
  // Clears the padding between the last terminator and the new link word; the link must reach at
  // least as far as used, or this length would wrap.
  std::memset(block + used, 0, entry - used);
  WriteLinkWord(block + entry, 0);
  std::memmove(block + entry + 4, value, length + 1); // value may lie in the old buffer
  WriteLinkWord(block + last, link);
  // Freed last because value may point into the old block; null when the entry fitted in place.
  FreeBlock(oldBlock);
  return *this;
}

NewStr &NewStr::AddEntries(const char *firstOfOther) {
  if (!firstOfOther)
    return *this;
  if (!text)
    return AssignList(firstOfOther);
  const uint32_t bytes = ListByteSize(firstOfOther);
  const uint32_t last = LastEntryOffset();
  const uint32_t lastLength = static_cast<uint32_t>(std::strlen(text + last));
  const uint32_t used = last + 4 + lastLength + 1;
  const uint32_t link = EntryLink(lastLength);
  const uint64_t entry = last + uint64_t{link} * 4;
  // The byte count includes the other list's first link word, but size does not count this block's
  // own, hence the 4 subtracted.
  const uint64_t needed = entry - 4 + bytes;
  char *block = text - 4;
  char *oldBlock = nullptr;
  if (size < needed) {
    const uint32_t newSize = CheckedListSize(needed + 1);
    block = AllocBlock(newSize) - 4;
    std::memcpy(block, text - 4, used);
    oldBlock = text;
    text = block + 4;
    size = newSize;
  }
  std::memset(block + used, 0, entry - used);
  // Copied before the own last link changes: the other list may be this one.
  std::memmove(block + entry, firstOfOther - 4, bytes);
  WriteLinkWord(block + last, link);
  FreeBlock(oldBlock);
  return *this;
}

NewStr &NewStr::CopyList(const NewStr &other) {
  if (&other == this)
    return *this;
  if (!other.text) {
    Free();
    return *this;
  }
  // The new block is filled before the old one is freed, and slack behind the last entry is copied
  // along with it.
  char *copy = AllocBlock(other.size);
  std::memcpy(copy - 4, other.text - 4, size_t{other.size} + 4);
  FreeBlock(text);
  text = copy;
  size = other.size;
  return *this;
}

NewStr &NewStr::AssignList(const char *first) {
  if (!first) {
    Free();
    return *this;
  }
  const uint32_t bytes = ListByteSize(first);
  // The room is exactly what the list needs, without its first link word. Copying before the free
  // lets first point into this string's own buffer.
  char *copy = AllocBlock(bytes - 4);
  std::memcpy(copy - 4, first - 4, bytes);
  FreeBlock(text);
  text = copy;
  size = bytes - 4;
  return *this;
}
