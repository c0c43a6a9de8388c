/*
 * Checks the formatting of doubles as text: SI prefixes, powers of ten in rich text, plain printf
 * output, dates and fixed decimals. FormatValue chooses by the format string and the mode: a '['
 * starts a date pattern, a p conversion asks for a prefix, and the modes built on 'e', 'f' and 'g'
 * can yield a mantissa with a raised exponent. Format and Fixed wrap the calls so that the results
 * compare as strings.
 */
#include "base/text/value_format.h"

#include "base/text/date_functions.h"
#include "base/text/text_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {
std::string Format(const char *format, double value, int mode = 0, bool logarithmic = false,
                   double zero = 0.0) {
  char out[kFormatValueRoom];
  char *end = FormatValue(out, format, value, mode, logarithmic, zero);
  // The returned pointer must stand on the terminator, so that callers can go on writing from
  // there.
  EXPECT_EQ(end, out + std::strlen(out));
  return out;
}

std::string Fixed(double value, int decimals, bool omitLeadingZero = false) {
  char out[64];
  FormatFixed(value, out, decimals, omitLeadingZero);
  return out;
}

// "×10\^" exponent "\v"
std::string Power(const char *exponent) { return std::string("×10\\^") + exponent + "\\v"; }
} // namespace

TEST(FormatValue, SiPrefixes) {
  // The precision counts significant digits, so 1234567 with 4 becomes 1.235M. An underscore puts
  // a space before the prefix. Values just under 1000 matter: 999.999 is taken as 1k, but 999.99
  // stays unscaled and rounds to 1e+03. Beyond the largest prefix the output falls back to an
  // exponent.
  struct Case {
    const char *format;
    double value;
    const char *text;
  } cases[] = {
      {"%.3p", 0.0012, "1.2m"},    {"%.3P", 4.7e9, "4.7G"},   {"%.3p", 0.5, "0.5"},
      {"%.3_p", 2000, "2 k"},      {"%.3p", 0.05, "50m"},     {"%.3p", 3.3e-6, "3.3µ"},
      {"%.3p", -2.5e-12, "-2.5p"}, {"%.3p", 1e25, "10Y"},     {"%.3p", 2e-25, "0.2y"},
      {"%.3p", 999.999, "1k"},     {"%.3p", 999.99, "1e+03"}, {"%.3p", 1e30, "1e+30"},
      {"%.3P", 1e30, "1E+30"},     {"%.3p", 0.0, "0"},        {"%.4p", 1234567, "1.235M"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Format(c.format, c.value), c.text) << c.format << " " << c.value;
}

TEST(FormatValue, ZeroThreshold) {
  // The last argument is the threshold: a smaller magnitude is written as a bare 0, without sign,
  // decimals or power of ten.
  EXPECT_EQ(Format("%.3p", 1e-12, 0, false, 1e-10), "0");
  EXPECT_EQ(Format("%.3_p", -1e-12, 0, false, 1e-10), "0 ");
  EXPECT_EQ(Format("%g", 1.3e-17, 0, false, 1e-10), "0");
  EXPECT_EQ(Format("%.2f", 1e-12, 'e', false, 1e-10), "0");
  EXPECT_EQ(Format("%g", 1e-12, 'g', false, 1e-10), "0");
  // Logarithmic values are never zero.
  EXPECT_EQ(Format("%g", -12, 0, true, 1e-10), "1e-12");
}

TEST(FormatValue, RichTextExponents) {
  // With logarithmic set, the value is a base-10 logarithm: -2.5 stands for 10^-2.5 = 0.00316,
  // hence 3.2 times 10 to the -3. Mode 'g' writes a power just where %g itself would use an
  // exponent, so 150 stays plain.
  struct Case {
    const char *format;
    double value;
    int mode;
    bool logarithmic;
    std::string text;
  } cases[] = {
      {"%.2f", 12345.678, 'e', false, "1.23" + Power("4")},
      {"%.2f", -12345.678, 'e', false, "-1.23" + Power("4")},
      {"%.2f", 0.0125, 'e', false, "1.25" + Power("-2")},
      {"%.3g", 1.5e-7, 'g', false, "1.5" + Power("-7")},
      {"%.3g", 150, 'g', false, "150"},
      {"%.3g", -1.5e+20, 'g', false, "-1.5" + Power("20")},
      {"%.1e", 1.0, 'e' + 1, false, "1.0" + Power("0")},
      {"%.0f", 3, 'e', true, "1" + Power("3")},
      {"%.1f", -2.5, 'e', true, "3.2" + Power("-3")},
      {"%.2_f", 12345.678, 'e', false, "1.23" + Power("4") + " "},
      {"%.2f", 2e15, 'f', false, "2" + Power("15")},
      {"%.3g", 0.0, 'g', false, "0"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Format(c.format, c.value, c.mode, c.logarithmic), c.text)
        << c.format << " " << c.value;
}

TEST(FormatValue, PlainPrintfAndSpecialValues) {
  // An f conversion would print long digit rows for huge values, so 2e15 switches to an exponent
  // while 1e14 is still written out.
  EXPECT_EQ(Format("%.2f", 2e15), "2e+15");
  EXPECT_EQ(Format("%.2f", 1e14), "100000000000000.00");
  EXPECT_EQ(Format("%.2__f", 1.5), "1.50  ");
  EXPECT_EQ(Format("%g", 3, 0, true), "1000");
  EXPECT_EQ(Format("%.2f", std::numeric_limits<double>::infinity()), "+INF");
  EXPECT_EQ(Format("%.2f", -std::numeric_limits<double>::infinity(), 'e'), "-INF");
  EXPECT_EQ(Format("%.2f", std::nan(""), 'g'), "+NAN");
  EXPECT_EQ(Format("%.3p", std::nan("")), "+NAN");
  // Conversions that would read something other than one double are not given to printf.
  EXPECT_EQ(Format("%s", 1.5), "1.5");
  EXPECT_EQ(Format("%n", 1.5), "1.5");
  EXPECT_EQ(Format("", 1.5), "1.5");
}

TEST(FormatValue, DateAndTimePatterns) {
  const double day = DayNumber(2023, 3, 15);
  const double noon = 0.5;
  // Dates are day numbers with the time as the fraction, so one millisecond is 1 / 86400000.
  const double ms = 1.0 / 86400000.0;
  // The letters t and j are German, d and y English, and the month name follows the day's
  // language: Mär after ttt, Mar after ddd. Upper-case M is the month, lower-case m the minute.
  // Five t give the weekday number, six the day of the year: 31 + 28 + 15 = 74. A time 4 ms short
  // of noon rounds up to 12:00:00, one 20 ms short does not.
  struct Case {
    const char *pattern;
    double value;
    const char *text;
  } cases[] = {
      {"[tt.MM.jjjj hh.mm.ss", day + noon, "15.03.2023 12.00.00"},
      {"[tt.MM.jjjj", day, "15.03.2023"},
      {"[ddd, d. MMM yy", day, "Wed, 15. Mar 23"},
      {"[tttt, t. MMMM jjjj", day, "Mittwoch, 15. März 2023"},
      {"[ttt MMM", day, "Mi Mär"},
      {"[dddd MMMM", day, "Wednesday March"},
      {"[j", day, ""},
      {"[jjj", day, "23"},
      {"[ttttt tttttt ttttttt", day, "3 74 Mittwoch"},
      {"[ww/jjjj", day, "11/2023"},
      {"[w", double(DayNumber(2021, 1, 1)), "53"},
      {"[hh:mm:ss", noon - 4 * ms, "12:00:00"},
      {"[hh:mm:ss", noon - 20 * ms, "11:59:59"},
      {"[hh:mm:ss.0", noon + 1500 * ms, "12:00:01.5"},
      {"[hh:mm:ss.000", noon + 1234 * ms, "12:00:01.234"},
      {"[HH:mm:SS", 0.75, "18:00:00"},
      {"[h.m", 1.0 / 24 + 5.0 / 1440, "1.5"},
      {"text before [tt.MM.]", day, "15.03.]"},
      {"[tt.MM.jjjj", 1, "01.01.1900"},
      {"[tt.MM.jjjj", std::numeric_limits<double>::infinity(), "+INF"},
      {"[tt.MM.jjjj", 1e300, "1e+300"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Format(c.pattern, c.value), c.text) << c.pattern;
}

TEST(FormatValue, NeverWritesPastTheRoom) {
  char out[16];
  std::memset(out, 'x', sizeof out);
  // A room of 8 leaves 7 characters and the terminator.
  FormatValue(out, 8, "%.40f", 1.0);
  EXPECT_EQ(std::string(out), "1.00000");
  EXPECT_EQ(out[8], 'x');
  // A cut name never ends in half a character.
  FormatValue(out, 3, "[MMMM jjjj", DayNumber(2023, 3, 15));
  EXPECT_EQ(std::string(out), "M");
  // Long runs of short patterns stay inside the room.
  char big[kFormatValueRoom];
  std::string pattern = "[";
  for (int i = 0; i < 12; ++i)
    pattern += "tttt ";
  // The day is a Thursday, so the pattern asks for 12 times "Donnerstag ", 132 bytes, and the
  // output must stop at the room.
  FormatValue(big, pattern.c_str(), DayNumber(2023, 9, 7));
  EXPECT_EQ(std::strlen(big), kFormatValueRoom - 1);
  FormatValue(big, "[ssssssssssssssssssssssssssssssssssssssssssssss.000000000000000000", 0.1);
  EXPECT_LT(std::strlen(big), kFormatValueRoom);
  EXPECT_EQ(FormatValue(out, 0, "%g", 1.0), out);
}

TEST(FormatFixed, RoundingAndSigns) {
  // Decimals are cut so that about ten digits remain: 123456.789 gets 4 instead of 6, and
  // 2147483647 gets none. A larger magnitude such as 3e9 turns to an exponent. A result that
  // rounds to zero loses its minus, and negative decimals act as 0.
  struct Case {
    double value;
    int decimals;
    bool omit;
    const char *text;
  } cases[] = {
      {-0.004, 2, false, "0.00"},
      {-0.006, 2, false, "-0.01"},
      {0.05, 3, true, ".050"},
      {3e9, 2, false, "3e+09"},
      {-3e9, 2, false, "-3e+09"},
      {12.345, 0, false, "12"},
      {12.5, 0, false, "13"},
      {1.005, 1, false, "1.0"},
      {0.5, 1, true, ".5"},
      {0.5, 1, false, "0.5"},
      {2147483647, 3, false, "2147483647"},
      {123456.789, 6, false, "123456.7890"},
      {1, 40, false, "1.000000000"},
      {0.0, 2, false, "0.00"},
      {1.5, -3, false, "2"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Fixed(c.value, c.decimals, c.omit), c.text) << c.value << " " << c.decimals;
  EXPECT_EQ(Fixed(std::nan(""), 2), "+NAN");
  EXPECT_EQ(Fixed(-std::numeric_limits<double>::infinity(), 2), "-INF");
}

TEST(FormatValue, LabelSpecsWithCaretAndUnderscore) {
  struct Case {
    const char *spec; // after the '%'
    double value;
    std::string text;
  } cases[] = {
      {".2^e", 12345.678, "1.23" + Power("4")},
      {".3^g", 1.5e-7, "1.5" + Power("-7")},
      {".3^g", 150, "150"},
      {".2^_e", 0.5, "5.00" + Power("-1") + " "},
      {".3_p", 2000, "2 k"},
  };
  for (const Case &c : cases) {
    char spec[kFormatSpecRoom];
    const char *in = c.spec;
    // The parser turns ".2^e" into "%.2f" with mode 'e', and both must reach FormatValue: the
    // specification alone would print 12345.68.
    const char mode = ParseFormatSpec(spec, in, true);
    EXPECT_EQ(Format(spec, c.value, mode), c.text) << c.spec;
  }
}
