/*
 * Writes a number as text into a bounded buffer, steered by a printf-like format. FormatValue
 * first looks for a '[' date pattern and hands it to PutDateTime; otherwise PrepareConversion
 * normalizes the format, and the value is written with an SI prefix, plainly, or with a power of
 * ten in superscript markup. FormatFixed is a separate path with a fixed number of decimals and no
 * format. Output goes through BoundedWriter, and each path finishes with its End().
 */
#include "base/text/value_format.h"

#include "base/text/date_functions.h"
#include "base/text/float_specials.h"
#include "base/text/value_format_writer.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr size_t kMaxFormat = 60;
constexpr size_t kScratch = 400; // one printf result; FormatDouble cuts anything longer

// "×" in UTF-8, then the markup that opens a superscript; "\v" closes it.
constexpr const char kTimesTenOpen[] = "\xC3\x97"
                                       "10\\^";
constexpr const char kSuperscriptClose[] = "\\v";

struct SiPrefix {
  double threshold;
  double divisor;
  const char *letter;
};

constexpr SiPrefix kSiPrefixes[] = {
    {9.99999e23, 1e24, "Y"},   {9.99999e20, 1e21, "Z"},   {9.99999e17, 1e18, "E"},
    {9.99999e14, 1e15, "P"},   {9.99999e11, 1e12, "T"},   {9.99999e8, 1e9, "G"},
    {999999.0, 1e6, "M"},      {999.999, 1e3, "k"},       {0.0999999, 1.0, ""},
    {9.99999e-4, 1e-3, "m"},   {9.99999e-7, 1e-6, "µ"},   {9.99999e-10, 1e-9, "n"},
    {9.99999e-13, 1e-12, "p"}, {9.99999e-16, 1e-15, "f"}, {9.99999e-19, 1e-18, "a"},
    {9.99999e-22, 1e-21, "z"}, {0.0, 1e-24, "y"},
};

const SiPrefix &PrefixFor(double m) {
  for (const SiPrefix &row : kSiPrefixes)
    if (m >= row.threshold)
      return row;
  return kSiPrefixes[std::size(kSiPrefixes) - 1];
}

void PutDouble(BoundedWriter &w, const char *format, double x) {
  char text[kScratch];
  FormatDouble(text, sizeof text, format, x);
  w.Put(text);
}

void PutInt(BoundedWriter &w, int minDigits, long long value) {
  char text[96];
  // Keeps the padded number within the 96 bytes of text.
  if (minDigits > 80)
    minDigits = 80;
  std::snprintf(text, sizeof text, "%0*lld", minDigits < 1 ? 1 : minDigits, value);
  w.Put(text);
}

// The format as the steps below use it: the last character is the conversion letter, and the
// '_' directly before it have become blanks behind it.
struct Conversion {
  char format[kMaxFormat + 1];
  size_t letter = 0; // index of the conversion letter
  const char *Tail() const { return format + letter + 1; }
};

// Moves the letter in front of the '_' run and turns the rest into blanks: "%.2__f" becomes "%.2f"
// plus two blanks, with letter = 3. printf then writes the blanks behind the number, and Tail()
// returns them for the paths that write something in between.
Conversion PrepareConversion(const char *source) {
  Conversion c;
  std::strncpy(c.format, source, kMaxFormat);
  c.format[kMaxFormat] = 0;
  size_t length = std::strlen(c.format);
  // An empty format counts as "%g".
  if (length == 0) {
    std::strcpy(c.format, "%g");
    length = 2;
  }
  const char letter = c.format[length - 1];
  size_t first = length - 1;
  while (first > 0 && c.format[first - 1] == '_')
    --first;
  c.format[first] = letter;
  for (size_t k = first + 1; k < length; ++k)
    c.format[k] = ' ';
  c.letter = first;
  return c;
}

// Avoids long rows of digits for huge values. The precision then counts significant digits: 1e15
// with "%.2f" prints as "1e+15".
void SwitchFixedToGeneral(Conversion &c, double m) {
  if (m > 1e14 && (c.format[c.letter] == 'f' || c.format[c.letter] == 'F'))
    c.format[c.letter] = c.format[c.letter] == 'f' ? 'g' : 'G';
}

