/*
 * Hashes the content in chunks of 64 KiB at an offset it counts itself, so memory use does not
 * grow with the file.
 */
#include "platform/file_digest.h"

#include <QCryptographicHash>

#include <cerrno>
#include <unistd.h>

namespace platform {

std::string HandleSha256(int fd) {
  if (fd < 0)
    return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  char buffer[1 << 16];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    // A signal interrupted the read; the same offset is tried again.
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return {};
    if (got == 0)
      break;
    hash.addData(QByteArrayView(buffer, got));
    at += got;
  }
  return hash.result().toHex().toStdString();
}

} // namespace platform
