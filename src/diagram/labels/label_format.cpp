/*
 * Checks free label formats and expands them into label texts. CheckLabelFormat walks a whole
 * format through Checker, which refuses faulty conversions and adds up a length estimate; Expand
 * later writes a single alternative, with ReadSource fetching each value and PutNumber formatting
 * it. Both passes read the same syntax, so a change to one needs the same change in the other.
 * Compile comes first, because it sets the letter set that expansion uses and because expansion
 * reports no syntax errors. The member current, set by the last axis letter read, lasts from one
 * conversion to the next and from label to label.
 */
#include "diagram/labels/label_format.h"

#include "base/text/expression_hooks.h"
#include "base/text/float_specials.h"
#include "base/text/text_routines.h"
#include "base/text/value_format.h"
#include "diagram/richtext/rich_text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kAxisLetters = "xXyYzZ";
constexpr const char *kNumberTypes = "feEgGpP";
constexpr const char *kBadExpression = "Ungültiger Ausdruck: %.*s!";
constexpr const char *kBadIndex = "Der Index der %c-Achse kann hier nicht verwendet werden!";
constexpr const char *kBadDate = "Unvollständiges Datum/Zeit-Format!";
constexpr const char *kNoType = "Das Format enthält kein Typ-Zeichen!";
constexpr const char *kIndirectWidth =
    "Ungültiges Format-Zeichen ('*'): indirekte Breitenangaben sind nicht möglich!";
constexpr const char *kBadSource = "Die %c-Achse kann hier nicht als Quelle verwendet werden!";
constexpr const char *kBadType =
    "Ungültiges Typ-Zeichen im Format: '%.*s' ist nicht in [%s] enthalten!";

// strchr also finds the terminating zero, so c is tested first; otherwise the end of a format
// would count as an axis letter.
bool IsAxisLetter(char c) { return c && std::strchr(kAxisLetters, c); }
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
// Bytes above 127 count as part of a name, so a letter next to a UTF-8 character is not taken for
// a source standing alone.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80);
}

// Length of the UTF-8 character at p (1 for a stray byte).
int CharLength(const char *p) {
  const unsigned char c = static_cast<unsigned char>(*p);
  int n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  // The terminating zero is no continuation byte either, so a character cut off at the end of the
  // text counts as 1 and nothing behind the zero is read.
  for (int i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80)
      return 1;
  return n;
}

// Bytes of at most n characters' worth of bytes of text, not splitting a UTF-8 character.
int CutLength(const char *text, int n) {
  int length = 0;
  while (text[length]) {
    const int c = CharLength(text + length);
    // A character that would cross the limit is left out whole: with n = 40 and 39 bytes taken, a
    // two-byte character ends the cut at 39.
    if (length + c > n)
      break;
    length += c;
  }
  return length;
}

// Reads up to three digits as a number; longer runs count as 999 (and are skipped).
int ReadCount(const char *&p) {
  int v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    // Capping at every digit keeps v * 10 from overflowing on long runs: "1234" goes 1, 12, 123,
    // 999.
    v = std::min(v * 10 + (*p - '0'), 999);
    ++p;
  }
  return v;
}

// State of one check: where the message goes, which source letters are allowed, and whether the
// set begins with '-' and so admits error sources.
struct Checker {
  char *message;
  size_t room;
  const char *letters;
  bool dataSet;

  int32_t Fail(const char *format, ...) __attribute__((format(printf, 2, 3)));
  bool InSet(char c) const { return c && std::strchr(letters, c); }
  // True when the index of the axis of letter c may be used.
  bool IndexAllowed(char c) const {
    // The case of the letter does not matter for an index; one form of it in the set is enough.
    if (!InSet(c) && !InSet(static_cast<char>(std::tolower(static_cast<unsigned char>(c)))) &&
        !InSet(Upper(c)))
      return false;
    // There are two label numbers at most, so the last axis of a longer set has none: with
    // "xXyYzZ" the letters x and y pass and z is refused, with "-xXyY" y is refused. A set of one
    // axis keeps its index.
    const char *set = dataSet ? letters + 1 : letters;
    const size_t n = std::strlen(set);
    if (n <= 2)
      return true;
    return Upper(set[n - 1]) != Upper(c);
  }
  // Checks one conversion after its '%'; adds to the estimate. Null on error.
  const char *Conversion(const char *p, int32_t &estimate, uint32_t &flags);
};

