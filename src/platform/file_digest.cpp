#include "platform/file_digest.h"

#include <QCryptographicHash>
#include <QFile>

namespace platform {

std::string FileSha256(const std::string &path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file))
    return {};
  return hash.result().toHex().toStdString();
}

} // namespace platform
