#pragma once
// Which pages of a help book the help lays out as they are written, and how it shows the others.
// The text layout's time and memory grow far faster than a page for many a construct, and no
// cleaning of hand-made pages catches them all: only the files the program ships (listed at build
// time with a hash of each) are read as HTML. Any other page (a damaged or hand-made book, an
// edited page) is shown and searched as its text, bounded, with a note; any other style sheet or
// picture is not used.

#include <QByteArray>
#include <QString>

#include <vector>

namespace platform::detail {

struct ShippedHelpFile {
  const char *name;   // relative to the book's folder, '/' between folders
  const char *sha256; // of its bytes, lower-case hex
};
// The files of the help book the program ships (made at build time).
const std::vector<ShippedHelpFile> &ShippedHelpFiles();

// Whether bytes are those of the file name (relative to the book's folder) the program ships.
bool IsShippedHelpFile(const QString &name, const QByteArray &bytes);

// The part of a page not shipped that is shown and searched: its first kMaxTextPageChars
// characters, line ends as '\n', and no letter with more than a few accents.
QString TextOfPage(const QString &page);
// A page not shipped as the help window shows it: the note (saying when the page goes on beyond
// what is shown), then TextOfPage as written.
QString TextPageHtml(const QString &title, const QString &page);

inline constexpr qsizetype kMaxTextPageChars = qsizetype{64} << 10;

} // namespace platform::detail
