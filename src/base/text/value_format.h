#pragma once
// Numbers as the user sees them: printf conversions extended by SI prefix letters ('p', 'P'),
// powers of ten in the label markup ("×10\^" exponent "\v"), logarithmic values, a zero
// threshold and date/time patterns ("[tt.MM.jjjj hh.mm.ss") for values that count days.
//
// Every function writes into room bytes (terminator included) and never past them; a result
// that does not fit is cut at a character boundary. The forms taking an array deduce the room.

#include <cstddef>

// Room that holds any ordinary label: formats are at most 60 characters.
constexpr size_t kFormatValueRoom = 128;

// Formats value by format (at most 60 characters are used). exponentMode: 0 plain printf output,
// 'e' every value as mantissa ×10^exponent, any other letter rewrites an exponent of the printf
// output into the markup. With logarithmic set, value is the decimal logarithm of the number
// shown. Magnitudes below zeroThreshold are written "0" (not for logarithmic values). Returns
// the end of the text written.
char *FormatValue(char *out, size_t room, const char *format, double value, int exponentMode = 0,
                  bool logarithmic = false, double zeroThreshold = 0.0);

template <size_t N>
char *FormatValue(char (&out)[N], const char *format, double value, int exponentMode = 0,
                  bool logarithmic = false, double zeroThreshold = 0.0) {
  return FormatValue(out, N, format, value, exponentMode, logarithmic, zeroThreshold);
}

// Writes value with exactly `decimals` decimals (0..40) by integer rounding; a value that rounds
// to zero gets no sign. With omitLeadingZero 0.5 is written ".5". Returns the end of the text.
char *FormatFixed(double value, char *out, size_t room, int decimals, bool omitLeadingZero);

template <size_t N>
char *FormatFixed(double value, char (&out)[N], int decimals, bool omitLeadingZero) {
  return FormatFixed(value, out, N, decimals, omitLeadingZero);
}
