#pragma once
// The common base of every data file: one low-level file descriptor behind a small table of
// virtual operations, so that the container code runs unchanged on a disk file or a memory
// buffer. Nothing here throws: each operation returns a DataFileError code or its text
// (null on success). Positions are 64-bit.

#include "base/datafile/data_file_error.h"

#include <cstdint>

// Modes of DataFile::Create.
enum : int {
  CreateNew = 0,       // the file must not exist
  CreateReplace = 1,   // an existing file is deleted first
  CreateAppend = 2,    // an existing file is appended to, else created
  CreateAppendOnly = 3 // an existing file is appended to; a missing one is an error
};

class DataFile {
public:
  DataFile() = default;
  DataFile(const DataFile &) = delete;
  DataFile &operator=(const DataFile &) = delete;
  // Closes an open handle without writing any header.
  virtual ~DataFile();

  virtual bool IsOpen() const { return handle > 0; }
  // Absolute position; returns the new position, below 0 on failure.
  virtual int64_t Seek(int64_t pos);
  // Relative move; returns the new position, below 0 on failure.
  virtual int64_t Skip(int64_t n);
  // Length of the open file, below 0 on failure.
  virtual int64_t Length();
  // 0, the run time's errno, or DFE_DISK_FULL when fewer bytes were written.
  virtual DataFileError WriteCode(const void *data, uint64_t n);
  virtual const char *WriteMsg(const void *data, uint64_t n);
  // 0, errno, or DFE_UNEXPECTED_EOF when fewer bytes came.
  virtual DataFileError ReadCode(void *data, uint64_t n);
  virtual const char *ReadMsg(void *data, uint64_t n);
  virtual bool UseCompression(uint64_t size) const;
  // Writes the header first when asked (its code is kept), closes, returns the code's text.
  virtual const char *Close(bool writeHeader);
  virtual DataFileError WriteHeader() { return 0; }

  static const char *ErrorText(DataFileError code) { return DataFileErrorText(code); }

  const char *Create(const char *name, int mode);
  const char *Open(const char *name, bool update);
  const char *Attach(int fd);
  const char *Detach();

  int Handle() const { return handle; }

  // Set by writers whose header must be rewritten when the file is closed.
  bool written = false;

protected:
  int handle = 0; // valid only when > 0

  friend class RandomFile;
};

// Compression settings of the container's array writer (one set for the program).
constexpr uint32_t kCompressionBlockSize = 65472;
int CompressionLevel();
uint32_t CompressionThreshold();
int SetCompressionLevel(int level);               // clamped to -1..9; returns the previous
uint32_t SetCompressionThreshold(uint32_t bytes); // returns the previous
