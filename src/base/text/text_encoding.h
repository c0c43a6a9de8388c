#pragma once
// Text read from files written by the Windows program is Windows-1252; everything in
// memory is UTF-8. Readers convert once, where the text comes in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view s);
void AppendUtf8(std::string &out, std::uint32_t codePoint);
std::string Windows1252ToUtf8(std::string_view s);
// UTF-8 text as it is; anything else taken as Windows-1252.
std::string ToUtf8(std::string_view s);
// The largest byte count <= room that does not end inside a character of text (all of it
// when it fits).
std::size_t Utf8FitLength(std::string_view text, std::size_t room);
// text cut to at most room bytes at a character boundary.
inline void CutUtf8(std::string &text, std::size_t room) { text.resize(Utf8FitLength(text, room)); }
// The number of characters of UTF-8 text (bytes that do not continue a character).
std::size_t Utf8CharCount(std::string_view text);
// The first chars characters of text (all of it when shorter).
std::string_view Utf8HeadChars(std::string_view text, std::size_t chars);
