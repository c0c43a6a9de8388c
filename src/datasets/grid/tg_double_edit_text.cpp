/*
 * Turns numbers into cell text and typed text back into numbers. One printf-style format, built
 * from a digits count, serves both the cell values and the bounds named in the range message,
 * while parsing goes through a callback with fallbacks for comma numbers.
 */
#include "datasets/grid/tg_double_edit_text.h"

#include "base/text/float_specials.h"
#include "base/text/value_parse.h"
#include "datasets/grid/dset_grid_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

std::string DigitsFormat(int digits) {
  // FormatDouble takes precisions of up to three digits.
  const int n = std::clamp(digits, -999, 999);
  char text[16];
  // 3 gives "%.3lf" and -6 gives "%.6lg".
  std::snprintf(text, sizeof text, "%%.%dl%c", n < 0 ? -n : n, n < 0 ? 'g' : 'f');
  return text;
}

std::string FormatWithDigits(const std::string &format, double x) {
  // A fixed-point format of a large value runs to hundreds of characters.
  std::vector<char> out(64);
  // Tries 64, 256, 1024, 4096 and 16384 bytes. A negative result also asks for more room, and at
  // the last size the text is returned as it stands.
  for (;;) {
    const int n = FormatDouble(out.data(), out.size(), format.c_str(), x);
    if (n >= 0 && static_cast<size_t>(n) + 1 < out.size())
      return std::string(out.data(), static_cast<size_t>(n));
    if (out.size() > 4096)
      return std::string(out.data());
    out.resize(out.size() * 4);
  }
}

const char *ParseCellText(const std::string &text, const CellParser &parse, double &value) {
  const char *error = parse(text.c_str(), value);
  if (!error || text.find('.') != std::string::npos)
    return error;
  if (text.find(',') != std::string::npos) {
    // "1,5" is parsed again as "1.5", and this second result stands, error included.
    std::string dotted = text;
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    return parse(dotted.c_str(), value);
  }
  if (CheckNumberText(text.c_str(), true) == 1) {
    value = AtofSpecial(text.c_str());
    return nullptr;
  }
  return error;
}

bool ValueInRange(double value, double lower, double upper, bool acceptSpecial) {
  if (std::isnan(value))
    return acceptSpecial;
  // Infinities are decided here or at the upper bound, as they lie beyond any finite bound.
  if (value < lower)
    return acceptSpecial && lower == -kGridUnlimited;
  if (value > upper)
    return acceptSpecial && upper == kGridUnlimited;
  return true;
}

std::string RangeMessage(const std::string &format, double lower, double upper) {
  return "Die Eingabe liegt außerhalb des zulässigen Wertebereichs von " +
         FormatWithDigits(format, lower) + " bis " + FormatWithDigits(format, upper) + "!";
}
