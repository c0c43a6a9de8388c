/*
 * Reads lines from a file or from memory into one line buffer and scans that buffer from pos
 * onward. ReadLine resets pos and counts lineIndex; the Skip, Match and Scan steps then move pos
 * within the current line. ScanNumber also records where data was found and, when the line allows
 * it, the decimal character. A line must have been read before scanning means anything.
 */
#include "base/text/text_scanner.h"

#include "base/datafile/ascii_file.h"
#include "base/text/float_specials.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

namespace {
constexpr uint32_t kFirstLineRoom = 200;
constexpr uint32_t kLineGrowth = 1000;
// Starting from 200, the room grows to 1200, 2200 and so on up to 10200, so a line then holds at
// most 10199 characters.
constexpr uint32_t kLastGrowingRoom = 10000;

bool IsWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
} // namespace

TextScanner::TextScanner(AsciiFile *source) : file(source), line(kFirstLineRoom - 1) {}

// Only the pointer is kept, so the text must outlive the scanner.
TextScanner::TextScanner(const char *source) : text(source), line(kFirstLineRoom - 1) {}

bool TextScanner::ReadMemoryLine() {
  if (!text || !text[textPos])
    return false;
  // The room grows by 1000 while it is at most 10000; a longer line is cut and its rest
  // becomes the next line.
  uint32_t room = line.size < kFirstLineRoom ? kFirstLineRoom : line.size;
  std::string buffer;
  const char *p = text + textPos;
  for (;;) {
    const char c = *p;
    if (c == 0)
      break;
    // CR LF, LF CR and a run of CRs with an optional LF each count as one line end.
    if (c == '\n' || c == '\r') {
      ++p;
      if (c == '\r')
        while (*p == '\r')
          ++p;
      if ((c == '\r' && *p == '\n') || (c == '\n' && *p == '\r'))
        ++p;
      break;
    }
    if (buffer.size() + 1 >= room) {
      if (room > kLastGrowingRoom)
        break;
      room += kLineGrowth;
    }
    buffer.push_back(c);
    ++p;
  }
  textPos = static_cast<int32_t>(p - text);
  if (line.size < room)
    line.Reserve(room - 1);
  line.Assign(buffer.c_str());
  return true;
}

bool TextScanner::ReadLine() {
  pos = 0;
  if (file) {
    if (file->ReadLine(line))
      return false;
    // A last line without a line end is still delivered; only an empty one at the end of the file
    // stops the reading.
    if (file->endOfFile && line.Length() == 0)
      return false;
  } else if (!ReadMemoryLine()) {
    line.Assign("");
    return false;
  }
  ++lineIndex;
  return true;
}

bool TextScanner::NextDataLine() {
  while (ReadLine()) {
    const char *s = Line();
    int32_t i = 0;
    while (s[i] && IsWhite(s[i]))
      ++i;
    if (s[i]) {
      pos = i;
      return true;
    }
  }
  return false;
}

char TextScanner::TrimSeparators(char hint) {
  if (!line.text)
    return hint;
  size_t n = std::strlen(line.text);
  while (n > 0 && (line.text[n - 1] == ',' || line.text[n - 1] == ';')) {
    if (hint == 0)
      hint = line.text[n - 1];
    line.text[--n] = 0;
  }
  // The scan position may have stood on a removed separator.
  if (pos > static_cast<int32_t>(n))
    pos = static_cast<int32_t>(n);
  return hint;
}

bool TextScanner::ScanNumber(double &value, char hint) {
  const char *s = Line();
  const char *start = s + pos;
  while (IsWhite(*start))
    ++start;
  const char *end = start;
  value = StrtodSpecial(start, &end);
  if (end == start) {
    // Text such as ",5" or "-,5" counts as a number with a decimal comma, unless the comma is
    // known to separate fields.
    if (hint == ',')
      return false;
    const char *p = start;
    while (*p == '+' || *p == '-')
      ++p;
    if (*p == ',' && IsDigit(p[1])) {
      dataLine = lineIndex;
      decimal = ',';
      return true;
    }
    return false;
  }
  // A letter or '_' right behind the digits, as in "3rd", makes it a word. "1/cm" needs its own
  // test because '/' is neither.
  if (IsAlpha(*end) || *end == '_' || strncasecmp(start, "1/cm", 4) == 0)
    return false;

  dataLine = lineIndex;
  pos = static_cast<int32_t>(end - s);
  const char *q = end;
  bool dot;
  if (*q == '.') {
    ++q;
    while (IsDigit(*q))
      ++q;
    dot = std::strchr(q, '.') != nullptr;
  } else {
    dot = std::strchr(end, '.') != nullptr;
  }
  // A point inside the number, or a comma known as separator, settles it.
  if (hint == ',' || std::memchr(start, '.', static_cast<size_t>(end - start))) {
    decimal = '.';
    return true;
  }
  // Reads on as if the comma were a decimal one and judges by what follows: "1,5,2" has a second
  // comma, so the commas separate fields and the decimal is '.'; "1,5;2" and "1,5 2" give ','.
  if (*q == ',') {
    const char *r = q + 1;
    const char *digits = r;
    while (IsDigit(*r))
      ++r;
    const bool hadDigits = r != digits;
    if (*r == 'e' || *r == 'E') {
      const char *x = r + 1;
      if (*x == '+' || *x == '-')
        ++x;
      // An exponent counts only with a digit in it.
      if (IsDigit(*x)) {
        while (IsDigit(*x))
          ++x;
        r = x;
      }
    }
    while (IsWhite(*r))
      ++r;
    if (*r == ',' || *r == '.') {
      decimal = '.';
      return true;
    }
    if (hadDigits || *r == ';') {
      decimal = ',';
      return true;
    }
  }
  // The rest of the line decides. A later point means '.', and a line without a comma leaves the
  // matter open. A comma right behind the number, as in "1, 5", is a decimal one only if the line
  // also has a ';'. A comma further on, as in "3 1,5", means ','.
  if (dot)
    decimal = '.';
  else if (!std::strchr(s, ','))
    ; // undecided
  else if (q == end && *q == ',')
    decimal = std::strchr(s, ';') ? ',' : decimal;
  else
    decimal = ',';
  return true;
}

int TextScanner::MatchKeyword(const ScanKeyword *table) {
  const char *s = Line() + pos;
  for (const ScanKeyword *entry = table; entry && entry->text; ++entry) {
    const size_t n = std::strlen(entry->text);
    if (n == 0 || strncasecmp(s, entry->text, n) != 0)
      continue;
    // Rejects a match that ends inside a word; a keyword ending in punctuation may be followed by
    // a letter.
    if (IsAlnum(s[n - 1]) && IsAlnum(s[n]))
      continue;
    pos += static_cast<int32_t>(n);
    return entry->flags;
  }
  return -1;
}

// The current line, pos and decimal stay as they are until the next ReadLine or ScanNumber changes
// them.
void TextScanner::Rewind() {
  if (file)
    file->Seek(0);
  else
    textPos = 0;
  lineIndex = -1;
}

char TextScanner::SkipSeparators() {
  const char *s = Line();
  while (s[pos] && (IsWhite(s[pos]) || s[pos] == ',' || s[pos] == ';'))
    ++pos;
  return s[pos];
}

char TextScanner::SkipBlanks() {
  const char *s = Line();
  while (s[pos] && IsWhite(s[pos]))
    ++pos;
  return s[pos];
}

char TextScanner::NextChar() {
  // At the end of the line pos stays put, so further calls return 0 again.
  const char c = Line()[pos];
  if (c)
    ++pos;
  return c;
}
