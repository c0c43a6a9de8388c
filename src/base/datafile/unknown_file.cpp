/*
 * Borrows a caller's handle to find out what kind of file it is. Identify attaches it, lets Detect
 * fill the result fields, then rewinds and detaches.
 */
#include "base/datafile/unknown_file.h"

#include <cstring>

namespace {
uint16_t Le16(const char *p) {
  return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) |
                               (static_cast<unsigned char>(p[1]) << 8));
}
} // namespace

const UnknownFile &UnknownFile::Identify(int fd, const char *name) {
  attachError = Attach(fd);
  Detect(name);
  if (!attachError) {
    Seek(0);
    Detach();
  }
  return *this;
}

void UnknownFile::Detect(const char *name) {
  kind = FK_NONE;
  detail = 0;
  word0 = word6 = 0;
  if (attachError || !IsOpen())
    return;
  // Cleared first, so that nothing from an earlier file is left in the words read below.
  std::memset(text, 0, sizeof text);
  kind = DetectFileKind(name);
  if (kind == FK_XDF)
    detail = static_cast<int32_t>(Le16(text + 4) | (static_cast<uint32_t>(Le16(text + 6)) << 16));
  else if (kind == FK_MAGIC_DABE || kind == FK_MAGIC_0353)
    detail = Le16(text);
  else if (kind == FK_ASYST) {
    word0 = Le16(text);
    word6 = Le16(text + 6);
  }
}
