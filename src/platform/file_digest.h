#pragma once
// A cryptographic digest of a file's content, for remembering that the person accepted exactly
// this file (a changed file, even one made to look alike, gives another digest).

#include <string>

namespace platform {

// SHA-256 of the whole content behind an open descriptor as 64 lower-case hex digits, read from
// its start without moving its position; empty when it cannot be read. Callers open files
// themselves, so that only a regular file is read.
std::string HandleSha256(int fd);

} // namespace platform
