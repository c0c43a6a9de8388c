#pragma once
// The common base of every data file: one low-level file descriptor behind a small table of
// virtual operations, so that the container code runs unchanged on a disk file or a memory
// buffer. Nothing here throws: each operation returns a DataFileError code or its text
// (null on success). Positions are 64-bit.
//
// A file opened for writing is never changed in place: Create and Open for update work on a
// temporary beside the file (an updated file starts as a copy of it), which replaces the file
// when it is closed cleanly. A failed write, a header that was due but not written, an
// exception on the way out, or Discard leave the old file exactly as it was.

#include "base/datafile/data_file_error.h"
#include "platform/safe_file.h"

#include <cstdint>
#include <string>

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
  // Closes an open handle without writing any header (so a file whose header is due is
  // discarded).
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
  // A file being written takes its target's place here, unless a write failed or its header
  // was due and not written: then it is dropped and the failure's text returned.
  virtual const char *Close(bool writeHeader);
  virtual DataFileError WriteHeader() { return 0; }

  static const char *ErrorText(DataFileError code) { return DataFileErrorText(code); }

  const char *Create(const char *name, int mode);
  // Makes the next Create replace a file of its name whatever its mode (as CreateReplace: on
  // a clean close). With a backup name the file replaced is then kept under that name; an
  // older file of that name is replaced only then. When the old file cannot be put aside for
  // it, that Create fails with nothing changed and BackupFailed() tells.
  void ReplaceOnCreate(const char *backup = nullptr);
  bool BackupFailed() const { return backupFailed_; }
  const char *Open(const char *name, bool update);
  const char *Attach(int fd);
  // Hands the descriptor to the caller; a file being written takes its target's place first.
  const char *Detach();
  // Drops what was written since Create or Open: the target stays as it was. (A handle that
  // was attached, or a device written in place, is only closed.)
  void Discard();

  int Handle() const { return handle; }

  // Set by writers whose header must be rewritten when the file is closed.
  bool written = false;

protected:
  // Gives the open file (with its pending replacement) to target, which must be closed.
  void PassFileTo(DataFile &target);

  int handle = 0; // valid only when > 0

private:
  void ResetWriteState();
  const char *OpenExisting(const char *name);
  DataFileError Release(DataFileError code, bool headerWritten);

  platform::SafeFile safe_;      // the temporary that replaces the target on a clean close
  DataFileError writeError_ = 0; // the first failed write since opening
  bool modified_ = false;        // something was written since opening
  bool created_ = false;         // made by Create: replaces the target even when empty
  int uncaught_ = 0;             // exceptions in flight when the file was opened
  bool replaceNext_ = false;     // set by ReplaceOnCreate for the next Create
  std::string backupNext_;       // its backup name
  bool backupFailed_ = false;
};

// Compression settings of the container's array writer (one set for the program).
constexpr uint32_t kCompressionBlockSize = 65472;
int CompressionLevel();
uint32_t CompressionThreshold();
int SetCompressionLevel(int level);               // clamped to -1..9; returns the previous
uint32_t SetCompressionThreshold(uint32_t bytes); // returns the previous
