/*
 * Reads and writes doubles so that NaN and infinities have one fixed spelling, whatever the C
 * library would print. Parsing tries the special texts first and falls back to strtod. Formatting
 * first scans the printf format, because its text is handed to snprintf only when its single
 * conversion takes a double; non-finite values bypass snprintf and are assembled piece by piece in
 * a bounded buffer.
 */
#include "base/text/float_specials.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
constexpr uint64_t kPlusNanBits = 0x7FF8000000000000ull;
constexpr uint64_t kMinusNanBits = 0xFFF8000000000000ull;

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Appends to a caller buffer of fixed room, always keeping it terminated.
class BoundedWriter {
public:
  BoundedWriter(char *out, size_t room) : out_(out), room_(room) {
    if (room_)
      out_[0] = 0;
  }
  void Put(char c) {
    // One byte stays reserved for the terminator. Characters beyond the room are dropped silently,
    // and a room of 0 accepts none.
    if (length_ + 1 < room_) {
      out_[length_++] = c;
      out_[length_] = 0;
    }
  }
  void Put(const char *text, size_t n) {
    for (size_t k = 0; k < n; ++k)
      Put(text[k]);
  }
  int Length() const { return static_cast<int>(length_); }

private:
  char *out_;
  size_t room_;
  size_t length_ = 0;
};

// Where a printf format holds its one conversion, and whether it is safe to pass a double to it.
struct FormatLayout {
  bool safe = true;
  const char *conversionStart = nullptr; // the '%' of the conversion, null when there is none
  const char *conversionEnd = nullptr;   // just after its letter
};

// Reads up to three digits; false when there are more.
bool SkipShortNumber(const char *&p) {
  int digits = 0;
  while (IsDigit(*p)) {
    ++p;
    if (++digits > 3)
      return false;
  }
  return true;
}

// A format without a conversion is accepted with conversionStart null; printf ignores the surplus
// argument.
FormatLayout ScanFormat(const char *format) {
  FormatLayout layout;
  const char *p = format;
  while (*p) {
    if (*p != '%') {
      ++p;
      continue;
    }
    if (p[1] == '%') {
      p += 2;
      continue;
    }
    if (layout.conversionStart) { // a second conversion would read an argument we do not pass
      layout.safe = false;
      return layout;
    }
    const char *start = p++;
    // strchr also finds the terminating zero, so the end of the format must be tested first.
    while (*p && std::strchr("-+ #0'", *p))
      ++p;
    bool ok = SkipShortNumber(p);
    if (ok && *p == '.') {
      ++p;
      ok = SkipShortNumber(p);
    }
    // printf ignores 'l' before these letters. 'L' is not skipped and so fails the letter test: it
    // would demand a long double.
    if (ok && *p == 'l')
      ++p;
    if (!ok || !*p || !std::strchr("aAeEfFgG", *p)) {
      layout.safe = false;
      return layout;
    }
    layout.conversionStart = start;
    layout.conversionEnd = ++p;
  }
  return layout;
}

// Copies literal format text, reading "%%" as one '%'.
void PutLiteral(BoundedWriter &w, const char *from, const char *to) {
  for (const char *p = from; p < to; ++p) {
    if (*p == '%' && p + 1 < to && p[1] == '%')
      ++p;
    w.Put(*p);
  }
}

int FormatFinite(char *out, size_t room, const char *format, double x) {
  // snprintf answers the length it wanted, so a cut result is reported as room - 1: 12 characters
  // for a room of 8 give 7.
  const int n = std::snprintf(out, room, format, x);
  if (n < 0) {
    out[0] = 0;
    return 0;
  }
  return static_cast<size_t>(n) < room ? n : static_cast<int>(room - 1);
}
} // namespace

int FormatSpecial(char *out, double x) {
  const int sign = IsNonFiniteDouble(x);
  if (!sign)
    return 0;
  out[0] = sign > 0 ? '+' : '-';
  // Four bytes: the three letters and the terminator.
  std::memcpy(out + 1, IsNanDouble(x) ? "NAN" : "INF", 4);
  return kSpecialTextLength;
}

int ParseSpecial(const char *text, double *out) {
  if (!text || (text[0] != '+' && text[0] != '-'))
    return 0;
  // strncmp stops at a terminator, so a short text is not read past its end, and text[4] is looked
  // at only after three letters have matched.
  const bool nan = std::strncmp(text + 1, "NAN", 3) == 0;
  if (!nan && std::strncmp(text + 1, "INF", 3) != 0)
    return 0;
  // "+INF," is accepted while "+INFO" is not.
  if (IsAsciiAlnum(text[4]))
    return 0;
  if (out) {
    const bool minus = text[0] == '-';
    if (nan)
      *out = std::bit_cast<double>(minus ? kMinusNanBits : kPlusNanBits);
    else
      *out = minus ? -std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::infinity();
  }
  return kSpecialTextLength;
}

double AtofSpecial(const char *text) {
  if (!text)
    return 0.0;
  double x;
  // x is set only on success. Trying this first gives the NaNs their fixed bit patterns instead of
  // the library's choice.
  if (ParseSpecial(text, &x))
    return x;
  return std::strtod(text, nullptr);
}

double StrtodSpecial(const char *text, const char **end) {
  if (!text) {
    if (end)
      *end = text;
    return 0.0;
  }
  double x;
  if (ParseSpecial(text, &x)) {
    if (end)
      *end = text + kSpecialTextLength;
    return x;
  }
  char *stop = nullptr;
  // strtod knows spellings of its own: "+INFINITY" is refused above because a letter follows
  // "+INF", but is read here as infinity.
  x = std::strtod(text, &stop);
  if (end)
    *end = stop;
  return x;
}

int FormatDouble(char *out, size_t room, const char *format, double x) {
  if (!out || room == 0)
    return 0;
  // A null format is treated like a rejected one, so format is not dereferenced further down.
  const FormatLayout layout = format ? ScanFormat(format) : FormatLayout{false};
  if (!IsNonFiniteDouble(x))
    return FormatFinite(out, room, layout.safe ? format : "%g", x);

  BoundedWriter w(out, room);
  char special[kSpecialTextLength + 1];
  FormatSpecial(special, x);
  if (!layout.safe) {
    w.Put(special, kSpecialTextLength);
    return w.Length();
  }
  // The trailing run of blanks is kept so that columns of numbers stay aligned; anything else
  // after the conversion is dropped.
  const char *end = format + std::strlen(format);
  const char *tail = end;
  const char *tailLimit = layout.conversionEnd ? layout.conversionEnd : format;
  // With "x=%8.3f mm  " and plus infinity, tail stops after "mm", and the result is "x=", "+INF"
  // and the two blanks. The limit keeps the run from reaching back into the conversion.
  while (tail > tailLimit && tail[-1] == ' ')
    --tail;
  PutLiteral(w, format, layout.conversionStart ? layout.conversionStart : tail);
  w.Put(special, kSpecialTextLength);
  w.Put(tail, static_cast<size_t>(end - tail));
  return w.Length();
}

// The sign bit is set, so IsNanDouble answers -1 for it and it prints as "-NAN".
double QuietNan() { return std::bit_cast<double>(kMinusNanBits); }

const double *MinusInfinity() { return &kMinusInfinity; }

float MinusInfinityFloat() { return -std::numeric_limits<float>::infinity(); }
