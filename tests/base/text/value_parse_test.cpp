/*
 * Pins down the text parsers. ParseValue reads a date with an optional time, a time alone or a
 * plain number from the start of a text and reports through an end pointer how far it got.
 * ParseDate and ParseTime are also tried alone, mainly on incomplete and impossible input.
 * CheckNumberText judges a whole text instead and gives back only a class.
 */
#include "base/text/value_parse.h"

#include "base/text/date_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(ParseValue, NumbersDatesAndTimes) {
  const double day = DayNumber(2023, 3, 15);
  struct Case {
    const char *text;
    double value;
    // Characters consumed: in the tab case 9 for the date, 2 for the blanks and 7 for the time
    // make 18, and " rest" stays unread.
    int endOffset;
  } cases[] = {
      {"12.5", 12.5, 4},
      {"15.3.2023", day, 9},
      {"15.3.2023 12:00", day + 0.5, 15},
      {"15.3.2023\t 6:00:00 rest", day + 0.25, 18},
      {"15.3.2023 12", day, 9}, // no time after the date
      {"15.3.2023 x", day, 9},
      {"12:30", 0.5 + 1.0 / 48, 5},
      {"12:30:15.5", (12 + (30 + 15.5 / 60) / 60) / 24, 10},
      {"12:", 12, 2},
      {"12:30:", 12, 2}, // seconds must follow a second ':'
      {"1.2.", 1.2, 3},  // no year: the number
      {"-INF", -INFINITY, 4},
      {"abc", 0, 0},
      {"", 0, 0},
  };
  for (const Case &c : cases) {
    const char *end = nullptr;
    const double v = ParseValue(c.text, &end);
    // EXPECT_NEAR cannot compare infinities, as their difference is NaN.
    if (std::isinf(c.value))
      EXPECT_EQ(v, c.value) << c.text;
    else
      EXPECT_NEAR(v, c.value, 1e-12) << c.text;
    EXPECT_EQ(end - c.text, c.endOffset) << c.text;
  }
}

TEST(ParseValue, DatesAndTheTwoDigitYear) {
  const char *end;
  // Day 1 is 1.1.1900 and day 0 the day before, so a result of 0 does not prove failure; an end
  // pointer left at the start does.
  EXPECT_EQ(ParseDate("1.1.1900", &end), 1);
  EXPECT_EQ(ParseDate("  31.12.1899", &end), 0);
  const char *bad = "31.2.2023";
  EXPECT_EQ(ParseDate(bad, &end), kInvalidDayNumber);
  // A complete but impossible date is still consumed, all 9 characters.
  EXPECT_EQ(end, bad + 9);
  const char *missing = "1.1";
  EXPECT_EQ(ParseDate(missing, &end), 0);
  EXPECT_EQ(end, missing);
  EXPECT_EQ(ParseDate("1..2023", &end), 0);
  // Integer division drops the last two digits, 2024 to 2000, so the expectation follows the
  // current century.
  const int32_t century = YearNumber(TodayNumber()) / 100 * 100;
  EXPECT_EQ(ParseDate("15.3.24", &end), DayNumber(century + 24, 3, 15));
  EXPECT_EQ(ParseDate("15.3.99", &end), DayNumber(century + 99, 3, 15));
  EXPECT_EQ(ParseDate("15.3.0100", &end), DayNumber(100, 3, 15));
  // Long digit runs neither overflow nor give a date.
  EXPECT_EQ(ParseDate("99999999999999999999.1.2023", &end), kInvalidDayNumber);
  EXPECT_EQ(ParseDate("1.1.99999999999999999999", &end), kInvalidDayNumber);
}

TEST(ParseValue, Times) {
  const char *end;
  EXPECT_DOUBLE_EQ(ParseTime(" 6:00", &end), 0.25);
  const char *t = "12:30:xx";
  EXPECT_EQ(ParseTime(t, &end), 0);
  EXPECT_EQ(end, t);
  EXPECT_EQ(ParseTime(":30", &end), 0);
  EXPECT_EQ(ParseTime("12:", &end), 0);
  EXPECT_DOUBLE_EQ(ParseTime("0:0:.5", &end), 0.5 / 86400);
}

TEST(CheckNumberText, Classifies) {
  struct Case {
    const char *text;
    bool special;
    // 1 is a number, 0 blank or null, -1 anything else.
    int result;
  } cases[] = {
      {"  1e5 ", false, 1}, {"+INF", false, -1}, {"+INF", true, 1},   {"-NAN", true, 1},
      {"nan", false, -1},   {"inf", false, -1},  {"1,5", true, -1},   {"", true, 0},
      {"   ", false, 0},    {"1 2", false, -1},  {"-3.25", false, 1}, {"x", false, -1},
      {"\t7\t", false, 1},  {"1e", false, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CheckNumberText(c.text, c.special), c.result) << '"' << c.text << '"';
  EXPECT_EQ(CheckNumberText(nullptr, true), 0);
}
