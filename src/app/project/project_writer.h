#pragma once
// Writing and reading the whole client state as a project: the parts SaveProject and
// OpenProject run between their questions and their messages.

#include <cstdint>
#include <string>

class Brelix;
class xdfile;

struct ProjectWriteOptions {
  bool recentLists = true; // include the recent lists of groups 0-6
};

// Writes the state into file (created, stamp set here); the file is closed in every case, its
// place taken only on success. Null on success, else the error text; warning receives a text
// of the variable writer.
const char *WriteProject(Brelix &client, xdfile &file, const ProjectWriteOptions &options,
                         std::string &warning);

// One record entry as the header and the window records are written: the bytes without a size
// word, then the entry's type. Null on success, else the error text (the file is then closed).
const char *WriteRecordEntry(xdfile &file, uint16_t type, uint16_t aux,
                             const unsigned char *bytes, uint32_t size);

// The header has been checked; reads everything after it into the client, whose windows are
// already closed. Null on success, else the error text (what was read stays). skipped counts
// the windows whose kind cannot be rebuilt in this program (they are passed over).
const char *ReadProject(Brelix &client, xdfile &file, int &skipped);

// A window kind's restore function that answers null may leave its message here first; the
// project reader reports it instead of its own.
void SetProjectRestoreError(const char *text);

// The header of an open file: null when the file holds a project (format in formatOut), else
// the error text (the file lacks one, or it does not read).
const char *CheckProjectHeader(xdfile &file, uint32_t &formatOut);

inline constexpr const char kNoProjectText[] = "Die Datei enthält kein Brelix-Projekt!";
