// Which pages of a help book are laid out as written, and the text of the others: see
// help_page.h.

#include "platform/qt/help_page.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringView>

#include <algorithm>

namespace platform::detail {

namespace {

// Accents on one letter: more only cost the layout time.
constexpr int kMostMarks = 8;

bool IsMark(char32_t code) {
  switch (QChar::category(code)) {
  case QChar::Mark_NonSpacing:
  case QChar::Mark_SpacingCombining:
  case QChar::Mark_Enclosing:
    return true;
  default:
    return code == 0x200C || code == 0x200D; // the joiners extend a letter as well
  }
}

} // namespace

namespace {

const QHash<QString, const ShippedHelpFile *> &Listed() {
  static const QHash<QString, const ShippedHelpFile *> listed = [] {
    QHash<QString, const ShippedHelpFile *> files;
    for (const ShippedHelpFile &f : ShippedHelpFiles())
      files.insert(QString::fromLatin1(f.name), &f);
    return files;
  }();
  return listed;
}

} // namespace

long long ShippedHelpFileSize(const QString &name) {
  const ShippedHelpFile *file = Listed().value(name);
  return file ? file->size : -1;
}

bool IsShippedHelpFile(const QString &name, const QByteArray &bytes) {
  const ShippedHelpFile *file = Listed().value(name);
  return file && file->size == bytes.size() &&
         QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() == file->sha256;
}

QString TextOfPage(const QString &page) {
  qsizetype end = std::min(page.size(), kMaxTextPageChars);
  if (end < page.size() && end > 0 && page[end - 1].isHighSurrogate())
    --end; // not half a character
  QString text;
  text.reserve(end);
  int marks = 0;
  for (qsizetype i = 0; i < end;) {
    const QChar c = page[i];
    if (c == '\r') {
      text += '\n';
      i += i + 1 < end && page[i + 1] == '\n' ? 2 : 1;
      marks = 0;
      continue;
    }
    char32_t code = c.unicode();
    qsizetype length = 1;
    if (c.isHighSurrogate() && i + 1 < end && page[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(c, page[i + 1]);
      length = 2;
    }
    marks = IsMark(code) ? marks + 1 : 0;
    // A control character is shown as such, never read as the end of the text.
    if (code < 0x20 && code != '\n' && code != '\t')
      text += QChar(QChar::ReplacementCharacter);
    else if (marks <= kMostMarks)
      text += QStringView(page).mid(i, length);
    i += length;
  }
  return text;
}

QString TextPageHtml(const QString &title, const QString &shown, bool goesOn) {
  QString note = QStringLiteral(
      "Diese Seite gehört nicht zur mitgelieferten Hilfe und wird als Text angezeigt.");
  if (goesOn)
    note += QStringLiteral(" Gezeigt wird ihr Anfang.");
  return "<html><head><title>" + title.toHtmlEscaped() +
         "</title></head><body><p style=\"background-color:#fff4c8\">" + note.toHtmlEscaped() +
         "</p><pre style=\"white-space:pre-wrap\">" + shown.toHtmlEscaped() +
         "</pre></body></html>";
}

} // namespace platform::detail