// Mode 'e': mantissa with the format, then the power of ten in the markup.
void PutMantissaAndPower(BoundedWriter &w, const Conversion &c, double x) {
  // x is the base-10 logarithm of the magnitude. For 2500 it is 3.39794, giving power 3 and
  // mantissa 2.5; floor also suits small values: 0.002 has -2.69897, giving -3 and 2.
  const double power = std::floor(x);
  char text[kScratch];
  FormatDouble(text, sizeof text, c.format, std::pow(10.0, x - power));
  size_t n = std::strlen(text);
  // The format's blanks were printed behind the mantissa; they are dropped here and written after
  // the superscript instead.
  while (n > 0 && text[n - 1] == ' ')
    --n;
  w.Put(text, n);
  w.Put(kTimesTenOpen);
  PutInt(w, 1, static_cast<long long>(power));
  w.Put(kSuperscriptClose);
  w.Put(c.Tail());
}

// Rewrites the exponent of a printf result ("1.5e-07") into the markup ("1.5×10\^-7\v").
void PutWithRichExponent(BoundedWriter &w, const char *text) {
  const char *e = std::strpbrk(text, "eE");
  if (!e) {
    w.Put(text);
    return;
  }
  w.Put(text, static_cast<size_t>(e - text));
  w.Put(kTimesTenOpen);
  const char *p = e + 1;
  if (*p == '-')
    w.Put(*p++);
  else if (*p == '+')
    ++p;
  // Drops the leading zeros of the exponent; an exponent of nothing but zeros is written as one
  // '0' below.
  while (*p == '0')
    ++p;
  const char *digits = p;
  while (std::isdigit(static_cast<unsigned char>(*p)))
    ++p;
  if (p == digits)
    w.Put('0');
  else
    w.Put(digits, static_cast<size_t>(p - digits));
  w.Put(kSuperscriptClose);
  // Whatever followed the exponent, such as the format's blanks, is kept.
  w.Put(p);
}

// ---- date and time patterns ----

constexpr const char kPatternLetters[] = "msShHjJyYMtTdDw";

bool IsPatternLetter(char c) { return c && std::strchr(kPatternLetters, c); }