// The message is cut to the room given, and dropped without a buffer; the result is -1 in either
// case.
int32_t Checker::Fail(const char *format, ...) {
  va_list args;
  va_start(args, format);
  if (message && room)
    std::vsnprintf(message, room, format, args);
  va_end(args);
  return -1;
}

const char *Checker::Conversion(const char *p, int32_t &estimate, uint32_t &flags) {
  // Source.
  if (*p == '(') {
    // Only the brackets are checked here. An expression that cannot be evaluated shows up during
    // expansion, where its text is put into the label.
    const char *close = FindClosing(p + 1, '(');
    if (!close || close == p + 1) {
      Fail(kBadExpression, CutLength(p + 1, 40), p + 1);
      return nullptr;
    }
    p = close + 1;
  } else if (*p == 'i' || *p == 'I') {
    // Without an axis letter p stays on the 'i', which is then read again below as the type
    // character.
    flags |= LabelFormatIndex;
    if (IsAxisLetter(p[1])) {
      if (!IndexAllowed(p[1])) {
        Fail(kBadIndex, Upper(p[1]));
        return nullptr;
      }
      p += 2;
    }
  } else if ((*p == '+' || *p == '-') && dataSet && IsAxisLetter(p[1])) {
    // Outside a data set '+' and '-' are not sources and are taken as printf flags further down.
    p += 2;
  } else if (IsAxisLetter(*p) && InSet(*p)) {
    // An 'x' in the set is read as the source first, so hexadecimal output of the X value is
    // written "%xx", while a plain "%x" lacks its type.
    ++p;
  }

  // Date and time.
  if (*p == '[') {
    flags |= LabelFormatNumber;
    ++p;
    while (*p && *p != ']') {
      const char c = *p;
      if (std::strchr("mMshjytdSHJYTD", c)) {
        int run = 0;
        // Runs of 'm' and 'M' are kept apart by case, so "MMmm" is two runs; the other letters run
        // on in either case.
        const bool exact = c == 'm' || c == 'M';
        while (*p && (exact ? *p == c
                            : std::tolower(static_cast<unsigned char>(*p)) ==
                                  std::tolower(static_cast<unsigned char>(c)))) {
          ++p;
          ++run;
        }
        const bool name = (c == 'M' || c == 't' || c == 'T' || c == 'd' || c == 'D') && run > 3;
        // A long run may become a written name and counts 9; "MM" counts 3.
        estimate += name ? 9 : std::max(run, 1) + 1;
      } else {
        p += CharLength(p);
        estimate += 1;
      }
    }
    if (*p != ']') {
      Fail("%s", kBadDate);
      return nullptr;
    }
    return p + 1;
  }

  // Number part.
  while (*p && std::strchr("+- #", *p))
    ++p;
  // '*' makes printf take the width from a further argument, and none is passed.
  if (*p == '*') {
    Fail("%s", kIndirectWidth);
    return nullptr;
  }
  const int w = ReadCount(p);
  // Stands in for a missing precision in the estimate only: "%f" adds 13 + 5 = 18, "%.3f" adds 8.
  int precision = 13;
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      Fail("%s", kIndirectWidth);
      return nullptr;
    }
    precision = ReadCount(p);
  }
  int extra = 0;
  if (*p == '^') {
    extra = 8;
    ++p;
  }
  while (*p == '_')
    ++p;
  const char type = *p;
  if (!type) {
    Fail("%s", kNoType);
    return nullptr;
  }
  if (type == '*') {
    Fail("%s", kIndirectWidth);
    return nullptr;
  }
  if (type == '!') {
    flags |= LabelFormatAutomatic;
    estimate += 12 + extra;
    return p + 1;
  }
  if (std::strchr(kNumberTypes, type)) {
    flags |= LabelFormatNumber;
  } else if (!std::strchr("iIxX", type)) {
    // 'x' and 'X' are integer types and never get here, so this message names Y or Z.
    if (IsAxisLetter(type))
      Fail(kBadSource, Upper(type));
    else
      Fail(kBadType, CharLength(p), p, kNumberTypes);
    return nullptr;
  }
  estimate += std::max(w, precision) + 5 + extra;
  return p + 1;
}

} // namespace

