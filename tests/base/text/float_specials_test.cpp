/*
 * Checks how infinities and NaNs are recognised, written as text and read back. The classifiers
 * work on bit patterns and return the sign of the special value, or 0. Around them sit a strict
 * parser and formatter for the four texts +NAN, -NAN, +INF and -INF, replacements for strtod and
 * atof that accept those texts, and a bounded formatter that takes a caller's printf format.
 * Values are built from bits and compared as bits wherever the sign of a NaN matters.
 */
#include "base/text/float_specials.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
// Built from bits so that the sign is known to be clear; -kNan then has it set.
const double kNan = std::bit_cast<double>(0x7FF8000000000000ull);

// A NaN compares unequal even to itself, so results are compared through their bits.
uint64_t Bits(double x) { return std::bit_cast<uint64_t>(x); }
} // namespace

TEST(SpecialValues, FloatTestsReadTheBitPattern) {
  struct Case {
    uint32_t bits;
    int inf, nan, nonFinite;
  };
  // With all exponent bits set, a zero fraction means infinity and any other fraction NaN; the
  // sign bit picks 1 or -1. The finite rows are the neighbours: the largest float, negative zero
  // and the smallest denormal.
  const Case cases[] = {
      {0x7F800000u, 1, 0, 1}, {0xFF800000u, -1, 0, -1}, {0xFFC00000u, 0, -1, -1},
      {0x7F800001u, 0, 1, 1}, {0x7F7FFFFFu, 0, 0, 0},   {0x80000000u, 0, 0, 0},
      {0x00000001u, 0, 0, 0},
  };
  for (const Case &c : cases) {
    const float x = std::bit_cast<float>(c.bits);
    EXPECT_EQ(IsInfFloat(x), c.inf) << std::hex << c.bits;
    EXPECT_EQ(IsNanFloat(x), c.nan) << std::hex << c.bits;
    EXPECT_EQ(IsNonFiniteFloat(x), c.nonFinite) << std::hex << c.bits;
  }
}

TEST(SpecialValues, DoubleTestsReadTheBitPattern) {
  struct Case {
    uint64_t bits;
    int inf, nan, nonFinite;
  };
  // In 0x7FF0000000000001 only the lowest bit separates NaN from infinity, so a test of the upper
  // 32 bits alone would misjudge it.
  const Case cases[] = {
      {0x7FF0000000000000ull, 1, 0, 1},
      {0xFFF0000000000000ull, -1, 0, -1},
      {0xFFF8000000000000ull, 0, -1, -1},
      {0x7FF0000000000001ull, 0, 1, 1},
      {0x7FEFFFFFFFFFFFFFull, 0, 0, 0},
      {0x8000000000000000ull, 0, 0, 0},
      // A float-sized infinity pattern in the low word is an ordinary small double.
      {0x000000007F800000ull, 0, 0, 0},
  };
  for (const Case &c : cases) {
    const double x = std::bit_cast<double>(c.bits);
    EXPECT_EQ(IsInfDouble(x), c.inf) << std::hex << c.bits;
    EXPECT_EQ(IsNanDouble(x), c.nan) << std::hex << c.bits;
    EXPECT_EQ(IsNonFiniteDouble(x), c.nonFinite) << std::hex << c.bits;
  }
}

TEST(SpecialValues, ComplexTestsAnswerForTheFirstPartThatQualifies) {
  using C = std::complex<double>;
  const double minusNan = std::bit_cast<double>(0xFFF8000000000000ull);
  // The real part is asked first and the imaginary part only if the real one does not qualify. For
  // (NaN, +inf) the infinity test skips the real part and answers 1 from the imaginary one, while
  // (-inf, NaN) is nonfinite with -1 from the real part.
  EXPECT_EQ(IsInfComplex(C(1, -kInf)), -1);
  EXPECT_EQ(IsInfComplex(C(kNan, kInf)), 1);
  EXPECT_EQ(IsNanComplex(C(kNan, kInf)), 1);
  EXPECT_EQ(IsNanComplex(C(minusNan, kInf)), -1);
  EXPECT_EQ(IsNonFiniteComplex(C(-kInf, kNan)), -1);
  EXPECT_EQ(IsNonFiniteComplex(C(2, minusNan)), -1);
  EXPECT_EQ(IsNonFiniteComplex(C(2, 3)), 0);
}

TEST(SpecialValues, TextsRoundTrip) {
  struct Case {
    const char *text;
    uint64_t bits;
  };
  const Case cases[] = {{"+NAN", 0x7FF8000000000000ull},
                        {"-NAN", 0xFFF8000000000000ull},
                        {"+INF", 0x7FF0000000000000ull},
                        {"-INF", 0xFFF0000000000000ull}};
  for (const Case &c : cases) {
    double x = 0;
    ASSERT_EQ(ParseSpecial(c.text, &x), 4) << c.text;
    EXPECT_EQ(Bits(x), c.bits) << c.text;
    // Filled with '#' so that the comparison below also proves the terminating zero; the returned
    // 4 leaves it out, so five bytes are needed.
    char out[8] = "#######";
    EXPECT_EQ(FormatSpecial(out, x), 4);
    EXPECT_STREQ(out, c.text);
  }
}

TEST(SpecialValues, FormatSpecialWritesNothingForFiniteValues) {
  char out[8] = "keep";
  EXPECT_EQ(FormatSpecial(out, 1.5), 0);
  EXPECT_STREQ(out, "keep");
  // Any NaN payload reads as NAN, its sign from the sign bit.
  EXPECT_EQ(FormatSpecial(out, std::bit_cast<double>(0x7FF0000000000ABCull)), 4);
  EXPECT_STREQ(out, "+NAN");
}

