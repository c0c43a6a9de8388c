// Text functions: lengths, substrings, searching, trimming, character codes and numbers.

#include "base/array/arry.h"
#include "base/engine/element_convert.h"
#include "base/text/float_specials.h"
#include "base/text/new_str.h"
#include "script/script_operators.h"
#include "script/script_values.h"
#include "script/statements/statement_builtins.h"
#include "script/symbol_table.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Carries out the script's text built-ins on copies of their arguments: cutting, searching,
// trimming, character codes, SECTION, SCAN, REPLACE, and the text forms of + and /. Most handlers
// read through TextArg and answer through SetText; trimming, SUBST, CNVESC and REPLACE also call
// WriteBack, which updates the variable in object notation. Positions count bytes from 0. The one
// piece of shared state is gNumberReplace, the REPLACE handler already in the symbol table, so the
// array functions have to register before RegisterTextFunctions runs.
std::string TextArg(const ScriptValue &v) {
  NewStr s;
  SvTextOf(v, s);
  return s.text ? s.text : "";
}

// The size is passed along, so the end of the text does not depend on a closing NUL.
void SetText(ScriptValue &result, const std::string &s) {
  SvSetText(result, s.c_str(), static_cast<int64_t>(s.size()));
}

// Substring with the shared rules: a negative start counts from the end; count cut to the rest.
std::string Sub(const std::string &t, int64_t start, int64_t count, bool limited) {
  const int64_t len = static_cast<int64_t>(t.size());
  // A start before the beginning is moved to 0: with "abc", -5 gives -2 and then 0.
  if (start < 0)
    start = std::max<int64_t>(0, len + start);
  if (start > len)
    start = len;
  // Without a limit the count passed in is ignored and the whole rest is taken.
  if (!limited)
    count = len - start;
  // The start lies within 0 to len by now, so substr cannot throw; a negative count simply gives
  // empty text.
  count = std::min(count, len - start);
  if (count <= 0)
    return std::string();
  return t.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

void LenHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  SvSetNumber(r, static_cast<double>(TextArg(a[0]).size()));
}
void LeftHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  const std::string t = TextArg(a[0]);
  int64_t n = SvIntOf(a[1]);
  // A negative count drops characters from the end: for "abcdef" and -2, n becomes 4 and the
  // result is "abcd". If n is still negative, Sub returns empty text.
  if (n < 0)
    n += static_cast<int64_t>(t.size());
  SetText(r, Sub(t, 0, n, true));
}
void RightHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  const std::string t = TextArg(a[0]);
  const int64_t n = SvIntOf(a[1]);
  // "abcdef" with 2 starts at -2, that is at 4, and gives "ef". A negative count drops characters
  // from the front instead: -2 starts at 2 and gives "cdef".
  if (n >= 0)
    SetText(r, n == 0 ? std::string() : Sub(t, -n, n, true));
  else
    SetText(r, Sub(t, -n, 0, false));
}
void MidHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  // "abcdef" with 1 and 3 gives "bcd"; with -2 and 5 the count is cut to the rest and gives "ef".
  SetText(r, Sub(TextArg(a[0]), SvIntOf(a[1]), SvIntOf(a[2]), true));
}

// The arguments are text, start, pattern, with the optional start in the middle. The answer is a
// position from 0, or -1 if nothing is found.
void InstrHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  const std::string t = TextArg(a[0]);
  int32_t start = 0;
  SvOptional(a[1], start);
  const std::string pattern = TextArg(a[2]);
  const int64_t len = static_cast<int64_t>(t.size());
  int64_t answer = -1;
  if (start >= 0) {
    if (start <= len) {
      const size_t at = t.find(pattern, static_cast<size_t>(start));
      answer = at == std::string::npos ? -1 : static_cast<int64_t>(at);
    }
  } else {
    // A negative start looks for the last match that begins at or before len + start. For "abc" in
    // "abcabc", -1 gives limit 5 and answer 3, while -4 gives limit 2 and answer 0.
    const int64_t limit = len + start;
    if (limit >= 0) {
      size_t at = t.find(pattern);
      while (at != std::string::npos && static_cast<int64_t>(at) <= limit) {
        answer = static_cast<int64_t>(at);
        // Stepping on by a single byte lets overlapping matches count: "aa" is found in "aaa" at 0
        // and at 1.
        at = t.find(pattern, at + 1);
      }
    }
  }
  SvSetNumber(r, static_cast<double>(answer));
}