// Runs through all alternatives and keeps the largest estimate, while the flags gather over the
// whole format. "%x.2f%|ab" gives 2 + 5 = 7 for the first alternative and 2 for the second, so 7
// is returned.
int32_t CheckLabelFormat(uint32_t &flags, char *message, size_t room, const char *format,
                         const char *letters) {
  flags = 0;
  if (message && room)
    *message = 0;
  Checker check{message, room, letters ? letters : kAxisLetters, false};
  check.dataSet = check.letters[0] == '-';
  int32_t best = 0, estimate = 0;
  const char *p = format ? format : "";
  for (;;) {
    // Literal text up to the next conversion.
    while (*p && !(p[0] == '%' && p[1] && p[1] != '%')) {
      if (p[0] == '%' && p[1] == '%') {
        p += 2, estimate += 1;
      } else if (p[0] == '\\' && p[1]) {
        // The character after a backslash is text even when it is '%', and both stay in the label
        // as a rich-text code, hence 2.
        p += 1 + CharLength(p + 1), estimate += 2;
      } else {
        p += CharLength(p), estimate += 1;
      }
      flags |= LabelFormatText;
    }
    if (!*p || p[1] == '|') {
      best = std::max(best, estimate);
      if (!*p)
        return best;
      estimate = 0;
      p += 2;
      continue;
    }
    p = check.Conversion(p + 1, estimate, flags);
    if (!p)
      return -1;
    // Estimates of hostile formats stay far below overflow: each character adds at most 1007.
    estimate = std::min(estimate, INT32_MAX / 2);
  }
}

bool CheckLabelFormat(const Axis &axis, const char *format, char *message, size_t room) {
  // The axis may name only itself as a source: a Y axis has kind 1 and gets the set "yY".
  const int kind = NeighbourDirection(axis, 0);
  const char pair[3] = {static_cast<char>('x' + kind), static_cast<char>('X' + kind), 0};
  uint32_t flags;
  return CheckLabelFormat(flags, message, room, format, pair) >= 0;
}

// Counts the two characters backslash and 'n', starting again at each "%|": "a\nb\nc%|d" gives 2.
// Stepping over both characters of a pair keeps an escaped backslash before an 'n' from counting.
int32_t LabelFormatLineBreaks(const char *format) {
  int32_t most = 0, count = 0;
  for (const char *p = format ? format : ""; *p; ++p) {
    if (p[0] == '%' && (p[1] == '%' || p[1] == '|')) {
      if (p[1] == '|')
        count = 0;
      ++p;
    } else if (p[0] == '\\' && p[1]) {
      count += p[1] == 'n';
      most = std::max(most, count);
      ++p;
    }
  }
  return most;
}

bool LabelFormatHasPowerForm(const char *format) {
  for (const char *p = format ? format : ""; *p; ++p) {
    if (*p != '%')
      continue;
    const char *q = p + 1;
    // Stops at the type letter or date bracket, so a '^' that is only text behind the conversion
    // does not count.
    while (*q && !std::strchr("feEgGpP[%", *q) && *q != '^')
      ++q;
    if (*q == '^')
      return true;
    if (*q == '%' && q == p + 1)
      p = q; // "%%" is no conversion
  }
  return false;
}

// ---- expansion ----------------------------------------------------------------------

