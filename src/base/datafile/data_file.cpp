#include "base/datafile/data_file.h"

#include "base/datafile/file_handles.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int g_compressionLevel = 1;
uint32_t g_compressionThreshold = 1024;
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
    ::close(handle);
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
  return WriteHandle(handle, data, n);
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
    if (::close(handle) != 0 && code == 0)
      code = errno ? errno : DFE_DISK_FULL;
  }
  handle = 0;
  return ErrorText(code);
}

const char *DataFile::Open(const char *name, bool update) {
  Close(written);
  written = false;
  return OpenHandle(name, update, handle);
}

const char *DataFile::Create(const char *name, int mode) {
  // Device names have no meaning here: every name is an ordinary file.
  if (!Open(name, false)) {
    Close(false);
    if (mode == CreateNew)
      return ErrorText(DFE_TARGET_EXISTS);
    if (mode == CreateReplace) {
      // The file is opened without truncation: a file that could not be deleted would keep
      // its old tail behind what is written now, so any failure is reported.
      if (::unlink(name) != 0)
        return ErrorText(errno ? errno : 13);
    } else {
      const char *text = Open(name, true);
      if (!text && ::lseek(handle, 0, SEEK_END) < 0)
        text = ErrorText(errno ? errno : 9);
      return text;
    }
  } else if (mode == CreateAppendOnly) {
    return ErrorText(2);
  }
  Close(written);
  written = false;
  if (!name)
    return ErrorText(2);
  handle = ::open(name, O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (handle <= 0)
    return ErrorText(errno ? errno : 2);
  return nullptr;
}

const char *DataFile::Attach(int fd) {
  Close(written);
  written = false;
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
  handle = 0;
  return ErrorText(code);
}
