#pragma once
// Reading a whole small file that comes from outside (settings, help pages): only a regular
// file is read, never more than a given size, and a FIFO or a device in its place neither blocks
// nor fills the memory.

#include <cstddef>
#include <filesystem>
#include <string>

struct stat;

namespace platform {

enum class RegularFileRead { Ok, Missing, Unusable };

// The whole of file into bytes (cleared unless Ok). Missing: nothing has the name. Unusable:
// anything but a readable regular file of at most maxBytes; with followLinks false also a
// symbolic link in the name's last part. The file's status, when asked, is that of what was read.
RegularFileRead ReadRegularFile(const std::filesystem::path &file, std::size_t maxBytes,
                                std::string &bytes, bool followLinks = true,
                                struct stat *status = nullptr);
// The same for the first maxBytes of a file of any size: more tells whether the file goes on
// beyond them.
RegularFileRead ReadRegularFileStart(const std::filesystem::path &file, std::size_t maxBytes,
                                     std::string &bytes, bool &more, bool followLinks = true);

} // namespace platform
