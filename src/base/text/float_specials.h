#pragma once
// IEEE special values: bit tests, and the program's own texts "+NAN", "-NAN", "+INF", "-INF".
//
// The tests look at the bit patterns only (no floating-point compares), because the element
// engine calls them once per element. Each answers +1 when the value qualifies and its sign bit
// is clear, -1 when it qualifies with the sign bit set, 0 when it does not qualify.
// Complex values are std::complex<double> (two doubles, real part first); the complex forms test
// the real part, then the imaginary part, and answer for the first part that qualifies.

#include <bit>
#include <complex>
#include <cstddef>
#include <cstdint>

namespace special_bits {
constexpr uint32_t kFloatExponent = 0x7F800000u;
constexpr uint32_t kFloatMantissa = 0x007FFFFFu;
constexpr uint64_t kDoubleExponent = 0x7FF0000000000000ull;
constexpr uint64_t kDoubleMantissa = 0x000FFFFFFFFFFFFFull;

constexpr int SignOf(uint32_t bits) { return (bits >> 31) ? -1 : 1; }
constexpr int SignOf(uint64_t bits) { return (bits >> 63) ? -1 : 1; }
} // namespace special_bits

constexpr int IsInfFloat(float x) {
  using namespace special_bits;
  const uint32_t b = std::bit_cast<uint32_t>(x);
  return (b & (kFloatExponent | kFloatMantissa)) == kFloatExponent ? SignOf(b) : 0;
}

constexpr int IsNanFloat(float x) {
  using namespace special_bits;
  const uint32_t b = std::bit_cast<uint32_t>(x);
  return (b & kFloatExponent) == kFloatExponent && (b & kFloatMantissa) ? SignOf(b) : 0;
}

constexpr int IsNonFiniteFloat(float x) {
  using namespace special_bits;
  const uint32_t b = std::bit_cast<uint32_t>(x);
  return (b & kFloatExponent) == kFloatExponent ? SignOf(b) : 0;
}

constexpr int IsInfDouble(double x) {
  using namespace special_bits;
  const uint64_t b = std::bit_cast<uint64_t>(x);
  return (b & (kDoubleExponent | kDoubleMantissa)) == kDoubleExponent ? SignOf(b) : 0;
}

constexpr int IsNanDouble(double x) {
  using namespace special_bits;
  const uint64_t b = std::bit_cast<uint64_t>(x);
  return (b & kDoubleExponent) == kDoubleExponent && (b & kDoubleMantissa) ? SignOf(b) : 0;
}

constexpr int IsNonFiniteDouble(double x) {
  using namespace special_bits;
  const uint64_t b = std::bit_cast<uint64_t>(x);
  return (b & kDoubleExponent) == kDoubleExponent ? SignOf(b) : 0;
}

inline int IsInfComplex(const std::complex<double> &z) {
  const int r = IsInfDouble(z.real());
  return r ? r : IsInfDouble(z.imag());
}

inline int IsNanComplex(const std::complex<double> &z) {
  const int r = IsNanDouble(z.real());
  return r ? r : IsNanDouble(z.imag());
}

inline int IsNonFiniteComplex(const std::complex<double> &z) {
  const int r = IsNonFiniteDouble(z.real());
  return r ? r : IsNonFiniteDouble(z.imag());
}

// Length of every special-value text.
constexpr int kSpecialTextLength = 4;

// For a non-finite x writes its special-value text and a terminator (out needs room for 5
// bytes) and returns 4; for a finite x writes nothing and returns 0.
int FormatSpecial(char *out, double x);

// Recognises a special-value text at the very start of text: '+' or '-', then "NAN" or "INF"
// (upper case only), not followed by a letter or digit. Stores the value when out is given
// ("+NAN" gives the NaN 0x7FF8000000000000, "-NAN" 0xFFF8000000000000) and returns 4;
// otherwise returns 0 and leaves out alone. A null text gives 0.
int ParseSpecial(const char *text, double *out);

// The value of a special-value text, else the C library's text-to-double conversion (0 for a
// text that is no number, or for null).
double AtofSpecial(const char *text);

// strtod that also reads a special-value text at the start, ending after its four characters.
// end (may be null) receives the end of what was read (text itself when nothing was read).
double StrtodSpecial(const char *text, const char **end);

// Formats x into out (room bytes including the terminator; never written past) and returns the
// length written. A finite x goes through the printf format, a non-finite x is written as its
// special-value text between the format's literal text before the conversion and the run of
// blanks that ends the format. With a null format only the special-value text is written (a
// finite x then gets "%g").
//
// The format must hold at most one floating conversion (a, e, f, g in either case, with flags,
// width and precision up to 3 digits, optional 'l'); formats may come from files and users, so
// anything else (%s, %n, '*', several conversions) is not passed to printf: x is then written
// as with a null format.
int FormatDouble(char *out, size_t room, const char *format, double x);

// The processor's default NaN, 0xFFF8000000000000.
double QuietNan();
// Address of a constant double minus infinity.
const double *MinusInfinity();
float MinusInfinityFloat();
