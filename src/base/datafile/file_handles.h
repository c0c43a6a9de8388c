#pragma once
// Plain functions on file descriptors and names, for code without a DataFile object.
// Reads and writes loop over partial transfers; their codes follow DataFile.

#include "base/datafile/data_file_error.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Opens a file in binary mode, read-only or read-write, never creating it. For reading only a
// regular file is opened: a FIFO, a device or a folder is refused without blocking, with the
// text of OtherFileKindText. The descriptor (-1 on failure) goes to fd; returns the error text,
// null on success.
const char *OpenHandle(const char *name, bool update, int &fd);

// A binary stdio stream over OpenHandle's descriptor for reading (regular files only); null
// when the file cannot be opened.
FILE *OpenReadStream(const char *name);

// The whole of a regular file (OpenHandle) into bytes, as much as it held when it was opened:
// a file that grows meanwhile adds nothing. A file of more than maxBytes is refused with
// "Maximale Stringlänge überschritten" before anything is read. Null on success, else the
// error text; bytes is left empty then.
const char *ReadWholeFile(const char *name, std::string &bytes, uint64_t maxBytes);

DataFileError ReadHandle(int fd, void *data, uint64_t n);
const char *ReadHandleMsg(int fd, void *data, uint64_t n);
DataFileError WriteHandle(int fd, const void *data, uint64_t n);
const char *WriteHandleMsg(int fd, const void *data, uint64_t n);

// Deletes a file. True when it is gone afterwards (deleted or never there); every other
// failure is reported as false.
bool RemoveFile(const char *name);
// True when name is a regular file that can be read. Only its status is asked: a FIFO, a
// device or a folder is never opened here.
bool FileExists(const char *name);
// What name is when it exists but is no regular file ("ist eine benannte Pipe (FIFO)", …), to
// follow the name in a message; null for a regular file or nothing at all.
const char *OtherFileKindText(const char *name);
