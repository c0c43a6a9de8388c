#pragma once
// Typed numbers back from the user or a file: numbers (also "+NAN", "-INF" ...), dates
// day.month.year as day numbers, times hours:minutes[:seconds] as fractions of a day.
//
// Every parser stores through end where its reading stopped; a failure leaves end at the start
// of the text and returns 0.

#include <cstdint>

// A number, a date, a date with a time after blanks or tabs, or a time.
double ParseValue(const char *text, const char **end);
// A date d.m.y as a day number (kInvalidDayNumber for a date that does not exist). A year
// below 100 gets the century of today's date added.
int32_t ParseDate(const char *text, const char **end);
// A time h:m or h:m:s (seconds may carry a fraction) as a fraction of a day.
double ParseTime(const char *text, const char **end);

// 1 for a text that is exactly one number with optional blanks around it, 0 for an empty or
// blank text, -1 otherwise. Without acceptSpecial a text holding an 'N' (any case) is refused,
// which keeps out "+NAN", "-INF" and the C library's "nan" and "inf".
int CheckNumberText(const char *text, bool acceptSpecial);
