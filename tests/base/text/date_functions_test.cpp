/*
 * Checks conversions between calendar dates and a running day number in which 1 January 1900 is 1,
 * and the values derived from that number: weekday, names, day of year, year digits and ISO week.
 * Known dates fix the scale, then loops over long ranges compare the functions with each other and
 * with the C library. The clock functions are only bounded, since their results change from run to
 * run.
 */
#include "base/text/date_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

TEST(DateFunctions, DayNumbersOfKnownDates) {
  struct Case {
    int year, month, day;
    int32_t number;
  } cases[] = {
      {1900, 1, 1, 1},
      {1900, 3, 1, 60},
      {1899, 12, 31, 0},
      {1970, 1, 1, 25568},
      {2000, 2, 29, 36584},
      {2023, 3, 15, 44999},
      {2023, 2, 31, kInvalidDayNumber},
      {2023, 13, 1, kInvalidDayNumber},
      {1900, 2, 29, kInvalidDayNumber},
      {2023, 0, 1, kInvalidDayNumber},
  };
  // 1 March 1900 is 31 + 28 + 1 = 60, because 1900 has no 29 February; that date and other
  // impossible ones give kInvalidDayNumber. Numbers at or below 0 are valid days before 1900.
  for (const Case &c : cases) {
    EXPECT_EQ(DayNumber(c.year, c.month, c.day), c.number) << c.year << "-" << c.month;
    if (c.number != kInvalidDayNumber) {
      const CalendarDate d = DateOfDayNumber(c.number);
      EXPECT_EQ(d.year, c.year);
      EXPECT_EQ(d.month, c.month);
      EXPECT_EQ(d.day, c.day);
    }
  }
}

TEST(DateFunctions, DateRoundTripOverCenturies) {
  int32_t previous = DayNumber(1599, 12, 31);
  // From 1 January 1600 to 31 December 2400, so both leap centuries (1600, 2000, 2400) and
  // ordinary ones (1700, 1800, 1900, 2100) are crossed. Weekdays run from 1 to 7, and 7 % 7 + 1
  // wraps Sunday to Monday.
  for (int32_t n = previous + 1; n < DayNumber(2401, 1, 1); ++n) {
    const CalendarDate d = DateOfDayNumber(n);
    ASSERT_EQ(DayNumber(d.year, d.month, d.day), n);
    ASSERT_EQ(DayOfMonth(n), d.day);
    ASSERT_EQ(WeekdayNumber(n), (WeekdayNumber(n - 1) % 7) + 1);
  }
}

TEST(DateFunctions, PartsAndNames) {
  EXPECT_EQ(WeekdayNumber(1), 1);
  EXPECT_STREQ(WeekdayName(1, 1), "Montag");
  EXPECT_STREQ(WeekdayName(1, 0), "Monday");
  const int32_t n = DayNumber(2023, 3, 15);
  EXPECT_EQ(WeekdayNumber(n), 3);
  EXPECT_STREQ(MonthName(n, 1), "März");
  EXPECT_STREQ(MonthName(n, 0), "March");
  EXPECT_EQ(MonthNumber(n), 3);
  // 31 + 28 + 15 = 74, counting 1 January as day 1.
  EXPECT_EQ(DayOfYear(n), 74);
  EXPECT_EQ(DayOfYear(DayNumber(2024, 12, 31)), 366);
  EXPECT_EQ(WeekdayNumber(0), 7); // 31 December 1899 was a Sunday
  EXPECT_EQ(WeekdayNumber(-6), 1);
  EXPECT_EQ(WeekdayNameOf(0, true), nullptr);
  EXPECT_EQ(MonthNameOf(13, false), nullptr);
}

TEST(DateFunctions, YearDigits) {
  const int32_t n = DayNumber(2023, 6, 1);
  // One digit is 2023 % 10 = 3; two and three digits both give 2023 % 100 = 23; from four on the
  // full year comes back.
  EXPECT_EQ(YearDigits(n, 1), 3);
  EXPECT_EQ(YearDigits(n, 2), 23);
  EXPECT_EQ(YearDigits(n, 3), 23);
  EXPECT_EQ(YearDigits(n, 4), 2023);
  EXPECT_EQ(YearDigits(n, 9), 2023);
}

TEST(DateFunctions, IsoWeeks) {
  struct Case {
    int year, month, day, week;
  } cases[] = {
      {2021, 1, 1, 53},   {2021, 1, 4, 1}, {2019, 12, 30, 1}, {2018, 12, 31, 1}, {2020, 12, 31, 53},
      {2016, 1, 3, 53},   {2016, 1, 4, 1}, {2023, 3, 15, 11}, {2024, 12, 30, 1}, {2022, 1, 2, 52},
      {2026, 12, 31, 53}, {1900, 1, 1, 1}, {2012, 12, 31, 1},
  };
  // A week belongs to the year that holds its Thursday. 1 January 2021 was a Friday, so it still
  // falls in week 53 of 2020, while Monday 30 December 2019 already opens week 1 of 2020.
  for (const Case &c : cases)
    EXPECT_EQ(IsoWeek(DayNumber(c.year, c.month, c.day)), c.week)
        << c.year << "-" << c.month << "-" << c.day;
}

TEST(DateFunctions, IsoWeekAgreesWithCLibrary) {
  for (int32_t n = DayNumber(1990, 1, 1); n < DayNumber(2040, 1, 1); ++n) {
    const CalendarDate d = DateOfDayNumber(n);
    std::tm t{};
    t.tm_year = d.year - 1900;
    t.tm_mon = d.month - 1;
    t.tm_mday = d.day;
    // tm_wday counts Sunday as 0, hence 7 % 7, and tm_yday starts at 0. strftime derives %V from
    // these two and the year, so they must be filled in by hand.
    t.tm_wday = WeekdayNumber(n) % 7;
    t.tm_yday = DayOfYear(n) - 1;
    char week[8];
    std::strftime(week, sizeof week, "%V", &t);
    ASSERT_EQ(IsoWeek(n), std::stoi(week)) << d.year << "-" << d.month << "-" << d.day;
  }
}

// FileSecondsToDate puts midnight of 1 January 1900 at 2.0, one above DayNumber's 1 for the same
// day, so values of the two scales can't be compared directly.
TEST(DateFunctions, FileSecondsAndClock) {
  // Seconds from 1601-01-01 to 1900-01-01 midnight: 109207 days.
  EXPECT_DOUBLE_EQ(FileSecondsToDate(109207.0 * 86400.0), 2.0);
  const double now = NowDayNumber();
  EXPECT_GE(now, TodayNumber());
  EXPECT_LT(now, TodayNumber() + 1.0);
  // The time is a fraction of a day: 0.0 is midnight and 1.0 is never reached.
  const double t = TimeOfDay();
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 1.0);
  EXPECT_GT(TodayNumber(), DayNumber(2020, 1, 1));
}
