#pragma once
// The xdf container held in memory: either an image it owns and writes (it grows as entries
// are appended and stays allocated after Close, so that it can be handed to the clipboard), or
// memory lent by someone else, which is only read: a write there fails, and Seek and Skip stop
// at its size.

#include "base/datafile/xdf_file.h"
#include "base/text/nm_mgr.h"

#include <cstdint>

class XtdMemFile : public xdfile {
public:
  XtdMemFile() = default;
  // As Close with the written flag, then the owned buffer is freed.
  ~XtdMemFile() override;

  bool IsOpen() const override { return Image() != nullptr; }
  int64_t Seek(int64_t pos) override;
  int64_t Skip(int64_t n) override;
  int64_t Length() override { return static_cast<int64_t>(size_); }
  DataFileError WriteCode(const void *data, uint64_t n) override;
  const char *WriteMsg(const void *data, uint64_t n) override;
  DataFileError ReadCode(void *data, uint64_t n) override;
  const char *ReadMsg(void *data, uint64_t n) override;
  // Owned: writes the header when asked, the buffer stays. Borrowed: the memory is forgotten;
  // asking for a header there gives DFE_NOT_OPEN_WRITE. The share table is cleared.
  const char *Close(bool writeHeader) override;
  uint64_t WriteRaw(const void *data, uint64_t n) override;

  // A new owned image of 2048 bytes with a fresh header; the current image is closed first
  // (with its header when it was written to). Null, or the text of DFE_DISK_FULL when no
  // memory could be had.
  const char *CreateImage(uint32_t stamp, const char *title);
  // Reads the container in size bytes of someone else's memory, which must outlive the
  // reading; an error closes the image again.
  const char *OpenImage(const void *memory, uint64_t size);

  uint64_t Size() const { return size_; }
  // The image bytes (null when there is none).
  const unsigned char *Image() const { return borrowed_ ? borrowed_ : owned_.Data(); }
  bool Borrowed() const { return borrowed_ != nullptr; }

  // min(n, size - position) bytes; fewer than n gives DFE_UNEXPECTED_EOF.
  DataFileError ReadBytes(void *data, uint64_t n);
  const char *ReadBytesMsg(void *data, uint64_t n);
  // The count written (short only when the buffer cannot grow); -1 for borrowed memory or no
  // image.
  int64_t WriteBytes(const void *data, uint64_t n);
  // 0, DFE_NOT_OPEN_WRITE (borrowed or no image) or DFE_DISK_FULL (short write).
  DataFileError WriteBytesCode(const void *data, uint64_t n);
  const char *WriteBytesMsg(const void *data, uint64_t n);

private:
  // Closes as CreateImage and OpenImage do before they start.
  void CloseCurrent();

  NewMem<unsigned char> owned_;
  const unsigned char *borrowed_ = nullptr; // lent memory: read-only, never freed or grown
  uint64_t size_ = 0;
  uint64_t position_ = 0;
};
