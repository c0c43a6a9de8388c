#include "image/files/fits_file_bytes.h"

#include "base/datafile/file_handles.h"
#include "base/datafile/le_bytes.h"
#include "image/files/reader_support.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsGzipMagic(const uint8_t *b) { return b[0] == 0x1f && b[1] == 0x8b; }

} // namespace

uint64_t FitsFileBytes::GzipUnpackBound(uint64_t compressedBytes) {
  uint64_t bound = UpFrontBytes(compressedBytes);
  const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    bound = std::min(bound, static_cast<uint64_t>(pages) / 2 * static_cast<uint64_t>(pageSize));
  return std::min<uint64_t>(bound, SIZE_MAX / 2);
}

bool FitsFileBytes::Open(const char *name, int fd) {
  Close();
  if (fd < 0 && OpenHandle(name, false, fd))
    return false;
  fd_ = fd;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return false;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  uint8_t magic[2] = {};
  if (Read(0, magic, 2) == 2 && IsGzipMagic(magic) && !Unpack()) {
    Close();
    return false;
  }
  return true;
}

void FitsFileBytes::Close() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  size_ = 0;
  unpacked_ = false;
  LargeVector<uint8_t>().swap(buffer_);
  memory_ = nullptr;
  memorySize_ = 0;
}

size_t FitsFileBytes::Read(uint64_t offset, void *out, size_t n) const {
  if (offset >= size_)
    return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
  if (unpacked_) {
    std::memcpy(out, buffer_.data() + offset, n);
    return n;
  }
  auto *p = static_cast<char *>(out);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return got == 0 ? done : 0;
    done += static_cast<size_t>(got);
  }
  return done;
}

std::string FitsFileBytes::LibraryPath() const {
  if (fd_ < 0 || unpacked_)
    return {};
  // The name must lead to the very file held: where /proc is missing or shows something else,
  // nothing is opened by name at all.
  const std::string path = "/proc/self/fd/" + std::to_string(fd_);
  struct stat held {};
  struct stat named {};
  if (::fstat(fd_, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino)
    return {};
  return path;
}

bool FitsFileBytes::Unpack() {
  const uint64_t compressed = size_;
  const uint64_t bound = GzipUnpackBound(compressed);
  // The stream's trailer tells its size (modulo 2^32) and sizes the buffer at once; a false one
  // only makes the buffer grow, and never past the bound.
  uint8_t trailer[4] = {};
  uint64_t guess = 1 << 20;
  if (compressed >= 18 && Read(compressed - 4, trailer, 4) == 4)
    guess = std::max<uint64_t>(GetU32(trailer), 1);
  guess = std::min(guess, bound);

  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) // gzip wrapper, its CRC and length checked
    return false;
  std::vector<uint8_t> in(1 << 18);
  uint64_t at = 0; // file offset of the next input byte to read
  size_t used = 0; // bytes unpacked
  bool ok = false;
  try {
    buffer_.resize(static_cast<size_t>(guess));
    for (;;) {
      if (z.avail_in == 0) {
        const size_t got = Read(at, in.data(), in.size());
        if (got == 0)
          break; // the stream ends before its end: a cut or unreadable file
        at += got;
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(got);
      }
      if (used == buffer_.size()) {
        if (used >= bound)
          break; // more than the bound: refused
        buffer_.resize(static_cast<size_t>(std::min<uint64_t>(bound, uint64_t{used} * 2)));
      }
      const size_t room = std::min<size_t>(buffer_.size() - used, 1u << 30);
      z.next_out = buffer_.data() + used;
      z.avail_out = static_cast<uInt>(room);
      const uInt inBefore = z.avail_in;
      const int rc = inflate(&z, Z_NO_FLUSH);
      used += room - z.avail_out;
      if (rc == Z_STREAM_END) {
        // gzip members may follow one another; anything else after a member is not data.
        uint8_t next[2] = {};
        if (Read(at - z.avail_in, next, 2) == 2 && IsGzipMagic(next) && inflateReset(&z) == Z_OK)
          continue;
        ok = true;
        break;
      }
      if (rc != Z_OK && rc != Z_BUF_ERROR)
        break; // damaged
      if (rc == Z_BUF_ERROR && z.avail_in > 0 && z.avail_out > 0 && z.avail_in == inBefore)
        break; // no progress possible
    }
  } catch (const std::bad_alloc &) {
    ok = false;
  } catch (const std::length_error &) {
    ok = false;
  }
  inflateEnd(&z);
  if (!ok) {
    LargeVector<uint8_t>().swap(buffer_);
    return false;
  }
  unpacked_ = true;
  size_ = used;
  memory_ = buffer_.data();
  memorySize_ = used;
  return true;
}