// Upper and lower case are the same pattern letter except for M (month) and m (minute), so "hH" is
// one run of two.
char RunKey(char c) {
  return c == 'M' || c == 'm' ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

int RunLength(const char *p) {
  const char key = RunKey(*p);
  int n = 0;
  while (IsPatternLetter(p[n]) && RunKey(p[n]) == key)
    ++n;
  return n;
}

// Number of zeros after a '.' that directly follows p (0 when there is no such '.').
int FractionDigits(const char *p) {
  if (*p != '.')
    return 0;
  int k = 0;
  while (p[1 + k] == '0')
    ++k;
  return k;
}

struct TimeParts {
  int32_t day;
  int hours, minutes, seconds;
  double fraction; // of the second
};

void PutDateTime(BoundedWriter &w, const char *pattern, double s) {
  // Added to the time in days so that a value a hair below a full second does not show the second
  // before; 1.2e-7 days is about 0.01 s. The loop lowers it to just under half of the last
  // fraction digit shown: two digits give about 5.8e-8, while one digit would allow more and
  // leaves it unchanged.
  double offset = 1.2e-7;
  for (const char *p = pattern; *p;) {
    const int n = IsPatternLetter(*p) ? RunLength(p) : 1;
    if (RunKey(*p) == 's') {
      const int k = FractionDigits(p + n);
      if (k > 0)
        offset = std::fmin(offset, 0.49999 / (86400.0 * std::pow(10.0, k)));
    }
    p += n;
  }
  const double v = s + offset;
  if (!std::isfinite(v) || std::fabs(v) > 1e9) { // no calendar date: show the number
    PutDouble(w, nullptr, s);
    return;
  }
  TimeParts t;
  // floor keeps the time of day positive for negative values too: -0.25 is day -1 at 18:00.
  const double day = std::floor(v);
  // The limit of 1e9 above keeps this conversion in range.
  t.day = static_cast<int32_t>(day);
  double r = (v - day) * 24.0;
  t.hours = static_cast<int>(std::floor(r));
  r = (r - t.hours) * 60.0;
  t.minutes = static_cast<int>(std::floor(r));
  r = (r - t.minutes) * 60.0;
  t.seconds = static_cast<int>(std::floor(r));
  t.fraction = r - t.seconds;

  const CalendarDate date = DateOfDayNumber(t.day);
  // A lower-case 'd' or 'y' anywhere in the pattern sets the language of the month names; weekday
  // names go by their own letter.
  const bool englishMonths = std::strpbrk(pattern, "dy") != nullptr;
  for (const char *p = pattern; *p;) {
    if (!IsPatternLetter(*p)) {
      w.Put(*p++);
      continue;
    }
    const char key = RunKey(*p);
    const int n = RunLength(p);
    p += n;
    switch (key) {
    case 'M':
      if (n <= 2)
        PutInt(w, n, date.month);
      else
        w.PutChars(MonthNameOf(date.month, !englishMonths), n == 3 ? 3 : 20);
      break;
    case 'd':
    // The run length picks the form: 1 or 2 the day of the month, 3 a short weekday name, 5 the
    // weekday number, 6 the day of the year, and 4 or more than 6 the weekday name up to 20
    // characters.
    case 't': {
      const bool german = key == 't';
      if (n <= 2)
        PutInt(w, n, date.day);
      else if (n == 3)
        w.PutChars(WeekdayNameOf(WeekdayNumber(t.day), german), german ? 2 : 3);
      else if (n == 5)
        PutInt(w, 1, WeekdayNumber(t.day));
      else if (n == 6)
        PutInt(w, 1, DayOfYear(t.day));
      else
        w.PutChars(WeekdayNameOf(WeekdayNumber(t.day), german), 20);
      break;
    }
    case 'y':
    case 'j':
      // A single year letter writes nothing.
      if (n >= 2)
        PutInt(w, 2, YearDigits(t.day, n));
      break;
    case 'h':
      PutInt(w, n, t.hours);
      break;
    case 'm':
      PutInt(w, n, t.minutes);
      break;
    case 's': {
      PutInt(w, n, t.seconds);
      const int k = FractionDigits(p);
      if (k > 0) {
        w.Put('.');
        double f = t.fraction;
        // Cutting is enough, since the offset has already done the rounding. The clamp keeps each
        // digit a single character.
        for (int i = 0; i < k; ++i) { // truncated, digit by digit
          f *= 10.0;
          int digit = static_cast<int>(std::floor(f));
          digit = digit < 0 ? 0 : (digit > 9 ? 9 : digit);
          w.Put(static_cast<char>('0' + digit));
          f -= digit;
        }
        // The point and its zeros were the fraction's pattern and must not be copied as literal
        // text.
        p += 1 + k;
      }
      break;
    }
    case 'w':
      PutInt(w, n, IsoWeek(t.day));
      break;
    }
  }
}
} // namespace

