#pragma once
// Which pages of a help book the help lays out as they are written, and how it shows the others.
// The text layout's time and memory grow far faster than a page for many a construct, and no
// cleaning of hand-made pages catches them all: only the files the program ships (listed at build
// time with a hash of each) are read as HTML. Any other page (a damaged or hand-made book, an
// edited page) is shown and searched as its text, bounded, with a note; any other style sheet or
// picture is not used.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

namespace platform::detail {

struct ShippedHelpFile {
  const char *name;   // relative to the book's folder, '/' between folders
  long long size;     // in bytes
  const char *sha256; // of its bytes, lower-case hex
};
// The files of the help book the program ships (made at build time).
const std::vector<ShippedHelpFile> &ShippedHelpFiles();

// The size of the file name (relative to the book's folder) the program ships; -1 when it ships
// none of that name. A file of another size is not shipped, whatever its bytes.
long long ShippedHelpFileSize(const QString &name);
// Whether bytes are those of the file name (relative to the book's folder) the program ships.
bool IsShippedHelpFile(const QString &name, const QByteArray &bytes);

// The part of a page not shipped that is shown and searched: its first kMaxTextPageChars
// characters, line ends as '\n', and no letter with more than a few accents.
QString TextOfPage(const QString &page);
// A page not shipped as the help window shows it: the note (saying so when the page goes on
// beyond what is shown), then shown, TextOfPage of the page, as written.
QString TextPageHtml(const QString &title, const QString &shown, bool goesOn);

inline constexpr qsizetype kMaxTextPageChars = qsizetype{64} << 10;
// Bytes of UTF-8 that surely hold kMaxTextPageChars characters, if the page is that long: a
// character takes at most 3 bytes, a pair of them at most 4, an invalid byte is one.
inline constexpr std::size_t kMaxTextPageBytes = 3 * static_cast<std::size_t>(kMaxTextPageChars);

} // namespace platform::detail
