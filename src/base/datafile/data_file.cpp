#include "base/datafile/data_file.h"

#include "base/datafile/file_handles.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {
int g_compressionLevel = 1;
uint32_t g_compressionThreshold = 1024;

DataFileError CodeOfErrno(int error) {
  switch (error) {
  case 0:
    return 0;
  case ENOSPC:
  case EFBIG:
  case EDQUOT:
    return DFE_DISK_FULL;
  case EEXIST:
    return DFE_TARGET_EXISTS;
  default:
    return error;
  }
}
} // namespace

int CompressionLevel() { return g_compressionLevel; }
uint32_t CompressionThreshold() { return g_compressionThreshold; }

int SetCompressionLevel(int level) {
  const int previous = g_compressionLevel;
  g_compressionLevel = std::clamp(level, -1, 9);
  return previous;
}

uint32_t SetCompressionThreshold(uint32_t bytes) {
  const uint32_t previous = g_compressionThreshold;
  g_compressionThreshold = bytes;
  return previous;
}

DataFile::~DataFile() {
  if (handle > 0)
    Release(0, false);
  handle = 0;
}

int64_t DataFile::Seek(int64_t pos) {
  if (handle <= 0)
    return -1;
  return static_cast<int64_t>(::lseek(handle, static_cast<off_t>(pos), SEEK_SET));
}

int64_t DataFile::Skip(int64_t n) {
  if (handle <= 0)
    return -1;
  return static_cast<int64_t>(::lseek(handle, static_cast<off_t>(n), SEEK_CUR));
}

int64_t DataFile::Length() {
  struct stat st;
  if (handle <= 0 || ::fstat(handle, &st) != 0)
    return -1;
  return static_cast<int64_t>(st.st_size);
}

DataFileError DataFile::WriteCode(const void *data, uint64_t n) {
  const DataFileError code = WriteHandle(handle, data, n);
  if (handle > 0) {
    modified_ = true;
    if (code && !writeError_)
      writeError_ = code;
  }
  return code;
}

const char *DataFile::WriteMsg(const void *data, uint64_t n) {
  return ErrorText(WriteCode(data, n));
}

DataFileError DataFile::ReadCode(void *data, uint64_t n) { return ReadHandle(handle, data, n); }

const char *DataFile::ReadMsg(void *data, uint64_t n) { return ErrorText(ReadCode(data, n)); }

bool DataFile::UseCompression(uint64_t size) const {
  return size >= g_compressionThreshold && g_compressionLevel != 0;
}

const char *DataFile::Close(bool writeHeader) {
  DataFileError code = 0;
  if (handle > 0) {
    if (writeHeader)
      code = WriteHeader();
    code = Release(code, writeHeader);
  }
  handle = 0;
  return ErrorText(code);
}

// Closes the handle. A file written under a temporary name takes its target's place only when
// it is complete: no write failed, a header that was due was written, and no exception is
// leaving the writer. Returns the first failure.
DataFileError DataFile::Release(DataFileError code, bool headerWritten) {
  if (!safe_.Pending()) {
    if (::close(handle) != 0 && code == 0)
      code = errno ? errno : DFE_DISK_FULL;
    handle = 0;
    return code;
  }
  handle = 0;
  if (!code)
    code = writeError_;
  const bool complete =
      code == 0 && (headerWritten || !written) && std::uncaught_exceptions() <= uncaught_;
  if (!complete || (!created_ && !modified_ && !written)) {
    safe_.Discard(); // failed, or an update that changed nothing
    return code;
  }
  return CodeOfErrno(safe_.Commit());
}

void DataFile::Discard() {
  if (safe_.Pending())
    safe_.Discard();
  else if (handle > 0)
    ::close(handle);
  handle = 0;
}

void DataFile::ResetWriteState() {
  safe_.Discard();
  writeError_ = 0;
  modified_ = false;
  created_ = false;
  uncaught_ = std::uncaught_exceptions();
}

const char *DataFile::Open(const char *name, bool update) {
  Close(written);
  written = false;
  ResetWriteState();
  if (update)
    return OpenExisting(name);
  return OpenHandle(name, false, handle);
}

// An existing file opened for writing: a regular file is copied to a temporary that replaces
// it on a clean close; devices and pipes are written in place.
const char *DataFile::OpenExisting(const char *name) {
  int fd = -1;
  // Read-write, so that a file the user may not change is refused as before.
  if (const char *text = OpenHandle(name, true, fd)) {
    handle = fd;
    return text;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    handle = fd;
    return nullptr;
  }
  int error = safe_.Begin(name);
  if (!error && safe_.Create(fd) < 0)
    error = errno ? errno : EIO;
  ::close(fd);
  if (error) {
    safe_.Discard();
    handle = -1;
    return ErrorText(CodeOfErrno(error));
  }
  handle = safe_.Fd();
  ::lseek(handle, 0, SEEK_SET);
  return nullptr;
}

void DataFile::ReplaceOnCreate(const char *backup) {
  replaceNext_ = true;
  backupNext_ = backup ? backup : "";
}

const char *DataFile::Create(const char *name, int mode) {
  const std::string backup = std::move(backupNext_);
  backupNext_.clear();
  backupFailed_ = false;
  if (std::exchange(replaceNext_, false))
    mode = CreateReplace;
  // Device names have no meaning here: every name is an ordinary file.
  if (!Open(name, false)) {
    Close(false);
    if (mode == CreateNew)
      return ErrorText(DFE_TARGET_EXISTS);
    if (mode != CreateReplace) {
      ResetWriteState();
      const char *text = OpenExisting(name);
      if (!text && ::lseek(handle, 0, SEEK_END) < 0) {
        text = ErrorText(errno ? errno : 9);
        Discard();
      }
      return text;
    }
    // Mode 1 replaces the file only when the new one is complete (on a clean close).
  } else if (mode == CreateAppendOnly) {
    return ErrorText(2);
  }
  Close(written);
  written = false;
  ResetWriteState();
  if (!name)
    return ErrorText(2);
  int error = safe_.Begin(name, mode == CreateNew ? platform::SafeReplace::MustNotExist
                                                  : platform::SafeReplace::Overwrite);
  if (!error && !backup.empty() && (error = safe_.KeepAsBackup(backup)) != 0)
    backupFailed_ = true;
  if (!error && safe_.Create() < 0)
    error = errno ? errno : EIO;
  if (error) {
    safe_.Discard();
    handle = -1;
    return ErrorText(CodeOfErrno(error));
  }
  handle = safe_.Fd();
  created_ = true;
  return nullptr;
}

const char *DataFile::Attach(int fd) {
  Close(written);
  written = false;
  ResetWriteState();
  if (fd <= 0)
    return ErrorText(2);
  handle = fd;
  Seek(0);
  return nullptr;
}

const char *DataFile::Detach() {
  DataFileError code = 0;
  if (handle > 0 && written)
    code = WriteHeader();
  if (handle > 0 && safe_.Pending()) {
    // The descriptor stays with the caller; the written file takes its target's place now.
    if (!code)
      code = writeError_;
    if (code)
      safe_.Discard(true);
    else
      code = CodeOfErrno(safe_.Commit(true));
  }
  handle = 0;
  return ErrorText(code);
}

void DataFile::PassFileTo(DataFile &target) {
  target.handle = handle;
  target.written = written;
  target.safe_ = std::move(safe_);
  target.writeError_ = writeError_;
  target.modified_ = modified_;
  target.created_ = created_;
  target.uncaught_ = uncaught_;
  handle = 0;
}