// Trimming functions write their result back in object notation.
void WriteBack(int32_t symbol, ScriptValue *a, const std::string &s) {
  // Only a variable that holds text is changed. In other cases nothing is written, and the caller
  // still returns the text as its result.
  if (symbol < 0 && SvIsVariableKind(a[0].kind) && a[0].kind == SvTextVar) {
    NewStr text(s.c_str());
    SymbolTable::MakeTextVariable(a[0], text);
  }
}

// Bit 1 of flags trims the front and bit 2 the end. Only blanks go; tabs and line ends stay.
void Trim(ScriptValue &r, int32_t symbol, ScriptValue *a, int flags) {
  std::string t = TextArg(a[0]);
  if (flags & 1)
    t.erase(0, t.find_first_not_of(' ') == std::string::npos ? t.size() : t.find_first_not_of(' '));
  if (flags & 2) {
    const size_t last = t.find_last_not_of(' ');
    // Without any character other than a blank, the whole text is erased.
    t.erase(last == std::string::npos ? 0 : last + 1);
  }
  WriteBack(symbol, a, t);
  SetText(r, t);
}
void TrimHandler(ScriptValue &r, int32_t s, ScriptValue *a, int32_t) { Trim(r, s, a, 3); }
void LTrimHandler(ScriptValue &r, int32_t s, ScriptValue *a, int32_t) { Trim(r, s, a, 1); }
void RTrimHandler(ScriptValue &r, int32_t s, ScriptValue *a, int32_t) { Trim(r, s, a, 2); }

void SubstHandler(ScriptValue &r, int32_t symbol, ScriptValue *a, int32_t) {
  std::string t = TextArg(a[0]);
  // Without a third argument the second one is a mode: 0 makes lower case, 1 upper case, and other
  // values change nothing. Only the letters A to Z are converted, so umlauts stay as they are.
  if (a[2].kind == SvMissing) {
    const int32_t mode = SvIntOf(a[1]);
    for (char &c : t) {
      if (mode == 0 && c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
      else if (mode == 1 && c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    }
  } else {
    // An argument that is not text becomes empty here and is then rejected by the length check.
    const std::string x = SvIsTextKind(a[1].kind) ? TextArg(a[1]) : std::string();
    const std::string y = SvIsTextKind(a[2].kind) ? TextArg(a[2]) : std::string();
    if (x.size() != 1 || y.size() != 1)
      throw ScriptTextError("Nur einzelne Zeichen können ersetzt werden!");
    std::replace(t.begin(), t.end(), x[0], y[0]);
  }
  WriteBack(symbol, a, t);
  SetText(r, t);
}

void CnvEscHandler(ScriptValue &r, int32_t symbol, ScriptValue *a, int32_t) {
  const std::string t = TextArg(a[0]);
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    // A backslash before an unknown letter, or at the very end, is copied as it is. Two
    // backslashes followed by n become one backslash and an n, because both are consumed together.
    if (t[i] == '\\' && i + 1 < t.size()) {
      const char d = t[i + 1];
      // The value 0 stands for "no known escape".
      const char c = d == '\\' ? '\\' : d == 'n' ? '\n' : d == 't' ? '\t' : d == 'r' ? '\r' : 0;
      if (c) {
        out += c;
        ++i;
        continue;
      }
    }
    out += t[i];
  }
  WriteBack(symbol, a, out);
  SetText(r, out);
}

void ChrHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  std::string out;
  if (SvIsArrayKind(a[0].kind)) {
    const Arry &array = SvArrayOf(a[0]);
    // Whatever the element type, the codes are read from a flat copy in double, in element order.
    Arry flat(array, ArrDouble, 0);
    const double *d = reinterpret_cast<const double *>(flat.FirstElementPtr());
    // Each element gives one byte, made from the low eight bits of its integer part: 321 gives the
    // same "A" as 65.
    for (uint32_t i = 0; i < flat.Count(); ++i)
      out += static_cast<char>(TruncToInt32(d[i]));
  } else {
    out += static_cast<char>(SvIntOf(a[0]));
  }
  SetText(r, out);
}

// Up to one character gives a number, with 0 for empty text; longer text gives an array with one
// code per byte. Codes are signed, so byte 0xE4 is -28, which CHR turns back into the same byte.
void CodeHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  const std::string t = TextArg(a[0]);
  if (t.size() <= 1) {
    SvSetNumber(r, t.empty() ? 0 : static_cast<signed char>(t[0]));
    return;
  }
  const uint32_t n = static_cast<uint32_t>(t.size());
  Arry *out = new Arry(ArrDouble, 1, &n);
  double *d = reinterpret_cast<double *>(out->FirstElementPtr());
  for (uint32_t i = 0; i < n; ++i)
    d[i] = static_cast<signed char>(t[i]);
  // The new array is not freed here but leaves with the result.
  SvSetTempArray(r, out);
}

void ValueHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  SvSetNumber(r, AtofSpecial(TextArg(a[0]).c_str()));
}

[[noreturn]] void Fail(const char *text) { throw ScriptTextError(text); }

void SectionHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t) {
  const std::string t = TextArg(a[0]);
  // With these defaults the call returns the first section without its separator.
  int32_t skip = 0, count = 1, mode = 1;
  SvOptional(a[1], skip);
  SvOptional(a[2], count);
  SvOptional(a[4], mode);
  bool anyLineEnd = false;
  std::string sep;
  if (a[3].kind == SvMissing) {
    anyLineEnd = true;
  } else if (SvIsTextKind(a[3].kind)) {
    sep = TextArg(a[3]);
  } else {
    // A numeric separator is either one of the negative codes for line ends or a character code:
    // 59 means ";". Code 0 leaves the separator empty.
    switch (const int32_t code = SvIntOf(a[3])) {
    case -1:
      anyLineEnd = true;
      break;
    case -2:
      sep = "\r\n";
      break;
    case -3:
      sep = "\n\r";
      break;
    case -4:
      sep = "\r";
      break;
    case -5:
      sep = "\n";
      break;
    default:
      if (code & 0xFF)
        sep.assign(1, static_cast<char>(code & 0xFF));
    }
  }
  // Without a separator the whole text is one section, so it is returned only if nothing is
  // skipped and at least something is asked for.
  if (!anyLineEnd && sep.empty()) {
    SetText(r, skip == 0 && count != 0 ? t : std::string());
    return;
  }
  // Next separator at or after pos: its position and length, npos when none is left.
  auto next = [&](size_t pos, size_t &length) {
    if (!anyLineEnd) {
      length = sep.size();
      return t.find(sep, pos);
    }
    // A line end has length 2 only if CR and LF stand together in either order. Two equal
    // characters in a row are two line ends with an empty section between them.
    const size_t at = t.find_first_of("\r\n", pos);
    length = 1;
    if (at != std::string::npos && at + 1 < t.size() && (t[at + 1] == '\r' || t[at + 1] == '\n') &&
        t[at + 1] != t[at])
      length = 2;
    return at;
  };
  size_t pos = 0, length = 0;
  for (int32_t i = 0; i < skip; ++i) {
    const size_t at = next(pos, length);
    // Skipping past the last section gives empty text.
    if (at == std::string::npos) {
      SetText(r, std::string());
      return;
    }
    pos = at + length;
  }
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    const size_t at = next(pos, length);
    // The last section has no separator behind it, so it takes the rest of the text, and a larger
    // count adds nothing.
    if (at == std::string::npos) {
      out.append(t, pos, std::string::npos);
      break;
    }
    out.append(t, pos, at - pos);
    // For "a;b;c" with count 2, mode 1 gives "a;b", mode 0 keeps the closing separator as well and
    // gives "a;b;", and a negative mode leaves out all separators and gives "ab".
    if (mode >= 0 && !(mode == 1 && i == count - 1))
      out.append(t, at, length);
    pos = at + length;
  }
  SetText(r, out);
}

// A character set of SCAN's "[...]" conversion; fmt points behind the "[".
struct CharSet {
  bool member[256] = {};
  bool invert = false;
  // Comparing with invert flips the answer for "[^...]". The cast keeps bytes above 127 from
  // becoming negative indexes.
  bool Has(char c) const { return member[static_cast<unsigned char>(c)] != invert; }
};

