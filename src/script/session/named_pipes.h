#pragma once
// Named pipes of other programs, as a client. A pipe "\\.\pipe\name" is a local socket of
// message (sequenced-packet) kind called name in the user's pipe folder: like the pipes of the
// original platform it keeps message boundaries and carries a query and its answer over one
// connection, which a FIFO cannot. Other servers are not reachable. Names only ever reach
// file calls.

#include <cstddef>
#include <cstdint>
#include <string>

class NewStr;

// The user's pipe folder: $XDG_RUNTIME_DIR/orvalis-pipes, else /tmp/orvalis-pipes-<uid>.
std::string PipeFolder();
// Makes sure a pipe folder is the user's own: creates it with mode 0700 when missing. Null when
// it may be used, else the error text: a symbolic link, a folder of another user or one open
// to group or others is refused, since whoever can write there can plant a server.
const char *CheckPipeFolder(const std::string &folder);
// The FIFO path of a local pipe name, or empty when the name is no local pipe name or its
// name part could leave the folder.
std::string PipePath(const std::string &pipeName);
// Connects to a pipe; waits up to timeoutMs for a busy one. Null on success (fd set; the
// caller closes it), else the error text.
const char *OpenPipe(int &fd, const std::string &name, int32_t timeoutMs, bool nonBlocking);
// Sends one message; false on failure.
bool WritePipeMessage(int fd, const char *text, size_t length);
// Reads one whole message into out: 1 read, 0 none waiting (non-blocking), -1 failed or closed.
int ReadPipeMessage(int fd, bool nonBlocking, std::string &out);
// Appends the names of the pipes in directory ("\\server\pipe\"), each followed by "\n".
bool ListPipes(NewStr &text, const std::string &directory);
// The pipe directory a name stands for, completed as the pipe choice does.
std::string PipeDirectoryOf(const std::string &name);
