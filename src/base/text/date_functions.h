#pragma once
// Calendar routines over the program's day numbers: the Julian day number minus 2415020, so
// 1 January 1900 is day 1 and 31 December 1899 day 0. A fractional day number carries the time
// of day as a fraction of 24 hours. The calendar is the proleptic Gregorian one.

#include <cstdint>

// What DayNumber answers for a date that does not exist (the Julian day 0 in this count).
constexpr int32_t kInvalidDayNumber = -2415020;

struct CalendarDate {
  int32_t year;
  int month; // 1..12
  int day;   // 1..31
};

// Day number of a date; kInvalidDayNumber when month or day do not exist or the year lies
// outside 1..999999.
int32_t DayNumber(int32_t year, int month, int day);
// The date of a day number (any day number has one).
CalendarDate DateOfDayNumber(int32_t n);

// Local date and time.
int32_t TodayNumber();
double NowDayNumber();
double TimeOfDay();

// Days since 30 December 1899 from seconds since 1 January 1601.
double FileSecondsToDate(double seconds);

int DayOfMonth(int32_t n);  // 1..31
int MonthNumber(int32_t n); // 1..12
int32_t YearNumber(int32_t n);
int DayOfYear(int32_t n);     // 1..366
int WeekdayNumber(int32_t n); // 1 Monday .. 7 Sunday
int DaysInYear(int32_t year);
bool IsLeapYear(int32_t year);

// Names of the weekday or month of a day number: German when german is 1, else English.
const char *WeekdayName(int32_t n, int german);
const char *MonthName(int32_t n, int german);
// The same by weekday (1..7) and month (1..12); null outside the range.
const char *WeekdayNameOf(int weekday, bool german);
const char *MonthNameOf(int month, bool german);

// The year for width >= 4, year mod 1000 for 3, mod 100 for 2, mod 10 below 2.
int32_t YearDigits(int32_t n, int width);

// ISO 8601 week number, 1..53.
int IsoWeek(int32_t n);