struct LabelFactory::Source {
  double value = 0;
  bool raw = false;        // unscaled value
  bool logDisplay = false; // displayed exponent of a logarithmic axis
  bool failed = false;     // a failed expression: its text stands in the label
  char typeLetter = 0;     // 'i'/'I' standing alone: source and integer type at once
};

namespace {

// Largest output buffer reserved from an estimate; longer labels still grow as needed.
constexpr size_t kReserveLimit = 4096;

// Writes a number into an expression: non-finite values as the language's special texts, a
// sign merged with a sign just before it.
void PutExpressionNumber(std::string &expr, double v) {
  char number[40];
  if (!FormatSpecial(number, v))
    std::snprintf(number, sizeof number, "%.13lg", v);
  const char *digits = number;
  // Keeps two signs from standing side by side: "3-" followed by -2 becomes "3 +2", and "3+"
  // followed by -2 becomes "3 -2".
  if ((number[0] == '+' || number[0] == '-') && !expr.empty() &&
      (expr.back() == '+' || expr.back() == '-')) {
    const char merged = expr.back() == number[0] ? '+' : '-';
    expr.back() = ' ';
    expr += merged;
    ++digits;
  }
  expr += digits;
}

// An integer conversion with at most three digits of width and precision, else null.
bool SafeIntegerSpec(const char *conv) {
  const char *p = conv + 1;
  while (*p && std::strchr("+- #", *p))
    ++p;
  const char *start = p;
  while (std::isdigit(static_cast<unsigned char>(*p)))
    ++p;
  if (p - start > 3)
    return false;
  if (*p == '.') {
    start = ++p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
      ++p;
    if (p - start > 3)
      return false;
  }
  // The type letter must end the text. A length modifier or anything behind it would no longer
  // match the single int that PutNumber passes.
  return p[0] && std::strchr("ixX", p[0]) && !p[1];
}

} // namespace

// The contexts and the style are kept by address and must outlive the factory. Without contexts
// the count is 0, so there is no current axis and axis letters give the value 0.
LabelFactory::LabelFactory(LabelContext *contexts, int32_t count, const LabelStyle &labelStyle)
    : lists(contexts), listCount(contexts ? count : 0), style(labelStyle) {
  text.reserve(200);
}

// Must run before Expand. The letter set is replaced even when the format is refused, and text
// then holds the message instead of a label.
int32_t LabelFactory::Compile(const char *format, const char *letters) {
  letterSet = letters ? letters : kAxisLetters;
  const size_t length = format ? std::strlen(format) : 0;
  char message[200];
  uint32_t flags;
  const int32_t estimate =
      CheckLabelFormat(flags, message, sizeof message, format, letterSet.c_str());
  if (estimate < 0) {
    text = message;
    return -1;
  }
  // Reserves for the longer of the two guesses: a format of 20 bytes with an estimate of 18 gets
  // 120.
  text.reserve(std::min(std::max(length + 100, static_cast<size_t>(estimate)), kReserveLimit));
  return estimate;
}

bool LabelFactory::IsSourceLetter(char c) const {
  return IsAxisLetter(c) && letterSet.find(c) != std::string::npos;
}

const Axis *LabelFactory::CurrentAxis() const {
  return current >= 0 && current < listCount ? lists[current].axis : nullptr;
}

double LabelFactory::GetValue(bool raw, char letter) {
  if (Upper(letter) == 'I') {
    // With three contexts X uses label number 0 and both Y and Z number 1; with two or fewer the
    // minimum never exceeds 0, so number 0 serves them all. 'I' counts one higher than 'i'.
    const int32_t k = std::clamp(std::min(current, listCount - 2), 0, 1);
    return index[k] + (letter == 'I' ? 1.0 : 0.0);
  }
  if (current < 0 || current >= listCount)
    return 0;
  const LabelContext &c = lists[current];
  // Contexts hold display values, so the unscaled value is computed back through the axis.
  return raw && c.axis ? c.axis->FromDisplay(c.value) : c.value;
}

void LabelFactory::SetFraction(int32_t i, double f) {
  if (i >= 0 && i < listCount && lists[i].axis)
    lists[i].value = lists[i].axis->DisplayFromFraction(f);
}

