#pragma once
// The file name of a document read from a file: it remembers the file's last-write time, so
// that saving over the file warns when someone else changed it in between.

#include "ui/files/fname.h"

#include <cstdint>
#include <memory>

class TrackedFName : public FName {
public:
  // name (when not empty) becomes the name, and the document counts as not loaded. Without
  // checkXdf, or for formats other than xdf, the open dialog chooses the file (unless a name
  // is given) and it is opened read-only. Otherwise the xdf container is opened read-only:
  // an empty file gives no object and no error; other failures are reported (false). The
  // last-write time is taken; true unless cancelled or failed.
  bool OpenForRead(std::unique_ptr<DataFile> &file, const char *name, bool checkXdf,
                   const char *title);
  // A given name is saved to without asking. Otherwise a loaded document is saved over its
  // file without a dialog, after asking (with caption) when the file changed since it was read
  // or written; No ends with false. The file is created in mode 1 and opened at once.
  bool OpenForWrite(std::unique_ptr<DataFile> &file, const char *name, const char *caption,
                    CmntDialog *commentDialog = nullptr);
  // Takes the file's current last-write time (unknown and false when it cannot be read).
  bool RememberWriteTime();
  // The last-write time of the file of the name in use; false when it cannot be read.
  bool GetWriteTime(uint64_t &time) const;

  bool TimeKnown() const { return timeHigh_ != 0xFFFFFFFFu; }
  uint64_t WriteTime() const { return (static_cast<uint64_t>(timeHigh_) << 32) | timeLow_; }

  // Set by the owner after a successful read.
  bool loaded = false;

private:
  uint32_t timeLow_ = 0;
  uint32_t timeHigh_ = 0xFFFFFFFFu; // unknown
};
