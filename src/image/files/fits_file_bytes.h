#pragma once
// The bytes of a FITS file as the reader checks them and as CFITSIO then reads them: the file is
// opened once, and the library is given exactly that file, never a name of its own to open. Handed
// a name, CFITSIO opens NAME.gz, NAME.Z and other siblings when the name itself is missing (a
// file nobody checked), and unpacks compressed files into memory without bound. So a plain file
// goes to the library through a driver of ours that reads the descriptor held here, and a whole
// file compressed with gzip is unpacked here, within a bound, and given to the library as memory.
//
// What a check vouched for (headers, the table and the tiles of compressed images) is remembered
// record by record (a keyed hash of each) and must be what the library reads there: a record
// rewritten in place after its check, or before a kept reader moves back to an earlier header,
// is a read error and never reaches the library's parser. A check's read that comes back short
// of the size known at open vouches for nothing and gives nothing: what the check did not see,
// the library must not get a moment later. Pixel data of plain images are read as they lie.

#include "base/array/large_buffer.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

class FitsFileBytes {
public:
  FitsFileBytes() = default;
  ~FitsFileBytes() { Close(); }
  FitsFileBytes(const FitsFileBytes &) = delete;
  FitsFileBytes &operator=(const FitsFileBytes &) = delete;

  // Opens name (a regular file only), or takes over fd when it is >= 0 (closed on failure). A
  // gzip stream is unpacked whole; false when it is damaged or unpacks to more than
  // GzipUnpackBound allows beyond the images its headers declare (each plausible for the stream's
  // bytes, as PlausibleImageSize bounds tile-compressed frames), or when those images and the
  // load of the largest frame (FrameLoadBytes) do not fit in the memory the process can obtain:
  // refused as soon as the headers unpacked tell so (RefusedForMemory).
  bool Open(const char *name, int fd = -1);
  // Whether the last Open refused a stream for want of memory: what the images unpacked and the
  // load would need, and what there was.
  bool RefusedForMemory(uint64_t &need, uint64_t &room) const;
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The bytes the FITS data lie in: the file's, or the unpacked ones.
  uint64_t Size() const { return size_; }
  bool Unpacked() const { return unpacked_; }
  // Up to n bytes from offset into out; the count copied (fewer at the end, 0 on a read error,
  // and when a record vouched for is no longer as it was).
  size_t Read(uint64_t offset, void *out, size_t n) const;
  // Read, for a check that is to vouch for the bytes read: from now on every record they touch
  // must stay as it is, for Read and so for the library. 0 unless all of the n bytes the size
  // known at open holds there were read.
  size_t ReadToVouch(uint64_t offset, void *out, size_t n);
  // Vouches for [offset, offset + n) as it lies now; false when it cannot be read whole.
  bool Vouch(uint64_t offset, uint64_t n);

  // For CFITSIO: the name under which the library opens the bytes held through our driver
  // (empty when the library takes no driver of ours). Unpacked bytes too: the library's own
  // memory files take its writes of records it made up past their end, and read them back from
  // past the buffer.
  std::string LibraryName();
  // The bytes as our driver gives them to the library: unpacked ones with zeros up to a whole
  // record, as the library reads whole records and a file would hold its padding.
  uint64_t LibrarySize() const;
  size_t LibraryRead(uint64_t offset, void *out, size_t n) const;

  // The most bytes a gzip stream of compressedBytes may unpack to: what a reader may allocate up
  // front for data of that size, never more than half of the memory the process can obtain
  // (ObtainableMemoryBytes).
  static uint64_t GzipUnpackBound(uint64_t compressedBytes);

  // Tests: the file's bytes are read through this in place of pread from now on, as a network
  // or user-space file system may answer (nullptr: pread again); returns the one replaced.
  using PositionedRead = ssize_t (*)(int fd, void *out, size_t n, off_t offset);
  static PositionedRead SetPositionedReadForTest(PositionedRead read);

  struct RecordHash {
    uint64_t low, high;
    bool operator==(const RecordHash &) const = default;
  };

private:
  bool Unpack();
  size_t ReadFile(uint64_t offset, uint8_t *out, size_t n) const;
  // The bytes of record r (all of them up to the end: the last one may be short).
  uint64_t RecordStart(uint64_t r) const;
  size_t RecordLength(uint64_t r) const;
  const RecordHash *Vouched(uint64_t r) const;
  bool Keep(uint64_t offset, const uint8_t *bytes, size_t n);

  // The records vouched for, in runs of consecutive ones: the hash of record first + k at k.
  std::map<uint64_t, std::vector<RecordHash>> vouched_;
  int driverSlot_ = -1; // where our driver finds this object (-1: not handed to the library)

  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t refusedNeed_ = 0, refusedRoom_ = 0;
  bool unpacked_ = false;
  LargeVector<uint8_t> buffer_; // unpacked bytes, zeros up to a whole record after them
};