TEST(SpecialValues, ParseSpecialIsStrict) {
  struct Case {
    const char *text;
    int result;
  };
  // The sign and capitals are required, leading blanks are refused, and the next character may not
  // be a letter or digit: "+INF." passes, "+INFO" and "+INF7" don't.
  const Case cases[] = {{"+INF", 4},  {"-NAN;", 4}, {"+INF 3", 4}, {"+INF.", 4}, {"+INFO", 0},
                        {"+INF7", 0}, {"inf", 0},   {"+nan", 0},   {"INF", 0},   {" +INF", 0},
                        {"+IN", 0},   {"", 0},      {nullptr, 0},  {"*NAN", 0}};
  for (const Case &c : cases) {
    double x = 42;
    EXPECT_EQ(ParseSpecial(c.text, &x), c.result) << (c.text ? c.text : "(null)");
    // A refused text must leave the caller's value alone.
    if (!c.result) {
      EXPECT_EQ(x, 42);
    }
  }
  // Without a destination the call still reports the length.
  EXPECT_EQ(ParseSpecial("-INF", nullptr), 4);
}

TEST(SpecialValues, StrtodAndAtofAcceptTheTexts) {
  const char *end = nullptr;
  const char *text = "-NAN;";
  EXPECT_EQ(Bits(StrtodSpecial(text, &end)), 0xFFF8000000000000ull);
  EXPECT_EQ(end, text + 4);

  text = "1.5e3x";
  EXPECT_EQ(StrtodSpecial(text, &end), 1500.0);
  EXPECT_EQ(*end, 'x');

  text = "abc";
  // When nothing converts, the end pointer equals the start, as with strtod; a null text gives a
  // null end pointer.
  EXPECT_EQ(StrtodSpecial(text, &end), 0.0);
  EXPECT_EQ(end, text);

  EXPECT_EQ(StrtodSpecial(nullptr, &end), 0.0);
  EXPECT_EQ(end, nullptr);

  EXPECT_EQ(AtofSpecial("+INF"), kInf);
  EXPECT_EQ(Bits(AtofSpecial("+NAN")), 0x7FF8000000000000ull);
  // Ordinary numbers may have leading blanks, unlike the special texts in ParseSpecial.
  EXPECT_EQ(AtofSpecial(" -12.25 m"), -12.25);
  EXPECT_EQ(AtofSpecial("Wert"), 0.0);
  EXPECT_EQ(AtofSpecial(nullptr), 0.0);
}

TEST(SpecialValues, FormatDouble) {
  struct Case {
    const char *format;
    double x;
    const char *expected;
  };
  // For a special value the text before the conversion is kept, with %% reduced to %, and width
  // and precision are ignored. A format is used only if it has exactly one plain double
  // conversion; otherwise the number is printed as if no format were given, so 1.5 gives "1.5".
  const Case cases[] = {
      {"x = %8.3f  ", kInf, "x = +INF  "},
      {"x = %8.3f  ", 1.5, "x =    1.500  "},
      {"%f m", -kInf, "-INF"},     // text after the conversion is dropped
      {"%f m  ", -kInf, "-INF  "}, // ... but a closing run of blanks stays
      {"100%% %.1f", kNan, "100% +NAN"},
      {"%.2le", 12345.0, "1.23e+04"},
      {nullptr, -kNan, "-NAN"},
      {nullptr, 0.25, "0.25"},
      // Formats that would make printf read what is not there fall back to plain output.
      {"%s", 1.5, "1.5"},
      {"%n%f", 1.5, "1.5"},
      {"%d", 2.0, "2"},
      {"%f %f", 1.5, "1.5"},
      {"%*f", 1.5, "1.5"},
      {"%Lf", 1.5, "1.5"},
      {"%1234f", 1.5, "1.5"},
      {"%f %", 1.5, "1.5"},
      {"%s", kInf, "+INF"},
  };
  for (const Case &c : cases) {
    char out[64];
    const int n = FormatDouble(out, sizeof out, c.format, c.x);
    EXPECT_STREQ(out, c.expected) << (c.format ? c.format : "(null)");
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.expected)));
  }
}

TEST(SpecialValues, FormatDoubleNeverWritesPastTheRoom) {
  for (double x : {123456.789, kInf}) {
    char out[16];
    std::memset(out, '#', sizeof out);
    // The room of 6 includes the terminator, so five characters remain. The result is the length
    // actually written, not the untruncated length that snprintf reports.
    const int n = FormatDouble(out, 6, "x = %8.3f  ", x);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(std::string(out), x == kInf ? "x = +" : "x = 1");
    EXPECT_EQ(out[6], '#');
  }
  char one = '#';
  // With room for one byte only the terminator is written.
  EXPECT_EQ(FormatDouble(&one, 1, "%f", 3.0), 0);
  EXPECT_EQ(one, 0);
}

TEST(SpecialValues, Constants) {
  // The sign bit is set, so this constant is written as -NAN.
  EXPECT_EQ(Bits(QuietNan()), 0xFFF8000000000000ull);
  EXPECT_EQ(*MinusInfinity(), -kInf);
  // Repeated calls must return the same address.
  EXPECT_EQ(MinusInfinity(), MinusInfinity());
  EXPECT_EQ(std::bit_cast<uint32_t>(MinusInfinityFloat()), 0xFF800000u);
}