const char *LabelFactory::ReadSource(const char *p, bool dataLabels, Source &source) {
  auto select = [this](char letter) {
    // Letters beyond the last context fall back to it, so 'Z' selects context 1 when there are
    // two; the outer max gives 0 when there are none.
    current = std::max(0, std::min(Upper(letter) - 'X', listCount - 1));
  };
  auto take = [&](bool raw, char letter) {
    source.raw = raw;
    source.value = GetValue(raw, letter);
    const Axis *axis = CurrentAxis();
    // A display value on a logarithmic axis is an exponent, which the formatting has to know; an
    // unscaled value is already the plain number.
    source.logDisplay = !raw && axis && axis->IsLog();
  };
  if (*p == '(')
    return Expression(p, source);
  if (*p == 'i' || *p == 'I') {
    if (IsAxisLetter(p[1])) {
      select(p[1]);
      source.value = GetValue(false, p[0]);
      // A label number is a plain count; raw keeps the automatic label from reading it as an
      // exponent on a logarithmic axis.
      source.raw = true;
      return p + 2;
    }
    source.value = GetValue(false, p[0]);
    source.raw = true;
    // The letter is source and type at once, so p stays on it and PutNumber steps over it.
    source.typeLetter = p[0];
    return p;
  }
  if ((*p == '+' || *p == '-') && dataLabels && IsAxisLetter(p[1])) {
    select(p[1]);
    // The sign itself is passed as the letter, so that an overriding GetValue can tell error
    // values from coordinates; the case of the axis letter selects raw.
    take(std::isupper(static_cast<unsigned char>(p[1])) != 0, p[0]);
    return p + 2;
  }
  if (IsSourceLetter(*p)) {
    select(*p);
    take(std::isupper(static_cast<unsigned char>(*p)) != 0, *p);
    return p + 1;
  }
  // No source named: the axis chosen last is used again, so "%.2f" after "%y.2f" also shows Y.
  take(false, static_cast<char>('x' + current));
  return p;
}

// Replaces the sources in the bracket by their numbers and has the result evaluated as text.
// Returns the place behind the bracket, where the number part begins.
const char *LabelFactory::Expression(const char *p, Source &source) {
  const char *open = p + 1;
  const char *close = FindClosing(open, '(');
  if (!close) {
    text += open;
    source.failed = true;
    return open + std::strlen(open);
  }
  std::string expr;
  bool logUsed = false;
  for (const char *q = open; q < close; ++q) {
    const char c = *q;
    // Only a letter standing alone is a source: in "x+exp(x)" the first and last x are replaced,
    // the one inside "exp" is not, and a letter before '(' is a function name.
    const bool alone = (q == open || !IsNameChar(q[-1])) && !IsNameChar(q[1]) && q[1] != '(';
    if (alone && (c == 'i' || c == 'I')) {
      PutExpressionNumber(expr, GetValue(false, c));
    } else if (alone && IsSourceLetter(c)) {
      current = std::max(0, std::min(Upper(c) - 'X', listCount - 1));
      const bool raw = std::isupper(static_cast<unsigned char>(c)) != 0;
      double v = GetValue(raw, c);
      const Axis *axis = CurrentAxis();
      if (!raw && axis && axis->IsLog()) {
        // Expressions calculate with values, not exponents: a displayed 2 enters as 100. For
        // "x*10" the result 1000 is turned back below into the exponent 3.
        v = std::pow(10.0, v);
        logUsed = true;
      }
      PutExpressionNumber(expr, v);
    } else {
      expr += c;
    }
  }
  double d = 0;
  if (EvaluateExpressionText(expr.c_str(), env, &d, 0)) {
    // The expression's own text stands in the label; PutNumber then only skips the rest of the
    // conversion.
    text.append(open, close);
    source.failed = true;
  } else if (logUsed && d > 0) {
    source.value = std::log10(d);
    source.logDisplay = true;
  } else {
    source.value = d;
    // A result of 0 or less has no logarithm, so it is marked raw and shown as a plain number.
    source.raw = logUsed;
  }
  return close + 1;
}

