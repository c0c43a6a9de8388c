#pragma once
// Text pieces of the image window's information texts, kept apart so they can be checked alone.

#include "image/geometry/sub_field.h"

#include <cstdint>
#include <string>

namespace infotext {

// printf-style appending (each piece at most 1023 characters).
void Appendf(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// "GB/RG", "BG/GR", "RG/GB", "GR/BG" for the pattern code (modulo 4).
const char *BayerName(int code);
// "R", "G", "B" for bits 0, 1, 2, separated by commas, then ": "; false and nothing without bits.
bool AppendChannelLetters(std::string &out, unsigned bits);
std::string NamePart(const std::string &path);
std::string FolderPart(const std::string &path);
// Every run of control characters becomes one blank.
std::string OneLine(const std::string &text);
// x (a) followed by a text beginning " (b" gives x (a, b); anything else is appended.
void AppendHistoryText(std::string &description, const std::string &text);
// One sub-field in the modes of the areas text (-2 short, -1 numbered, else the current one).
void AppendArea(std::string &out, int mode, int number, bool current, const SubField &s,
                int64_t width, int64_t height);

} // namespace infotext
