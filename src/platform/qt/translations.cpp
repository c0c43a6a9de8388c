#include "platform/qt/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform::detail {

bool LoadQtTranslations() {
  static bool loaded = false;
  if (loaded || !QCoreApplication::instance())
    return loaded;
  auto *translator = new QTranslator(QCoreApplication::instance());
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // qtbase holds the widgets' texts; qt_ is the catalogue that pulls in all of Qt's modules.
  if (!translator->load(QStringLiteral("qtbase_de"), folder) &&
      !translator->load(QStringLiteral("qt_de"), folder)) {
    delete translator;
    return false;
  }
  loaded = QCoreApplication::installTranslator(translator);
  // Dates, sizes and file types in Qt's dialogs follow Qt's locale, which came from the
  // environment: German too. The C library's locale is not touched (numbers keep their point).
  if (loaded)
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  return loaded;
}

} // namespace platform::detail
