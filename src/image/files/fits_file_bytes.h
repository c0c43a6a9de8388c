#pragma once
// The bytes of a FITS file as the reader checks them and as CFITSIO then reads them: the file is
// opened once, and the library is given exactly that file, never a name of its own to open. Handed
// a name, CFITSIO opens NAME.gz, NAME.Z and other siblings when the name itself is missing (a
// file nobody checked), and unpacks compressed files into memory without bound. So a plain file
// goes to the library as /proc/self/fd/N of the descriptor held here, and a whole file compressed
// with gzip is unpacked here, within a bound, and given to the library as memory.

#include "base/array/large_buffer.h"

#include <cstddef>
#include <cstdint>
#include <string>

class FitsFileBytes {
public:
  FitsFileBytes() = default;
  ~FitsFileBytes() { Close(); }
  FitsFileBytes(const FitsFileBytes &) = delete;
  FitsFileBytes &operator=(const FitsFileBytes &) = delete;

  // Opens name (a regular file only), or takes over fd when it is >= 0 (closed on failure). A
  // gzip stream is unpacked whole; false when it is damaged or unpacks to more than
  // GzipUnpackBound allows.
  bool Open(const char *name, int fd = -1);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The bytes the FITS data lie in: the file's, or the unpacked ones.
  uint64_t Size() const { return size_; }
  bool Unpacked() const { return unpacked_; }
  // Up to n bytes from offset into out; the count copied (fewer at the end, 0 on a read error).
  size_t Read(uint64_t offset, void *out, size_t n) const;

  // For CFITSIO: the name under which the library opens the very file held (empty when the
  // system offers no such name, or for unpacked bytes) ...
  std::string LibraryPath() const;
  // ... or, for unpacked bytes, the buffer and its size, which the library keeps pointers to.
  void **MemoryAddress() { return &memory_; }
  size_t *MemorySize() { return &memorySize_; }

  // The most bytes a gzip stream of compressedBytes may unpack to: what a reader may allocate up
  // front for data of that size, never more than half of the machine's memory.
  static uint64_t GzipUnpackBound(uint64_t compressedBytes);

private:
  bool Unpack();

  int fd_ = -1;
  uint64_t size_ = 0;
  bool unpacked_ = false;
  LargeVector<uint8_t> buffer_;
  void *memory_ = nullptr;
  size_t memorySize_ = 0;
};
