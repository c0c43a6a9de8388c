#pragma once
// String lists: texts that follow each other in one buffer, each behind a 32-bit
// little-endian link word giving the distance to the next link word in 4-byte units
// (0 in the last entry). The layout is stored byte for byte in data files.

#include <cstdint>

// Link word of an entry whose text has `length` bytes: link word, text, terminator and
// filler up to the next multiple of 4.
constexpr uint32_t EntryLink(uint32_t length) { return 1 + (length + 4) / 4; }

uint32_t ReadLinkWord(const char *linkWord);
void WriteLinkWord(char *linkWord, uint32_t link);

// Number of entries of the list whose first text is `first` (0 for null); optionally the
// address of the last entry's link word. The list must be well formed.
int CountEntries(const char *first, const char **lastLink = nullptr);

// Bytes from the first link word through the last entry's terminator (0 for null).
uint32_t ListByteSize(const char *first);
