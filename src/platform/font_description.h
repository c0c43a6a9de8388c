#pragma once
// A font as the program describes it (face, height and style), the way it keeps fonts in
// settings and hands them to the font dialog.

#include <string>

namespace platform {

struct FontDescription {
  std::string face;
  // Negative: the character height in pixels; positive: the cell height (with the internal
  // leading); 0: the default size.
  int height = 0;
  int weight = 400; // 400 normal, 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  // Direction of the text, tenths of a degree counter-clockwise from the x axis.
  int escapement = 0;
  // ANSI_CHARSET, GREEK_CHARSET or SYMBOL_CHARSET: how the codes 0-255 of a text read.
  int charset = 0;
  friend bool operator==(const FontDescription &, const FontDescription &) = default;
};

} // namespace platform