// Writes one value and moves p behind the conversion. This also happens for a failed source, since
// Expand goes on from p and would otherwise copy the format characters as text.
void LabelFactory::PutNumber(const char *&p, const Source &source) {
  char conv[kFormatSpecRoom];
  char out[kFormatValueRoom];
  const Axis *axis = CurrentAxis();
  if (*p == '[') {
    ParseFormatSpec(conv, p, false);
    while (*p && *p != ']')
      ++p;
    if (*p)
      ++p;
    if (!source.failed) {
      FormatValue(out, conv, source.value, 0, source.logDisplay,
                  axis ? axis->ZeroTolerance(true) : 0.0);
      text += out;
    }
    return;
  }
  char type;
  char caret = 0;
  if (source.typeLetter) {
    // The letter was the source as well, so there is no number part to parse.
    std::snprintf(conv, sizeof conv, "%%i");
    type = source.typeLetter;
    ++p;
  } else {
    caret = ParseFormatSpec(conv, p, true);
    type = *p;
    if (*p)
      ++p;
  }
  if (source.failed)
    return;
  if (type == '!') {
    // A raw value must not be read as an exponent, whatever the axis; '^' asks for the power form.
    const int32_t flags = (caret ? LabelForcePower : 0) | (source.raw ? LabelPlainNumber : 0);
    if (axis) {
      LabelContext &c = lists[current];
      LabelText(*axis, style, out, sizeof out, source.value, c, flags);
    } else {
      FormatValue(out, "%g", source.value);
      // LabelText sets the decimal character itself, this form without an axis does not.
      style.LocalizeDecimal(out);
    }
    text += out;
  } else if (type && std::strchr(kNumberTypes, type)) {
    FormatValue(out, conv, source.value, caret, source.logDisplay,
                axis ? axis->ZeroTolerance(true) : 0.0);
    if (caret)
      style.LocalizeMultiply(out);
    style.LocalizeDecimal(out);
    text += out;
  } else if (type && std::strchr("iIxX", type)) {
    double v = source.logDisplay ? std::pow(10.0, source.value) : source.value;
    // Converting a double outside the int range is undefined, so it is clamped first: 3e10 becomes
    // 2147483647. Fractions are cut towards zero, -2.9 to -2, and non-finite values give 0.
    v = std::isfinite(v) ? std::trunc(std::clamp(v, double(INT_MIN), double(INT_MAX))) : 0;
    char *letter = conv + std::strlen(conv) - 1;
    // printf has no conversion 'I'.
    if (*letter == 'I')
      *letter = 'i';
    // A specification that fails the test, for instance with four digits of width, is replaced by
    // the bare conversion.
    if (!SafeIntegerSpec(conv))
      std::snprintf(conv, sizeof conv, type == 'x' || type == 'X' ? "%%%c" : "%%i",
                    type == 'X' ? 'X' : 'x');
    std::snprintf(out, sizeof out, conv, static_cast<int>(v));
    text += out;
  } else {
    text += conv;
  }
}

// Writes one alternative, ending at "%|" or the end of the text; picking the alternative is up to
// the caller.
void LabelFactory::Expand(const char *alternative, bool dataLabels) {
  text.clear();
  const char *p = alternative ? alternative : "";
  for (;;) {
    while (*p) {
      if (p[0] == '%') {
        if (p[1] == '%') {
          text += '%';
          p += 2;
          continue;
        }
        // A '%' as the very last character is plain text, as it is for the checker.
        if (p[1])
          break;
      } else if (p[0] == '\\' && p[1]) {
        // Copies the backslash here and the character behind it below, so "\%" starts no
        // conversion.
        text += *p++;
      }
      text += *p++;
    }
    if (!*p || p[1] == '|')
      return;
    Source source;
    p = ReadSource(p + 1, dataLabels, source);
    PutNumber(p, source);
  }
}
