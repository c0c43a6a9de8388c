#pragma once
// What the file information window lists of a file: the first lines of a text, a hex dump of
// any file, the objects of an xdf file; and the number dump of its detail view. Each listing
// appends lines (UTF-8, without line ends) and answers null or an error text.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class xdfile;

// The first n characters of UTF-8 text.
std::string FirstChars(const std::string &text, size_t n);

// At most 200 lines "n: text" (the first 199 characters; carriage returns become blanks), and
// "..." when the file goes on.
const char *ListTextLines(const char *fileName, std::vector<std::string> &lines);
// At most 400 lines of 8 bytes with an offset rule before every eighth; "..." when the file is
// longer.
const char *ListHexDump(const char *fileName, std::vector<std::string> &lines);
// "%d Kommentar(e):" with every comment line, then "%d Array(s):" with one line per field
// descriptor: the number of fields, the type name and the dimensions as stored.
const char *ListAsystFile(const char *fileName, std::vector<std::string> &lines);
// "Kommentar:", the comment and "Objekte:" when there is a comment (*headerLines = 3, else 0),
// then one line per directory entry, indented by its depth among the objects.
const char *ListXdfObjects(xdfile &file, std::vector<std::string> &lines, int *headerLines);

// The detail view's dump of bytes read at offset: kind 0 bytes, 1 16-bit, 2 32-bit words,
// 3 floats, 4 doubles, 5 one 8-byte double in 10 bytes a line. Lines end with "\r\n".
std::string FormatDetailDump(std::span<const uint8_t> bytes, uint32_t offset, int kind);
// Bytes a line of the detail dump.
inline int DetailBytesPerLine(int kind) { return kind == 5 ? 10 : 8; }

// The header values of the first bytes at the position, fields 15743-15755 in order: byte
// signed, unsigned, character; 16-bit signed, unsigned, hex; 32-bit signed, unsigned, hex;
// float; double; the 8 bytes as the long double. Empty where too few bytes remain.
std::vector<std::string> FormatDetailHeader(std::span<const uint8_t> bytes);