size_t ParseCharSet(const std::string &fmt, size_t i, CharSet &set) {
  // A range needs both ends among the digits, the capitals or the small letters. "[a-f]" gives six
  // members, whereas "[a-Z]" just gives a, the minus sign and Z.
  auto sameClass = [](char x, char y) {
    return (std::isdigit(static_cast<unsigned char>(x)) &&
            std::isdigit(static_cast<unsigned char>(y))) ||
           (x >= 'A' && x <= 'Z' && y >= 'A' && y <= 'Z') ||
           (x >= 'a' && x <= 'z' && y >= 'a' && y <= 'z');
  };
  if (i < fmt.size() && fmt[i] == '^') {
    set.invert = true;
    ++i;
  }
  while (i < fmt.size() && fmt[i] != ']') {
    char c = fmt[i];
    // The character behind a backslash is taken literally, which is how "]" can become a member.
    if (c == '\\' && i + 1 < fmt.size()) {
      set.member[static_cast<unsigned char>(fmt[i + 1])] = true;
      i += 2;
      continue;
    }
    if (i + 2 < fmt.size() && fmt[i + 1] == '-' && fmt[i + 2] != ']' && sameClass(c, fmt[i + 2]) &&
        c <= fmt[i + 2]) {
      for (int k = static_cast<unsigned char>(c); k <= static_cast<unsigned char>(fmt[i + 2]); ++k)
        set.member[k] = true;
      i += 3;
      continue;
    }
    set.member[static_cast<unsigned char>(c)] = true;
    ++i;
  }
  // The format ended without a closing bracket.
  if (i >= fmt.size())
    Fail("Ungültige Zeichensatzangabe!");
  return i; // at the "]"
}

void ScanHandler(ScriptValue &r, int32_t, ScriptValue *a, int32_t n) {
  if (n < 3)
    Fail("Diese Funktion erwartet mindestens 3 Parameter!");
  const std::string in = TextArg(a[0]);
  const std::string fmt = TextArg(a[1]);
  // Targets begin behind the input and the format; stored counts the values assigned and becomes
  // the result.
  int32_t target = 2, stored = 0;
  ScriptValue *run = nullptr; // array target being filled element by element
  uint64_t runIndex = 0;
  // An array being filled is reported once when its run ends, not after each element. This has to
  // happen before another target is taken and again at the end of the scan.
  auto endRun = [&] {
    if (run)
      SvNotifyWrite(*run, true);
    run = nullptr;
  };
  auto storeNumber = [&](double d) {
    // An array takes numbers until it is full, and the next number goes to the next argument: an
    // array of 2 with three "%d" leaves the third for the target behind it.
    if (run && runIndex < SvArrayOf(*run).Count()) {
      StoreArrayElement(SvArrayOf(*run), runIndex++, d);
      ++stored;
      return;
    }
    endRun();
    if (target >= n)
      Fail("Zu wenige Ziel-Parameter angegeben!");
    ScriptValue &t = a[target++];
    if (SvIsArrayKind(t.kind)) {
      Arry &array = SvArrayOf(t);
      run = &t;
      runIndex = 0;
      if (array.Count() > 0)
        StoreArrayElement(array, runIndex++, d);
      else
        Fail("Dieses Array ist nicht initialisiert!");
    } else {
      // A variable holding text is first turned into a number, so that the kind test below accepts
      // it.
      if (t.kind == SvTextVar)
        SymbolTable::MakeScalarVariable(t);
      if (t.kind != SvNumberRef && t.kind != SvElementRef)
        Fail("Ziel-Parameter kann keinen Zahlenwert aufnehmen!");
      SvStore(SvGet<void *>(t), d);
      if (t.kind == SvElementRef)
        SvNotifyWrite(t, false);
    }
    ++stored;
  };
  auto storeText = [&](const std::string &text) {
    // Text cannot go into an array, so it ends the run and takes an argument of its own.
    endRun();
    if (target >= n)
      Fail("Zu wenige Ziel-Parameter angegeben!");
    ScriptValue &t = a[target++];
    if (!SvIsVariableKind(t.kind))
      Fail("Die Zuweisung eines Strings ist hier nicht möglich!");
    NewStr value(text.c_str());
    SymbolTable::MakeTextVariable(t, value);
    // Empty text is assigned but not counted; it can come from a "[...]" set that matched nothing.
    if (!text.empty())
      ++stored;
  };
  auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  size_t ip = 0, fp = 0;
  while (fp < fmt.size()) {
    const char f = fmt[fp];
    // Literal characters, blanks included, must match exactly one for one, and the first mismatch
    // ends the scan. "%%" stands for one percent sign, so the format moves on by two and the input
    // by one.
    if (f != '%' || (fp + 1 < fmt.size() && fmt[fp + 1] == '%')) {
      if (ip >= in.size() || in[ip] != f)
        break;
      ++ip;
      fp += f == '%' ? 2 : 1;
      continue;
    }
    ++fp;
    // With "*" the input is read and converted but not stored, and it uses up no target.
    const bool keep = !(fp < fmt.size() && fmt[fp] == '*');
    if (!keep)
      ++fp;
    size_t width = std::string::npos;
    if (fp < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[fp]))) {
      width = 0;
      while (fp < fmt.size() && std::isdigit(static_cast<unsigned char>(fmt[fp])))
        width = width * 10 + static_cast<size_t>(fmt[fp++] - '0');
      if (width == 0)
        width = 1;
    }
    if (fp >= fmt.size())
      Fail("Ungültige Formatangabe!");
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[fp++])));
    // "%c" without a width stores the character's code as a number, while "%1c" goes on to the
    // text branch: for input "A" the first gives 65 and the second "A".
    if (letter == 'c' && width == std::string::npos) {
      if (ip >= in.size())
        break;
      const double code = static_cast<signed char>(in[ip++]);
      if (keep)
        storeNumber(code);
      continue;
    }
    if (letter == 's' || letter == 'c' || letter == '[') {
      CharSet set;
      if (letter == '[')
        fp = ParseCharSet(fmt, fp, set) + 1;
      // Only "%s" skips leading white space; "%c" and sets take it as part of the input.
      if (letter == 's')
        while (ip < in.size() && isSpace(in[ip]))
          ++ip;
      const size_t start = ip;
      while (ip < in.size() && ip - start < width) {
        if ((letter == 's' && isSpace(in[ip])) || (letter == '[' && !set.Has(in[ip])))
          break;
        ++ip;
      }
      // A set may match nothing and still store empty text, but "%s" and "%c" end the scan if no
      // input is left.
      if (ip == start && letter != '[')
        break;
      if (keep)
        storeText(in.substr(start, ip - start));
      continue;
    }
    int base = 0;
    bool floating = false, isUnsigned = false;
    switch (letter) {
    case 'e':
    case 'f':
    case 'g':
      floating = true;
      break;
    case 'd':
      base = 10;
      break;
    case 'u':
      base = 10;
      isUnsigned = true;
      break;
    case 'i':
      // With base 0 the prefix decides: "0x1F" gives 31 and "010" gives 8.
      base = 0;
      break;
    case 'o':
      base = 2;
      break;
    case 'x':
      base = 16;
      break;
    default:
      Fail("Ungültige Formatangabe!");
    }
    while (ip < in.size() && isSpace(in[ip]))
      ++ip;
    // Converting a cut copy enforces the width: "%3d" on "12345" reads 123 and leaves "45" for the
    // next conversion.
    const std::string piece = in.substr(ip, width);
    const char *begin = piece.c_str();
    const char *end = begin;
    double value = 0;
    if (floating) {
      value = StrtodSpecial(begin, &end);
    } else {
      char *e = nullptr;
      const long long v = std::strtoll(begin, &e, base);
      end = e;
      // The number is cut to 32 bits: "-1" gives 4294967295 with "%u", and "4294967295" gives -1
      // with "%d".
      value = isUnsigned ? static_cast<double>(static_cast<uint32_t>(v))
                         : static_cast<double>(static_cast<int32_t>(v));
    }
    // Nothing numeric was found, so the scan ends; targets filled before keep their values.
    if (end == begin)
      break;
    ip += static_cast<size_t>(end - begin);
    if (keep)
      storeNumber(value);
  }
  endRun();
  SvSetNumber(r, stored);
}

