#pragma once
// Text read from files written by the Windows program is Windows-1252; everything in
// memory is UTF-8. Readers convert once, where the text comes in.

#include <cstdint>
#include <string>
#include <string_view>

bool IsValidUtf8(std::string_view s);
void AppendUtf8(std::string &out, std::uint32_t codePoint);
std::string Windows1252ToUtf8(std::string_view s);
// UTF-8 text as it is; anything else taken as Windows-1252.
std::string ToUtf8(std::string_view s);
