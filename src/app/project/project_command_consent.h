#pragma once
// The commands a project carries (user tool buttons and event bindings) run in full mode on
// window and data-set events, so a project from someone else could run anything on opening.
// As with macros in office files, the person allows them once per project file: the answer
// "Ja" is remembered with the path and the digest of the file's content, and renewed whenever
// the program saves the project itself, so the person's own projects ask at most once.

#include <cstdint>
#include <string>

class Brelix;

// The file a project is read from, as it was when it was opened: the digest is taken of the
// content behind the very descriptor that was read (a file swapped in by name afterwards cannot
// stand in for it), and none is taken when that content changed while it was read.
struct ProjectReadStamp {
  int fd = -1;
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified = 0; // nanoseconds
};
ProjectReadStamp StampOpenedProject(int fd);
// SHA-256 of what was read through stamp.fd; empty when it cannot be vouched for.
std::string DigestOfReadProject(const ProjectReadStamp &stamp);

// After a project was read from file (through read): its entries were read inactive. They
// become active when this path with the content read was allowed before, or, with ask set, when
// the person allows them now (remembered). Without an answer "Ja" they stay inactive: kept,
// saved back unchanged, never run.
void ConsentToProjectCommands(Brelix &client, const std::string &file,
                              const ProjectReadStamp &read, bool ask);

// After the program saved the project in file: remembered as allowed when it holds entries
// and all of them are active.
void RememberProjectCommands(Brelix &client, const std::string &file);
