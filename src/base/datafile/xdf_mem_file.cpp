/*
 * Serves the container's reads and writes from one memory image. position_ is the cursor and size_
 * the count of valid bytes, and both are shared by seeking, reading and writing. The Code, Msg and
 * Raw variants end in ReadBytes or WriteBytes and differ in how they report a short or refused
 * transfer. CreateImage and OpenImage first close the current image, which clears the share table,
 * and set the table's mode only once the new header is in place.
 */
#include "base/datafile/xdf_mem_file.h"

#include "base/array/large_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr uint64_t kFirstImageRoom = 2048;
} // namespace

XtdMemFile::~XtdMemFile() {
  // Has to run here, while owned_ still exists and virtual calls still reach this class.
  Close(written);
  borrowed_ = nullptr;
}

int64_t XtdMemFile::Seek(int64_t pos) {
  if (!IsOpen() || pos < 0)
    return -1;
  position_ = static_cast<uint64_t>(pos);
  if (borrowed_)
    position_ = std::min(position_, size_);
  return static_cast<int64_t>(position_);
}

int64_t XtdMemFile::Skip(int64_t n) {
  if (!IsOpen())
    return -1;
  // Negating n + 1 instead of n keeps INT64_MIN from overflowing. With n = -5 the test is 4 >=
  // position_, so a step back from 5 to 0 passes and one from 4 fails.
  if (n < 0 && static_cast<uint64_t>(-(n + 1)) >= position_)
    return -1;
  // A negative n wraps as unsigned and the sum wraps back: 10 with n = -5 gives 5.
  const uint64_t target = position_ + static_cast<uint64_t>(n);
  if (target > static_cast<uint64_t>(INT64_MAX))
    return -1;
  return Seek(static_cast<int64_t>(target));
}

DataFileError XtdMemFile::ReadBytes(void *data, uint64_t n) {
  if (!IsOpen())
    return DFE_NOT_OPEN_READ;
  // On a short read the bytes that exist are still copied and the position advances past them,
  // although an error is returned.
  const uint64_t take = position_ < size_ ? std::min(n, size_ - position_) : 0;
  if (take) {
    std::memcpy(data, Image() + position_, take);
    position_ += take;
  }
  return take < n ? DFE_UNEXPECTED_EOF : 0;
}

const char *XtdMemFile::ReadBytesMsg(void *data, uint64_t n) {
  return ErrorText(ReadBytes(data, n));
}

DataFileError XtdMemFile::ReadCode(void *data, uint64_t n) { return ReadBytes(data, n); }

const char *XtdMemFile::ReadMsg(void *data, uint64_t n) { return ReadBytesMsg(data, n); }

int64_t XtdMemFile::WriteBytes(const void *data, uint64_t n) {
  if (!owned_.Data() || borrowed_)
    return -1;
  if (n == 0)
    return 0;
  uint64_t end = position_ + n;
  // A wrapped sum would look small and pass the capacity test below; the maximum sends it into the
  // growing branch instead.
  if (end < position_ || end > static_cast<uint64_t>(INT64_MAX))
    end = UINT64_MAX;
  if (end > owned_.Capacity()) {
    try {
      owned_.Reserve(end - 1);
      // A large array fills fresh pages: fewer, larger ones fault far less often.
      AdviseHugePages(owned_.Data() + size_, owned_.Capacity() - size_);
    } catch (const std::bad_alloc &) {
      // What still fits is written; the caller sees the short count.
    }
  }
  const uint64_t room = owned_.Capacity() > position_ ? owned_.Capacity() - position_ : 0;
  const uint64_t take = std::min(n, room);
  if (take == 0)
    return 0;
  // A position sought beyond the end leaves a gap: it reads as zeros, not as old heap bytes.
  if (position_ > size_)
    std::memset(owned_.Data() + size_, 0, position_ - size_);
  std::memcpy(owned_.Data() + position_, data, take);
  position_ += take;
  // Writing over earlier bytes, such as the header, must not shorten the image.
  size_ = std::max(size_, position_);
  return static_cast<int64_t>(take);
}

DataFileError XtdMemFile::WriteBytesCode(const void *data, uint64_t n) {
  const int64_t done = WriteBytes(data, n);
  if (done < 0)
    return DFE_NOT_OPEN_WRITE;
  return static_cast<uint64_t>(done) < n ? DFE_DISK_FULL : 0;
}

const char *XtdMemFile::WriteBytesMsg(const void *data, uint64_t n) {
  return ErrorText(WriteBytesCode(data, n));
}

DataFileError XtdMemFile::WriteCode(const void *data, uint64_t n) {
  return WriteBytesCode(data, n);
}

const char *XtdMemFile::WriteMsg(const void *data, uint64_t n) { return WriteBytesMsg(data, n); }

uint64_t XtdMemFile::WriteRaw(const void *data, uint64_t n) {
  const int64_t done = WriteBytes(data, n);
  return done > 0 ? static_cast<uint64_t>(done) : 0;
}

const char *XtdMemFile::Close(bool writeHeader) {
  DataFileError code = 0;
  if (borrowed_) {
    borrowed_ = nullptr;
    size_ = 0;
    position_ = 0;
    if (writeHeader)
      code = DFE_NOT_OPEN_WRITE;
  } else if (owned_.Data() && writeHeader) {
    code = WriteHeader();
  }
  share.Clear();
  return ErrorText(code);
}

void XtdMemFile::CloseCurrent() {
  // Close needs the old written flag, so the flag is reset only afterwards.
  if (IsOpen())
    Close(written);
  borrowed_ = nullptr;
  written = false;
  position_ = 0;
  size_ = 0;
}

const char *XtdMemFile::CreateImage(uint32_t stamp, const char *title) {
  CloseCurrent();
  try {
    owned_.Alloc(kFirstImageRoom);
  } catch (const std::bad_alloc &) {
    // An empty buffer makes IsOpen false after the failed allocation.
    owned_ = NewMem<unsigned char>();
    return ErrorText(DFE_DISK_FULL);
  }
  InitHeader(stamp, title);
  share.SetMode(true);
  return nullptr;
}

const char *XtdMemFile::OpenImage(const void *memory, uint64_t size) {
  CloseCurrent();
  owned_ = NewMem<unsigned char>();
  borrowed_ = static_cast<const unsigned char *>(memory);
  size_ = memory ? size : 0;
  if (const char *text = ReadHeader()) {
    // No header is asked for: on lent memory that would only add an error of its own.
    Close(false);
    return text;
  }
  share.SetMode(false);
  return nullptr;
}
