/*
 * Converts between calendar dates and the program's day numbers and derives weekday, day of year
 * and week number from them. Both directions pass through a 64-bit count of days since 1970,
 * shifted by one constant. The functions that take a day number first turn it back into a date or
 * reduce it modulo 7, so they accept numbers that DayNumber itself would not produce.
 */
#include "base/text/date_functions.h"

#include <ctime>

namespace {
// Day number of 1 January 1970, the epoch of the civil-day arithmetic below.
constexpr int64_t kDayOf1970 = 25568;

constexpr const char *kGermanWeekdays[7] = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                            "Freitag", "Samstag",  "Sonntag"};
constexpr const char *kEnglishWeekdays[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                             "Friday", "Saturday", "Sunday"};
constexpr const char *kGermanMonths[12] = {"Januar",    "Februar", "März",     "April",
                                           "Mai",       "Juni",    "Juli",     "August",
                                           "September", "Oktober", "November", "Dezember"};
constexpr const char *kEnglishMonths[12] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};

// Days since 1970-01-01 of a civil date and back (H. Hinnant's algorithms, exact for the whole
// range of 64-bit day counts used here).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // gives every month a fixed offset.
  y -= m <= 2;
  // Rounds towards minus infinity, so yoe stays in 0..399: y = -1 gives era -1 and yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: March is month 0, so 1 April gives (153 + 2) / 5 + 1 - 1 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t &y, unsigned &m, unsigned &d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last day of an era, 146096, gives (146096
  // - 100 + 4 - 1) / 365 = 399 rather than 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// The month must be 1..12, since it indexes the table unchecked.
int DaysInMonth(int32_t year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t;
}

double FractionOfDay(const std::tm &t) {
  return (t.tm_hour + (t.tm_min + t.tm_sec / 60.0) / 60.0) / 24.0;
}
} // namespace

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInYear(int32_t year) { return IsLeapYear(year) ? 366 : 365; }

int32_t DayNumber(int32_t year, int month, int day) {
  // The month is tested before DaysInMonth uses it as an index; the year limit keeps the result
  // within 32 bits.
  if (year < 1 || year > 999999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return kInvalidDayNumber;
  return static_cast<int32_t>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDayOf1970);
}

CalendarDate DateOfDayNumber(int32_t n) {
  int64_t y;
  unsigned m, d;
  // Widened before the subtraction, which could overflow 32 bits for very negative day numbers.
  CivilFromDays(static_cast<int64_t>(n) - kDayOf1970, y, m, d);
  return {static_cast<int32_t>(y), static_cast<int>(m), static_cast<int>(d)};
}

int32_t TodayNumber() {
  const std::tm t = LocalNow();
  return DayNumber(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

double NowDayNumber() {
  // Date and fraction come from one clock reading, so midnight cannot fall between them.
  const std::tm t = LocalNow();
  return DayNumber(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) + FractionOfDay(t);
}

double TimeOfDay() { return FractionOfDay(LocalNow()); }

// This count starts one day earlier than DayNumber's: 1 January 1900 gives 2 here and 1 there.
double FileSecondsToDate(double seconds) { return seconds / 86400.0 - 109205.0; }

int DayOfMonth(int32_t n) { return DateOfDayNumber(n).day; }
int MonthNumber(int32_t n) { return DateOfDayNumber(n).month; }
int32_t YearNumber(int32_t n) { return DateOfDayNumber(n).year; }

int DayOfYear(int32_t n) {
  const int32_t year = DateOfDayNumber(n).year;
  // DayNumber would refuse years outside 1..999999, so the first day of the year is computed
  // directly.
  const int64_t first = DaysFromCivil(year, 1, 1) + kDayOf1970;
  return static_cast<int>(n - first + 1);
}

int WeekdayNumber(int32_t n) {
  // Day 1 (1 January 1900) was a Monday.
  const int64_t r = (static_cast<int64_t>(n) - 1) % 7;
  // The remainder takes the sign of n - 1: day 0 gives -1, then 6, then 7 for Sunday.
  return static_cast<int>(r < 0 ? r + 7 : r) + 1;
}

const char *WeekdayNameOf(int weekday, bool german) {
  if (weekday < 1 || weekday > 7)
    return nullptr;
  return german ? kGermanWeekdays[weekday - 1] : kEnglishWeekdays[weekday - 1];
}

const char *MonthNameOf(int month, bool german) {
  if (month < 1 || month > 12)
    return nullptr;
  return german ? kGermanMonths[month - 1] : kEnglishMonths[month - 1];
}

const char *WeekdayName(int32_t n, int german) {
  return WeekdayNameOf(WeekdayNumber(n), german == 1);
}

const char *MonthName(int32_t n, int german) { return MonthNameOf(MonthNumber(n), german == 1); }

int32_t YearDigits(int32_t n, int width) {
  const int32_t year = YearNumber(n);
  if (width >= 4)
    return year;
  if (width == 3)
    return year % 1000;
  if (width == 2)
    return year % 100;
  return year % 10;
}

int IsoWeek(int32_t n) {
  const int b = DayOfYear(n);
  // Weekday of 1 January; w below counts the Mondays passed since the week holding that day.
  const int c = WeekdayNumber(n - b + 1);
  const int w = (b + c - 2) / 7;
  // The last days of a year belong to week 1 of the next one when that year starts on
  // Tuesday to Thursday. This holds whatever weekday the current year started on (31 December
  // 2012 is in week 1 of 2013 although 2012 started on a Sunday).
  const int length = DaysInYear(YearNumber(n));
  const int e = WeekdayNumber(n - b + 1 + length);
  if (e >= 2 && e <= 4 && length - b < e - 1)
    return 1;
  // Here the first days still belong to the old year's last week, found by asking for the day a
  // week earlier. 1 January 2021 was a Friday: w = 0, 25 December 2020 gives 52, so the answer is
  // 53.
  if (c > 4) // the year starts on Friday, Saturday or Sunday
    return w > 0 ? w : IsoWeek(n - 7) + 1;
  return w + 1;
}
