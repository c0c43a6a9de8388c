/*
 * Copies Qt's family names, except private ones, into UTF-8 strings and sorts them, because unique
 * removes only duplicates that lie side by side.
 */
#include "platform/font_families.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>

namespace platform {

std::vector<std::string> FontFamilies() {
  std::vector<std::string> out;
  for (const QString &f : QFontDatabase::families())
    if (!QFontDatabase::isPrivateFamily(f))
      out.push_back(f.toStdString());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

} // namespace platform