char *FormatValue(char *out, size_t room, const char *format, double value, int exponentMode,
                  bool logarithmic, double zeroThreshold) {
  if (!out || room == 0)
    return out;
  BoundedWriter w(out, room);
  const char *source = format ? format : "%g";

  // A logarithmic value is an exponent of ten: 3 stands for 1000. It is therefore never negative
  // or zero here.
  const double m = logarithmic ? std::pow(10.0, value) : std::fabs(value);
  const double s = logarithmic ? m : value;
  const bool negative = !logarithmic && value < 0;
  // The comparison is strict, so a threshold of 0 turns nothing into zero.
  const bool zero = !logarithmic && zeroThreshold > m;

  char copy[kMaxFormat + 1];
  std::strncpy(copy, source, kMaxFormat);
  copy[kMaxFormat] = 0;
  if (const char *bracket = std::strchr(copy, '[')) {
    // Text before the '[' is not written.
    PutDateTime(w, bracket + 1, s);
    return w.End();
  }

  Conversion c = PrepareConversion(source);
  char &letter = c.format[c.letter];
  if (letter == 'P' || letter == 'p') {
    // Changed before the range test, so a magnitude outside the prefixes goes on to the modes
    // below with an ordinary 'g' or 'G'.
    letter = letter == 'P' ? 'G' : 'g';
    if (m > 9.99999e-26 && m < 9.99999e26) {
      if (zero) {
        w.Put('0');
        w.Put(c.Tail());
      } else {
        const SiPrefix &row = PrefixFor(m);
        // The format's blanks end up between number and prefix: "%_P" shows 4700 as "4.7 k".
        PutDouble(w, c.format, s / row.divisor);
        w.Put(row.letter);
      }
      return w.End();
    }
  }

  if (exponentMode == 0) {
    if (zero) {
      w.Put('0');
      w.Put(c.Tail());
      return w.End();
    }
    SwitchFixedToGeneral(c, m);
    PutDouble(w, c.format, s);
    return w.End();
  }

  if (!std::isfinite(s)) { // no exponent to show: the special-value text
    PutDouble(w, c.format, s);
    return w.End();
  }
  // Must come before the mantissa step, because 0 has no logarithm.
  if (zero || (!logarithmic && m == 0.0)) {
    w.Put('0');
    return w.End();
  }
  // Both ways below work on the magnitude, so the sign is written here.
  if (negative)
    w.Put('-');
  if (exponentMode == 'e') {
    PutMantissaAndPower(w, c, logarithmic ? value : std::log10(m));
    return w.End();
  }
  // Any other mode lets printf choose the notation and rewrites an exponent only if one appears.
  SwitchFixedToGeneral(c, m);
  char text[kScratch];
  FormatDouble(text, sizeof text, c.format, m);
  PutWithRichExponent(w, text);
  return w.End();
}

char *FormatFixed(double value, char *out, size_t room, int decimals, bool omitLeadingZero) {
  if (!out || room == 0)
    return out;
  BoundedWriter w(out, room);
  if (!std::isfinite(value)) {
    char special[kSpecialTextLength + 1];
    FormatSpecial(special, value);
    w.Put(special);
    return w.End();
  }
  int n = decimals < 0 ? 0 : (decimals > 40 ? 40 : decimals);
  const double a = std::pow(10.0, n);
  const double magnitude = std::fabs(value);
  // The sign appears only if a digit other than 0 survives rounding: -0.004 with 2 decimals gives
  // 0.4 here and prints as "0.00".
  if (value < 0 && magnitude * a >= 0.5)
    w.Put('-');
  // Larger magnitudes get five significant digits whatever decimals says: 3e9 prints as "3e+09".
  if (magnitude > 2147483647.0) {
    char text[64];
    std::snprintf(text, sizeof text, "%.5g", magnitude);
    w.Put(text);
    return w.End();
  }
  double y = magnitude * a;
  // Gives up decimals until the scaled number fits: 123456.789 with 6 decimals goes down to 4 and
  // prints as "123456.7890".
  while (y > 2147483647.0) {
    --n;
    y *= 0.1;
  }
  char digits[16];
  const int length =
      std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(std::floor(y + 0.5)));
  // Number of digits before the point: 3.14159 with 2 decimals gives "314" and 1, hence "3.14".
  const int before = length - n;
  if (before > 0) {
    w.Put(digits, static_cast<size_t>(before));
    if (n > 0) {
      w.Put('.');
      w.Put(digits + before);
    }
  } else {
    if (!omitLeadingZero)
      w.Put('0');
    w.Put('.');
    // Fills the places between the point and the first digit: 0.05 with 2 decimals has digits "5"
    // and before = -1, so one zero goes in and the result is "0.05", or ".05" without the leading
    // zero.
    for (int i = 0; i < -before; ++i)
      w.Put('0');
    w.Put(digits);
  }
  return w.End();
}
