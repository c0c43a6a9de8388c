#pragma once
// Char fields of the diagram records: terminated inside their field, UTF-8 in memory.

#include <cstddef>

// Copies a stored field of room bytes: the last byte is always a terminator, and a text that
// is not UTF-8 is taken as Windows-1252 (converted and cut at a character boundary).
void ReadCharField(char *dst, const unsigned char *src, std::size_t room);
// Stores text (null empties) cut at a character boundary to room - 1 bytes, zero-filled.
// Returns the number of bytes that did not fit.
std::size_t StoreCharField(char *dst, std::size_t room, const char *text);
