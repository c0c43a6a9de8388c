#pragma once
// A cryptographic digest of a file's content, for remembering that the person accepted exactly
// this file (a changed file, even one made to look alike, gives another digest).

#include <string>

namespace platform {

// SHA-256 of the file's bytes as 64 lower-case hex digits; empty when the file cannot be read.
std::string FileSha256(const std::string &path);
// The same for the whole content behind an open descriptor, read from its start without
// moving its position; empty when it cannot be read.
std::string HandleSha256(int fd);

} // namespace platform