// Text forms of + (0), += (1), / (2) and /= (3).
void TextOperator(ScriptValue &result, ScriptValue *args, int32_t op) {
  ScriptValue &L = args[0], &R = args[1];
  NewStr left;
  SvTextOf(L, left);
  if (!left.text)
    left.Assign("");
  // Text + number drops that many leading characters: "abcdef" + 2 gives "cdef". A negative number
  // drops none, and one beyond the length gives empty text. The other operators need text on the
  // right.
  if (!SvIsTextKind(R.kind)) {
    if (op != 0)
      Fail("String-Parameter erwartet!");
    const int64_t len = static_cast<int64_t>(std::strlen(left.text));
    const int64_t cut = std::clamp<int64_t>(SvIntOf(R), 0, len);
    SvSetText(result, left.text + cut, len - cut);
    return;
  }
  NewStr right;
  SvTextOf(R, right);
  const char *rt = right.text ? right.text : "";
  // The + forms join both texts directly, while the / forms append list entries. A right side with
  // more than one entry adds its entries as a list instead of as a single one.
  if (op <= 1)
    left.AppendN(rt, static_cast<uint32_t>(std::strlen(rt)));
  else if (right.text && right.GetEntry(1))
    left.AddEntries(right.text);
  else
    left.AddEntry(rt);
  if (op == 1 || op == 3) {
    if (!SvIsVariableKind(L.kind))
      Fail("Die Zuweisung eines Strings ist hier nicht möglich!");
    // The variable gets a copy because left is still needed for the result.
    NewStr copy(left);
    SymbolTable::MakeTextVariable(L, copy);
  }
  SvSetText(result, left);
}

