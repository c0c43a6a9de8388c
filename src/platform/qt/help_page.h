#pragma once
// What the text layout is given of a help page and of a style sheet of the book. A book may be
// damaged or made by hand, and the layout's time and memory grow far faster than a page: a page
// is cut at the tag where it passes a bound, and sizes, table spans, style rules and runs of
// accents are held to what a help page needs. Tags are read as the text engine reads them, so
// no spelling of a tag slips past the bounds. Linear in the length of the page.

#include <QString>

namespace platform::detail {

// The page as the layout gets it: the text as written up to the first tag past a bound, a
// zero-width space in every over-long word, pictures at most kMaxPictureSide on a side (a
// picture with one size given is shown at its own size), numbers in sizes and styles held
// below the largest a page needs, and no letter with more than a few accents.
QString HelpLayoutHtml(const QString &html);
// A style sheet of the book as the layout gets it: its first rules, up to the selectors a page
// may have, with its numbers held as in a page.
QString HelpStyleSheet(const QString &css);

// The largest side of a picture shown on a page, in pixels.
inline constexpr int kMaxPictureSide = 2000;

} // namespace platform::detail
