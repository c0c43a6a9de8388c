/*
 * Opens a document's file for reading or writing and keeps its last-write time, so that a later
 * save can notice a change on disk. Reading an xdf file stores the time, and writing without a new
 * name compares it with the current one before the file is created. The comparison needs both a
 * known time and the loaded flag, which the owner sets after a successful read.
 */
#include "ui/files/tracked_fname.h"

#include "base/datafile/data_file_error.h"
#include "base/datafile/file_handles.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"
#include "platform/messages.h"
#include "ui/progress/msg_box.h"

#include <cstring>
#include <unistd.h>

namespace {
constexpr const char *kChangedQuestion =
    "%s :\n\nDie Datei wurde seit dem letzten Zugriff geändert! Trotzdem überschreiben?";

// A file that opens and holds no byte.
bool IsEmptyFile(const char *name) {
  int fd = -1;
  if (OpenHandle(name, false, fd) || fd <= 0)
    return false;
  // Seeking to the end yields the size; a failed seek gives -1 and so does not count as empty.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  ::close(fd);
  return end == 0;
}
} // namespace

bool TrackedFName::GetWriteTime(uint64_t &time) const { return GetFileTime(Text(), time, 2); }

bool TrackedFName::RememberWriteTime() {
  uint64_t time = 0;
  if (!GetWriteTime(time)) {
    timeLow_ = 0;
    timeHigh_ = 0xFFFFFFFFu;
    return false;
  }
  // The time is kept in two halves: 0x0000000500000007 becomes high 5 and low 7. A high half of
  // 0xFFFFFFFF is reserved for unknown.
  timeLow_ = static_cast<uint32_t>(time);
  timeHigh_ = static_cast<uint32_t>(time >> 32);
  return true;
}

bool TrackedFName::OpenForRead(std::unique_ptr<DataFile> &file, const char *name, bool checkXdf,
                               const char *title) {
  if (name && *name) {
    Set(name, 0x01);
    UseBufferAsExternal();
    loaded = false;
  }
  if (!checkXdf || Format() != FNameXdf)
    return PrepareSaveFile(file, SaveChooseExisting | SaveOpenAtOnce, title);
  // The container opens itself below, so SaveOpenAtOnce is left out here.
  if (!PrepareSaveFile(file, SaveChooseExisting, title))
    return false;
  auto *xdf = dynamic_cast<xdfile *>(file.get());
  const char *error = xdf ? xdf->Open(Text(), false) : DataFile::ErrorText(9);
  if (error) {
    // The object is dropped for an empty file too, so callers must expect a null file together
    // with a result of true.
    file.reset();
    const bool empty =
        std::strcmp(error, DataFile::ErrorText(DFE_UNEXPECTED_EOF)) == 0 && IsEmptyFile(Text());
    if (!empty) {
      ErrorBox(error, "Fehler beim Öffnen der Datei!");
      return false;
    }
  }
  RememberWriteTime();
  return true;
}

bool TrackedFName::OpenForWrite(std::unique_ptr<DataFile> &file, const char *name,
                                const char *caption, CmntDialog *commentDialog) {
  if (name && *name) {
    SetExternal(name);
  } else {
    if (loaded && TimeKnown()) {
      uint64_t now = 0;
      // Any difference counts, also an older time. If the time cannot be read, no question is
      // asked.
      if (GetWriteTime(now) && now != WriteTime()) {
        const NewStr question(kChangedQuestion, Text());
        if (MsgBoxEx(Owner(), 0, question.text, caption,
                     platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
          return false;
      }
    }
    if (loaded)
      UseBufferAsExternal();
    else
      SetExternal(nullptr);
  }
  return PrepareSaveFile(file, SaveOpenAtOnce | SaveCreate, caption, commentDialog);
}