ScriptHandler gNumberReplace = nullptr; // the array form, registered by the array functions

void ReplaceHandler(ScriptValue &r, int32_t symbol, ScriptValue *a, int32_t n) {
  // A first argument that is not text goes to the REPLACE handler found at registration; without
  // one it is an error.
  if (!SvIsTextKind(a[0].kind)) {
    if (!gNumberReplace)
      Fail("String erwartet!");
    gNumberReplace(r, symbol, a, n);
    return;
  }
  std::string t = TextArg(a[0]);
  bool changed = true;
  if (SvIsTextKind(a[1].kind)) {
    const std::string pattern = TextArg(a[1]);
    const std::string with = TextArg(a[2]);
    int32_t count = 1;
    SvOptional(a[3], count);
    changed = false;
    size_t pos = 0;
    // At most count matches are replaced, one by default; an empty pattern replaces nothing.
    for (int32_t i = 0; i < count && !pattern.empty(); ++i) {
      const size_t at = t.find(pattern, pos);
      if (at == std::string::npos)
        break;
      t.replace(at, pattern.size(), with);
      // The search goes on behind the inserted text, so a replacement that contains the pattern is
      // not replaced again: "aa" with "a" to "ab" and count 2 gives "abab".
      pos = at + with.size();
      changed = true;
    }
  } else {
    // text, [start], [length], replacement: the replacement is the last given argument.
    int32_t last = n - 1;
    while (last > 0 && a[last].kind == SvMissing)
      --last;
    if (last < 1 || !SvIsTextKind(a[last].kind))
      Fail("String erwartet!");
    const std::string with = TextArg(a[last]);
    int32_t start = 0;
    // By default as many characters are overwritten as the replacement has: "abcdef", 2, "XY"
    // gives "abXYef". With length 0 the text is inserted instead and gives "abXYcdef".
    int32_t length = static_cast<int32_t>(with.size());
    if (last >= 2)
      SvOptional(a[1], start);
    if (last >= 3)
      SvOptional(a[2], length);
    const int64_t len = static_cast<int64_t>(t.size());
    // A negative start counts from the end, and both start and length are limited to the text, so
    // replace cannot throw for its position.
    int64_t s0 = start < 0 ? std::max<int64_t>(0, len + start) : std::min<int64_t>(start, len);
    const int64_t l0 = std::clamp<int64_t>(length, 0, len - s0);
    t.replace(static_cast<size_t>(s0), static_cast<size_t>(l0), with);
  }
  // Without a match the variable is left alone.
  if (changed)
    WriteBack(symbol, a, t);
  SetText(r, t);
}

} // namespace

void RegisterTextFunctions() {
  SymbolTable::SetHandler("SECTION", SectionHandler);
  SymbolTable::SetHandler("SCAN", ScanHandler);
  SetScriptTextOperator(TextOperator);
  if (const int32_t i = SymbolTable::IndexOf("REPLACE"); i > 0) {
    ScriptHandler &h = SymbolTable::At(i).handler;
    // On a repeated registration the entry is already ReplaceHandler; storing it in gNumberReplace
    // would make the handler call itself without end.
    if (h != ReplaceHandler) {
      gNumberReplace = h;
      h = ReplaceHandler;
    }
  }
  SymbolTable::SetHandler("LEN", LenHandler);
  SymbolTable::SetHandler("LEFT", LeftHandler);
  SymbolTable::SetHandler("RIGHT", RightHandler);
  SymbolTable::SetHandler("MID", MidHandler);
  SymbolTable::SetHandler("INSTR", InstrHandler);
  SymbolTable::SetHandler("TRIM", TrimHandler);
  SymbolTable::SetHandler("LTRIM", LTrimHandler);
  SymbolTable::SetHandler("RTRIM", RTrimHandler);
  SymbolTable::SetHandler("SUBST", SubstHandler);
  SymbolTable::SetHandler("CNVESC", CnvEscHandler);
  SymbolTable::SetHandler("CHR", ChrHandler);
  SymbolTable::SetHandler("CODE", CodeHandler);
  SymbolTable::SetHandler("VALUE", ValueHandler);
}
