/*
 * Turns typed text into numbers, dates and times by letting the character at which the plain
 * number reading stopped decide what to try next. In ParseValue a '.' left over leads to ParseDate
 * and a ':' to ParseTime, both reading again from the start of the text; if they match nothing,
 * the plain number stands. Both put end at the start first and move it after a complete match, so
 * a caller tells failure from a real 0 by comparing end with the text.
 */
#include "base/text/value_parse.h"

#include "base/text/date_functions.h"
#include "base/text/float_specials.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Reads at least one digit; the value saturates far above any valid date or time field.
bool ReadDigits(const char *&p, int64_t &value) {
  if (!IsDigit(*p))
    return false;
  value = 0;
  while (IsDigit(*p)) {
    if (value < 1000000000)
      value = value * 10 + (*p - '0');
    ++p;
  }
  return true;
}

void SetEnd(const char **end, const char *p) {
  if (end)
    *end = p;
}
} // namespace

int32_t ParseDate(const char *text, const char **end) {
  SetEnd(end, text);
  if (!text)
    return 0;
  const char *p = text;
  while (IsSpace(*p))
    ++p;
  int64_t day, month, year;
  if (!ReadDigits(p, day) || *p++ != '.' || !ReadDigits(p, month) || *p++ != '.' ||
      !ReadDigits(p, year))
    return 0;
  // With today in 2031 the century is 2031 / 100 * 100 = 2000, so a typed 99 becomes 2099.
  if (year < 100)
    year += YearNumber(TodayNumber()) / 100 * 100;
  SetEnd(end, p);
  // Tested before the casts, since ReadDigits can return ten digits, too many for an int32_t. end
  // has already moved past the text here.
  if (day > 31 || month > 12 || year > 999999)
    return kInvalidDayNumber;
  return DayNumber(static_cast<int32_t>(year), static_cast<int>(month), static_cast<int>(day));
}

double ParseTime(const char *text, const char **end) {
  SetEnd(end, text);
  if (!text)
    return 0;
  const char *p = text;
  while (IsSpace(*p))
    ++p;
  int64_t hours, minutes;
  if (!ReadDigits(p, hours) || *p++ != ':' || !ReadDigits(p, minutes))
    return 0;
  double seconds = 0;
  if (*p == ':') {
    ++p;
    // Seconds are a plain decimal number ("15" or "15.5"), nothing strtod reads beyond that.
    if (!IsDigit(*p) && !(*p == '.' && IsDigit(p[1])))
      return 0;
    char *stop = nullptr;
    seconds = std::strtod(p, &stop);
    p = stop;
  }
  SetEnd(end, p);
  // 6:30 gives (30 / 60 + 6) / 24 = 0.2708. Hours have no upper limit, so 36:00 gives 1.5.
  return ((seconds / 60.0 + static_cast<double>(minutes)) / 60.0 + static_cast<double>(hours)) /
         24.0;
}

double ParseValue(const char *text, const char **end) {
  const char *stop = text;
  const double number = StrtodSpecial(text, &stop);
  // For "12.5.2024" the number reading takes 12.5 and stops at the second dot; a plain "12.5"
  // leaves no dot and stays a number.
  if (stop != text && *stop == '.') {
    const char *dateEnd;
    const int32_t date = ParseDate(text, &dateEnd);
    if (dateEnd != text) {
      const char *p = dateEnd;
      while (*p == ' ' || *p == '\t')
        ++p;
      if (IsDigit(*p)) {
        const char *timeEnd;
        const double time = ParseTime(p, &timeEnd);
        if (timeEnd != p) {
          SetEnd(end, timeEnd);
          return date + time;
        }
      }
      SetEnd(end, dateEnd);
      return date;
    }
  } else if (stop != text && *stop == ':') {
    const char *timeEnd;
    const double time = ParseTime(text, &timeEnd);
    if (timeEnd != text) {
      SetEnd(end, timeEnd);
      return time;
    }
  }
  SetEnd(end, stop);
  return number;
}

int CheckNumberText(const char *text, bool acceptSpecial) {
  if (!text)
    return 0;
  const char *p = text;
  while (IsSpace(*p))
    ++p;
  if (!*p)
    return 0;
  if (!acceptSpecial && std::strpbrk(p, "Nn"))
    return -1;
  const char *stop = p;
  StrtodSpecial(p, &stop);
  if (stop == p)
    return -1;
  while (IsSpace(*stop))
    ++stop;
  return *stop ? -1 : 1;
}
