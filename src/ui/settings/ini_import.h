#pragma once
// Factory settings: at the very first start the sections of "Orvalis.ini" are copied into the
// settings store. The file lies in the program's system folder: $ORVALIS_SYSTEM_DIR, else
// share/orvalis beside the executable.

#include <filesystem>
#include <span>
#include <string>

// The system folder: $ORVALIS_SYSTEM_DIR, else SystemDirBeside(the running executable); empty
// when the executable cannot be found.
std::string SystemDir();
// share/orvalis in the executable's own folder when it exists there (a build tree), else in the
// folder above it (an installed tree, bin/ beside share/).
std::string SystemDirBeside(const std::filesystem::path &exe);

// The path of a file in the system folder, kept in holder. A null or empty name gives null; an
// absolute name is taken as it is; null when no system folder is known or the path would be
// longer than kMaxIniPath characters.
const char *WindowsDirPath(std::string &holder, const char *name);
inline constexpr int kMaxIniPath = 4095;

// Copies one section of "Orvalis.ini" into the same-named section of the current user's
// settings. An entry is stored as a 32-bit integer when its value is an integer text and its
// name is none of stringNames (a name "*xyz" matches every entry name containing "xyz"),
// otherwise as a text; empty values are skipped. False when the file, the section or its
// entries are missing, or the section cannot be opened.
bool ImportIniSection(const char *section, std::span<const char *const> stringNames);

// The entries of a section that always stay texts.
std::span<const char *const> IniStringNames(const char *section);

// Runs the import of every section when section "Frame" has no "X" yet, and then makes sure "X"
// exists so that it never runs again. True when the import ran.
bool ImportFactorySettings();
