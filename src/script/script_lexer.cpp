/*
 * Splits a statement into tokens, one for each call of Next, which returns the token class and
 * leaves the details in name, symbol, number and offset. Start must come first: it makes an
 * upper-case copy of the text, and this is why the scanning code tests for capitals only. The copy
 * keeps every character at its place, so positions found in it are valid in the original line too.
 * One token can be pushed back, and an error code stays set until the next Start or Rewind for
 * FormatError to report.
 */
#include "script/script_lexer.h"

#include "base/text/new_str.h"
#include "script/script_context.h"
#include "script/symbol_table.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

using namespace symtab;

namespace {
// Indexed by error code, so the order is fixed: SetError(3) reports an unknown character and
// SetError(11) a name that is too long.
const char *const kMessages[17] = {
    "Interner Fehler (1)",
    "Zu viele Einträge in der Symboltabelle",
    "Unbekannter Ausdruck",
    "Unbekanntes Zeichen",
    "Operator erwartet",
    "')' erwartet (zu viele Parameter?)",
    "Unbekanntes Symbol",
    "Funktion erwartet",
    "'(' erwartet",
    "Weitere(r) Parameter erwartet",
    "']' erwartet",
    "Der Bezeichner ist zu lang",
    "Der Bezeichner wird schon verwendet",
    "OO-Notation ist an dieser Stelle nicht möglich",
    "Diese Funktion kann nur auf Objekte angewandt werden",
    "Bezeichner erwartet",
    "Kein gültiger Bezeichner",
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

// Column number after X, Y or Z: decimal digits only, no overflow; else -1.
int32_t ColumnNumber(const char *name) {
  if (name[0] != 'X' && name[0] != 'Y' && name[0] != 'Z')
    return -1;
  if (!name[1])
    return -1;
  // Counted in 64 bits and checked after each digit, so the sum cannot overflow before the test.
  // X12 gives 12, while X alone and X2147483648 give -1.
  int64_t n = 0;
  for (const char *p = name + 1; *p; ++p) {
    if (!IsDigit(*p))
      return -1;
    n = n * 10 + (*p - '0');
    if (n > std::numeric_limits<int32_t>::max())
      return -1;
  }
  return static_cast<int32_t>(n);
}
} // namespace

const char *ScriptLexer::ErrorMessage(int32_t code) {
  return code >= 0 && code < 17 ? kMessages[code] : kMessages[0];
}

void ScriptLexer::Start(const char *source, int32_t n) {
  size_t len = source ? std::strlen(source) : 0;
  if (n > 0 && static_cast<size_t>(n) < len)
    len = static_cast<size_t>(n);
  // Trailing blanks and semicolons are dropped, so the end of the text is the end of the last
  // token.
  while (len > 0 && (IsSpace(source[len - 1]) || source[len - 1] == ';'))
    --len;
  // The buffer only grows and may be longer than the current text; length, not its size, is the
  // limit for scanning.
  if (text.size() < len + 1)
    text.resize(len + 1);
  for (size_t i = 0; i < len; ++i) {
    const char c = source[i];
    text[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  text[len] = 0;
  length = static_cast<int32_t>(len);
  position = 0;
  error = 0;
  tokenStart = 0;
  symbol = 0;
  pushback = false;
  uncacheable = false;
  tokenClass = TokNothing;
  name[0] = 0;
}

// Goes back to the start of the same text. The upper-case copy and the uncacheable mark are kept.
void ScriptLexer::Rewind() {
  position = 0;
  error = 0;
  pushback = false;
  symbol = 0;
}

void ScriptLexer::Pushback() {
  // At the end of the text and after some errors name is empty, and then there is nothing to give
  // back.
  if (name[0])
    pushback = true;
}

char ScriptLexer::PeekChar() {
  if (pushback)
    return name[0];
  while (position < length && IsSpace(text[position]))
    ++position;
  return position < length ? text[position] : 0;
}

void ScriptLexer::SkipChar() {
  if (pushback)
    pushback = false;
  else if (position < length)
    ++position;
}

bool ScriptLexer::ExpectChar(char c) {
  // PeekChar answers 0 at the end of the text, so a 0 asked for must not count as a match.
  if (PeekChar() != c || c == 0)
    return false;
  SkipChar();
  return true;
}

int32_t ScriptLexer::IsColumnName() const { return ColumnNumber(name); }

int32_t ScriptLexer::LiteralAsName() const {
  if (tokenClass != TokText)
    return 0;
  char buf[16];
  // Reads from the upper-case copy, so the case of the literal does not matter. A literal of more
  // than 15 characters cannot be a symbol name and gives 0.
  int32_t i = offset, k = 0;
  while (i < length && text[i] != '"') {
    if (k == 15)
      return 0;
    buf[k++] = text[i++];
  }
  buf[k] = 0;
  return SymbolTable::Find(buf, kOps, kSfe);
}

int32_t ScriptLexer::Classify(int32_t index) {
  // An operator's token class is kept in its count field; for other symbols the range they lie in
  // decides. The range limits themselves belong to no class.
  if (index > kOps && index < kOpe)
    return SymbolTable::At(index).count;
  if (index > kScs && index < kSce)
    return TokConstant;
  if (index > kUis && index < kUie)
    return TokVariable;
  if (index > kUfs && index < kUfe)
    return TokUserFunction;
  if (index > kSfs && index < kSfe)
    return TokFunction;
  return TokNothing;
}

int32_t ScriptLexer::Next() {
  if (pushback) {
    pushback = false;
    return tokenClass;
  }
  symbol = 0;
  if (position > length) {
    name[0] = 0;
    return tokenClass = TokNothing;
  }
  // Repeats because a comment may be followed by blanks and further comments; a // inside a
  // literal is not seen here, as literals are consumed whole.
  for (;;) {
    while (position < length && IsSpace(text[position]))
      ++position;
    if (position + 1 < length && text[position] == '/' && text[position + 1] == '/') {
      while (position < length && text[position] != '\r' && text[position] != '\n')
        ++position;
      continue;
    }
    break;
  }
  tokenStart = position;
  const char *t = text.data();
  if (position >= length) {
    name[0] = 0;
    return tokenClass = TokEnd;
  }
  const char c = t[position];
  if (IsDigit(c) || c == '.') {
    double value = 0;
    // 0X1F gives 1 * 16 + 15 = 31. In binary numbers an apostrophe may separate digits, but only
    // before another digit: 0B1010'1 is 21.
    if (c == '0' && position + 1 < length && (t[position + 1] == 'X' || t[position + 1] == 'B')) {
      const bool hex = t[position + 1] == 'X';
      position += 2;
      for (; position < length; ++position) {
        const char d = t[position];
        if (hex && IsDigit(d))
          value = value * 16 + (d - '0');
        else if (hex && d >= 'A' && d <= 'F')
          value = value * 16 + (d - 'A' + 10);
        else if (!hex && (d == '0' || d == '1'))
          value = value * 2 + (d - '0');
        else if (!hex && d == '\'' && position + 1 < length &&
                 (t[position + 1] == '0' || t[position + 1] == '1'))
          continue;
        else
          break;
      }
    } else {
      const int32_t begin = position;
      while (position < length && IsDigit(t[position]))
        ++position;
      if (position < length && t[position] == '.') {
        ++position;
        while (position < length && IsDigit(t[position]))
          ++position;
      }
      // The exponent is taken only if a digit follows it. In 2E+A the number is 2, and E starts
      // the next token.
      if (position < length && t[position] == 'E') {
        int32_t p = position + 1;
        if (p < length && (t[p] == '+' || t[p] == '-'))
          ++p;
        if (p < length && IsDigit(t[p])) {
          while (p < length && IsDigit(t[p]))
            ++p;
          position = p;
        }
      }
      std::string digits(t + begin, t + position);
      value = std::strtod(digits.c_str(), nullptr);
    }
    number = value;
    symbol = kMissing;
    std::strcpy(name, "#");
    return tokenClass = TokNumber;
  }
  const ScriptContext *ctx = CurrentScriptContext();
  if (c == '"' && ctx && ctx->source) {
    // The offset points behind the opening quote. The content is not unpacked here: doubled quotes
    // remain, and literals separated only by blanks, such as "AB" "CD", are taken as one token. A
    // literal that is never closed runs to the end of the text.
    offset = position + 1;
    int32_t p = position + 1;
    for (;;) {
      while (p < length && t[p] != '"')
        ++p;
      if (p >= length)
        break;
      if (p + 1 < length && t[p + 1] == '"') {
        p += 2;
        continue;
      }
      int32_t q = p + 1;
      while (q < length && IsSpace(t[q]))
        ++q;
      if (q < length && t[q] == '"') {
        p = q + 1;
        continue;
      }
      p = p + 1;
      break;
    }
    position = p > length ? length : p;
    symbol = 4;
    std::strcpy(name, "\"");
    return tokenClass = TokText;
  }
  if (!IsLetter(c)) {
    // Pairs are tried before single characters, otherwise <= would be read as < followed by =.
    if (position + 1 < length) {
      static const char *const pairs[] = {"!=", "&&", "**", "*=", "++", "+=", "--",
                                          "-=", "/=", "<=", "==", ">=", "||"};
      for (const char *pair : pairs) {
        if (c == pair[0] && t[position + 1] == pair[1]) {
          name[0] = pair[0];
          name[1] = pair[1];
          name[2] = 0;
          position += 2;
          const int32_t i = SymbolTable::Find(name, kOps, kOpe);
          if (!i) {
            SetError(3);
            return tokenClass = TokNothing;
          }
          symbol = i;
          return tokenClass = Classify(i);
        }
      }
    }
    // Not-a-number and infinity need their sign to be read as numbers. The character after them
    // must not continue a word, so +INFO remains an operator and a name.
    if ((c == '+' || c == '-') && position + 3 < length) {
      const char *w = t + position + 1;
      const bool nan = std::strncmp(w, "NAN", 3) == 0, inf = std::strncmp(w, "INF", 3) == 0;
      const char after = position + 4 < length ? t[position + 4] : 0;
      if ((nan || inf) && !IsLetter(after) && !IsDigit(after)) {
        const double v = nan ? std::numeric_limits<double>::quiet_NaN()
                             : std::numeric_limits<double>::infinity();
        number = c == '-' ? -v : v;
        position += 4;
        symbol = kMissing;
        std::strcpy(name, "#");
        return tokenClass = TokNumber;
      }
    }
    name[0] = c;
    name[1] = 0;
    ++position;
    const int32_t i = SymbolTable::Find(name, kOps, kSfe);
    const int32_t cls = i ? Classify(i) : TokNothing;
    if (!cls) {
      SetError(3);
      return tokenClass = TokNothing;
    }
    symbol = i;
    return tokenClass = cls;
  }
  int32_t k = 0;
  while (position < length && IsNameChar(t[position])) {
    // A sixteenth character is an error, not a cut, so two long names cannot silently become the
    // same symbol.
    if (k == 15) {
      SetError(11);
      name[0] = 0;
      return tokenClass = TokNothing;
    }
    name[k++] = t[position++];
  }
  name[k] = 0;
  const int32_t i = SymbolTable::Find(name, kScs, kSfe);
  if (i) {
    const int32_t cls = Classify(i);
    if (cls) {
      symbol = i;
      return tokenClass = cls;
    }
  }
  // Reached only when the table gave no usable symbol, so a variable named X1 takes precedence
  // over column 1.
  const int32_t column = ColumnNumber(name);
  if (column >= 0) {
    offset = column;
    symbol = 4;
    return tokenClass = TokColumn;
  }
  // An unknown name is no error here: symbol stays 0 and the caller decides what it may mean.
  return tokenClass = TokName;
}

void ScriptLexer::FormatError(NewStr &target, const char *line) const {
  if (!error)
    return;
  const char *src = line ? line : text.data();
  const int32_t srcLen = static_cast<int32_t>(std::strlen(src));
  const char *prefix = "";
  int32_t start = 0, n = tokenStart + 10;
  // Shows the text up to ten characters past the start of the token. For a token at 100 that is
  // "..." and the 50 characters from 60 on; for one at 20, the first 30.
  if (tokenStart + 10 > 70) {
    prefix = "...";
    start = tokenStart - 40;
    n = 50;
  }
  // The line passed in may be shorter than the scanned text, and the start must not lie behind its
  // end.
  if (start > srcLen)
    start = srcLen;
  target.Format(static_cast<uint32_t>(n + 200), "\nSyntaxfehler:  %s%.*s...   <<--  %s", prefix, n,
                src + start, ErrorMessage(error));
}
