/*
 * Reads and writes text tables through two buffers, one for bytes read ahead and one for text not
 * yet written. Reading is layered: RawByte refills the read buffer, GetChar unifies line ends,
 * ReadToken cuts fields and ReadValues turns them into numbers, dates or times. The logical
 * position is bufferFilePos_ plus readPos_, since the descriptor itself stands behind the buffer.
 * Writers append to pending_, which seeks, length queries and Close flush first. A memory text
 * uses the same read buffer, with memory_ set and no refill.
 */
#include "base/datafile/ascii_file.h"

#include "base/text/new_str.h"
#include "base/text/float_specials.h"
#include "base/text/text_routines.h"
#include "base/text/value_parse.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>
#include <unistd.h>

namespace {
constexpr int kCtrlZ = 26;

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsFieldSeparator(int c) { return IsBlank(c) || c == ',' || c == ';'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A field's number as StrtodSpecial reads it. Plain decimals (a minus, digits with one point,
// an exponent) go through from_chars: it gives the nearest double as strtod does, in a fraction
// of the time. Anything else, and a value out of range, takes strtod's way.
double FieldNumber(const char *text, const char **end) {
  const char *p = text + (*text == '-');
  const char *digits = p;
  while (IsDigit(*p))
    ++p;
  bool any = p > digits;
  if (*p == '.') {
    const char *fraction = ++p;
    while (IsDigit(*p))
      ++p;
    any = any || p > fraction;
  }
  if (any && (*p == 'e' || *p == 'E')) {
    // An exponent counts only with a digit after it: "3e" ends behind the 3, as strtod would end
    // it.
    const char *e = p + 1 + (p[1] == '+' || p[1] == '-');
    if (IsDigit(*e)) {
      while (IsDigit(*e))
        ++e;
      p = e;
    }
  }
  double value;
  if (any && *p != 'x' && *p != 'X') { // "0x..." is strtod's hexadecimal number
    const std::from_chars_result r = std::from_chars(text, p, value);
    if (r.ec == std::errc() && r.ptr == p) {
      *end = p;
      return value;
    }
  }
  return StrtodSpecial(text, end);
}
} // namespace

AsciiFile::AsciiFile() : missingValue(QuietNan()) {}

AsciiFile::~AsciiFile() { Close(false); }

void AsciiFile::ResetState() {
  endOfFile = false;
  lastError = 0;
  lineHasValues = false;
}

void AsciiFile::DropSource() {
  memory_ = false;
  bufferFilePos_ = 0;
  readPos_ = 0;
  validCount_ = 0;
}

const char *AsciiFile::Create(const char *name, int mode) {
  pending_.clear();
  ResetState();
  DropSource();
  return DataFile::Create(name, mode);
}

// The flush comes first because pending text belongs to the file that the base class is about to
// replace.
const char *AsciiFile::Open(const char *name, bool update) {
  FlushWrites();
  ResetState();
  DropSource();
  return DataFile::Open(name, update);
}

const char *AsciiFile::Attach(int fd) {
  FlushWrites();
  ResetState();
  DropSource();
  return DataFile::Attach(fd);
}

const char *AsciiFile::OpenMemory(const char *source, size_t len) {
  Close(written);
  pending_.clear();
  ResetState();
  DropSource();
  if (len >= 0xFFFFFFFFu)
    return DataFileErrorText(DFE_STRING_TOO_LONG);
  try {
    if (buffer_.Capacity() < len)
      buffer_.Alloc(len);
  } catch (const std::bad_alloc &) {
    return DataFileErrorText(DFE_STRING_TOO_LONG);
  }
  if (len)
    std::memcpy(buffer_.Data(), source, len);
  validCount_ = static_cast<uint32_t>(len);
  memory_ = true;
  return nullptr;
}

const char *AsciiFile::Detach() {
  FlushWrites();
  DropSource();
  return DataFile::Detach();
}

bool AsciiFile::IsOpen() const { return memory_ || DataFile::IsOpen(); }

const char *AsciiFile::Close(bool writeHeader) {
  // A failed flush is remembered by the base, which then drops the new file.
  FlushWrites();
  DropSource();
  return DataFile::Close(writeHeader);
}

void AsciiFile::Discard() {
  pending_.clear();
  DropSource();
  DataFile::Discard();
}

int64_t AsciiFile::Length() {
  if (memory_)
    return validCount_;
  FlushWrites();
  return DataFile::Length();
}

// Pending text was written earlier and must reach the file first; if that fails, data is not
// written. FlushCode calls the base version by name, so this override does not recurse.
DataFileError AsciiFile::WriteCode(const void *data, uint64_t n) {
  if (!pending_.empty())
    if (const DataFileError code = FlushCode())
      return code;
  return DataFile::WriteCode(data, n);
}

bool AsciiFile::FillBuffer() {
  if (memory_ || handle <= 0) {
    endOfFile = true;
    return false;
  }
  FlushWrites();
  if (!buffer_.Data())
    buffer_.Alloc(kReadBufferSize);
  // The descriptor's offset is the file position of the buffer's first byte. Where it cannot be
  // asked for, as on a pipe, the previous position advances by the bytes just used up, which is
  // why validCount_ is cleared only afterwards.
  const off_t here = ::lseek(handle, 0, SEEK_CUR);
  bufferFilePos_ = here < 0 ? bufferFilePos_ + validCount_ : here;
  readPos_ = 0;
  validCount_ = 0;
  ssize_t got;
  do
    got = ::read(handle, buffer_.Data(), kReadBufferSize);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    lastError = errno ? errno : EIO;
    got = 0;
  }
  validCount_ = static_cast<uint32_t>(got);
  if (got == 0) {
    endOfFile = true;
    return false;
  }
  return true;
}

int AsciiFile::RawByte() {
  if (readPos_ >= validCount_) {
    if (memory_) {
      endOfFile = true;
      return -1;
    }
    if (!FillBuffer())
      return -1;
  }
  return buffer_[readPos_++];
}

// One step back works after a successful RawByte even when that refilled the buffer, because
// readPos_ is then at least 1.
void AsciiFile::Unget() {
  if (readPos_ > 0)
    --readPos_;
}

int64_t AsciiFile::LogicalPosition() const { return bufferFilePos_ + readPos_; }

// Back to a position read earlier, inside the buffer when possible.
void AsciiFile::Reposition(int64_t pos) {
  endOfFile = false;
  if (pos >= bufferFilePos_ && pos <= bufferFilePos_ + validCount_) {
    readPos_ = static_cast<uint32_t>(pos - bufferFilePos_);
    return;
  }
  if (!memory_ && handle > 0) {
    readPos_ = validCount_ = 0;
    bufferFilePos_ = pos;
    ::lseek(handle, static_cast<off_t>(pos), SEEK_SET);
  }
}

int64_t AsciiFile::Seek(int64_t pos) {
  FlushWrites();
  ResetState();
  if (memory_) {
    if (validCount_ == 0)
      return -1;
    // Clamped to an existing byte: in a text of 10 bytes, positions 10 and above become 9 and
    // negative ones 0.
    readPos_ = static_cast<uint32_t>(pos < 0 ? 0 : (pos >= validCount_ ? validCount_ - 1 : pos));
    return readPos_;
  }
  if (validCount_ == 0)
    return DataFile::Seek(pos);
  // Going through Skip keeps the buffer when the target lies inside it. After reading to 5000 in a
  // buffer starting at 0, Seek(100) only sets readPos_ to 100.
  return Skip(pos - LogicalPosition());
}

int64_t AsciiFile::Skip(int64_t n) {
  FlushWrites();
  if (memory_) {
    if (validCount_ == 0)
      return -1;
    const int64_t target = static_cast<int64_t>(readPos_) + n;
    readPos_ =
        static_cast<uint32_t>(target < 0 ? 0 : (target >= validCount_ ? validCount_ - 1 : target));
    endOfFile = false;
    return readPos_;
  }
  if (validCount_ == 0)
    return DataFile::Skip(n);
  const int64_t target = static_cast<int64_t>(readPos_) + n;
  if ((n > 0 && target < validCount_) || (n <= 0 && target >= 0)) {
    readPos_ = static_cast<uint32_t>(target);
    endOfFile = false;
    return LogicalPosition();
  }
  // Computed before the buffer is emptied, since LogicalPosition depends on readPos_.
  const int64_t pos = LogicalPosition() + n;
  readPos_ = validCount_ = 0;
  if (pos < 0)
    return -1;
  bufferFilePos_ = pos;
  endOfFile = false;
  return DataFile::Seek(pos);
}

int AsciiFile::GetChar() {
  const int c = RawByte();
  if (c < 0)
    return 0;
  if (c == kCtrlZ) {
    endOfFile = true;
    return 0;
  }
  // 0 is the answer for the end of the data, so a zero byte must be given as something else.
  if (c == 0)
    return ' ';
  if (c != 13 && c != 10)
    return c;
  // One byte is looked at beyond the line end. CR LF, LF CR and a run of CRs with or without a
  // final LF each count as one line end; LF LF counts as two, because the second is put back.
  int next = RawByte();
  if (c == 13)
    while (next == 13)
      next = RawByte();
  if (next < 0) {
    endOfFile = false; // the line end itself was there
    return '\n';
  }
  if ((c == 13 && next == 10) || (c == 10 && next == 13))
    return '\n';
  Unget();
  return '\n';
}

int AsciiFile::NextFieldChar() {
  for (;;) {
    const int c = GetChar();
    if (c == 0 || c == '\n')
      return 0;
    if (!IsFieldSeparator(c))
      return c;
  }
}

int AsciiFile::ReadToken() {
  text[0] = 0;
  int c = NextFieldChar();
  if (c == 0)
    return lastError ? 4 : 0;
  int length = 0;
  for (;;) {
    // The decimal character is stored as a point, so FieldNumber sees one notation. With ','
    // chosen, "1,5;2" gives "1.5" ended by ';'.
    text[length++] = static_cast<char>(c == decimalChar ? '.' : c);
    // Room is kept for the closing zero. The rest of an overlong field stays unread and comes as
    // the next field.
    if (length == kTextRoom - 1) {
      text[length] = 0;
      return c;
    }
    c = GetChar();
    if (c == 0) {
      text[length] = 0;
      return lastError ? 0 : '\n';
    }
    if (c == '\n')
      break;
    if (c != decimalChar && IsFieldSeparator(c))
      break;
  }
  text[length] = 0;
  return c;
}

const char *AsciiFile::ErrorText() const {
  return lastError ? DataFileErrorText(lastError) : nullptr;
}

const char AsciiFile::kLongLine[] = "Eine Zeile enthält mehr als 268435456 Zeichen!";

const char *AsciiFile::ReadLine(NewStr &str) {
  static_assert(kLongestLine == 268435456, "kLongLine names the bound");
  lineHasValues = false;
  std::string line;
  for (;;) {
    const int c = GetChar();
    if (c == '\n' || (c == 0 && (endOfFile || lastError)))
      break;
    if (!c)
      continue;
    if (line.size() >= kLongestLine) {
      // Refused at once: a line without end (a growing file, a device) is never read whole.
      str.Assign("");
      return kLongLine;
    }
    if (line.size() == line.capacity()) // doubling, but never past the bound
      line.reserve(std::min<size_t>(std::max<size_t>(2 * line.size(), 256), kLongestLine));
    line.push_back(static_cast<char>(c));
  }
  // Rounds up to the next hundred above the length, so there is room for the closing zero: 250
  // characters give 300, and 100 give 200.
  const uint32_t room = static_cast<uint32_t>((line.size() / 100 + 1) * 100);
  if (str.size < room)
    str.Reserve(room - 1);
  str.Assign(line.c_str());
  return ErrorText();
}

const char *AsciiFile::ReadLineInto(char *buffer, int n) {
  lineHasValues = false;
  int length = 0;
  for (;;) {
    const int c = GetChar();
    if (c == '\n' || (c == 0 && (endOfFile || lastError)))
      break;
    if (c && length < n - 1)
      buffer[length++] = static_cast<char>(c);
  }
  if (n > 0)
    buffer[length] = 0;
  return ErrorText();
}

bool AsciiFile::SkipLines(int n) {
  lineHasValues = false;
  for (int i = 0; i < n; ++i) {
    int c = GetChar();
    if (c == 0 && (endOfFile || lastError))
      return false;
    // A last line without a line end still counts as skipped; only the next round finds the end
    // and returns false.
    while (c != '\n' && !(c == 0 && (endOfFile || lastError)))
      c = GetChar();
  }
  return true;
}

bool AsciiFile::MatchesMissingToken(const char *token) const {
  const size_t length = std::strlen(missingToken);
  // A trailing '*' turns the token into a prefix: "NA*" matches "na" and "NaN".
  if (length && missingToken[length - 1] == '*')
    return strncasecmp(token, missingToken, length - 1) == 0;
  return strcasecmp(token, missingToken) == 0;
}

// Each round takes one field, classified by where the number in it stops: at the field's end it is
// a number, at a further point perhaps a date, at ':' perhaps a time. Fields that are none of
// these are tried against the missing token. values must have room for n entries.
int AsciiFile::ReadValues(int n, double *values, int &count) {
  count = 0;
  int terminator = 0;
  bool tokenReady = false; // a token read ahead after a date waits in `text`
  for (;;) {
    if (!tokenReady) {
      if (terminator == '\n')
        return 0;
      // Looks ahead to tell a finished line from surplus fields. With n = 2 and "1 2 3", the 3 is
      // put back, the result is 1 and the next call begins with 3.
      if (count >= n) {
        if (NextFieldChar()) {
          Unget();
          return 1;
        }
        return lastError ? 4 : 0;
      }
      terminator = ReadToken();
      if (terminator == 0 || terminator == 4)
        return lastError ? 4 : 0;
    }
    tokenReady = false;

    const char *end = text;
    double value = FieldNumber(text, &end);
    bool isValue = end != text && *end == 0;
    // "12.5.2020" reads as 12.5 up to the second point, which is the sign to try the whole field
    // as a date.
    if (end != text && *end == '.') {
      const char *dateEnd;
      const int32_t date = ParseDate(text, &dateEnd);
      isValue = false;
      if (dateEnd != text && *dateEnd == 0) {
        value = date;
        isValue = true;
        if (terminator != '\n') {
          // A time may follow as the next field.
          const int64_t before = LogicalPosition();
          // Overwrites text, so from here the date exists only in value. The position saved before
          // it allows the field to be given back.
          const int next = ReadToken();
          if (next == 0 || next == 4) {
            values[count++] = value;
            return next == 4 || lastError ? 4 : 0;
          }
          const char *timeEnd;
          const double time = ParseTime(text, &timeEnd);
          terminator = next;
          if (timeEnd != text && *timeEnd == 0) {
            value += time;
          } else {
            values[count++] = value;
            if (n - count >= 1) {
              tokenReady = true;
            } else {
              // No room for the field after the date: it stays in the file for the next call.
              Reposition(before);
              // A line end behind the returned field is unread again, so '\n' must not stay here:
              // the next round would report a complete line instead of the surplus field.
              terminator = ' ';
            }
            continue;
          }
        }
      }
    } else if (end != text && *end == ':') {
      const char *timeEnd;
      const double time = ParseTime(text, &timeEnd);
      isValue = timeEnd != text && *timeEnd == 0;
      value = time;
    }

    if (isValue) {
      values[count++] = value;
      continue;
    }
    // Without a missing token, a field that is no value is passed over without being counted;
    // results 2 and 3 occur only when a token is set.
    if (!missingToken[0])
      continue;
    if (MatchesMissingToken(text)) {
      values[count++] = missingValue;
      continue;
    }
    return terminator == '\n' ? 2 : 3;
  }
}

void AsciiFile::SetMissingValue(const char *token, double value) {
  StrCopyN(missingToken, token ? token : "", kMissingTokenRoom);
  missingValue = value;
}

DataFileError AsciiFile::FlushCode() {
  if (pending_.empty())
    return 0;
  // Never to a closed or foreign descriptor: what was meant for a dropped file goes with it.
  const DataFileError code =
      handle > 0 ? DataFile::WriteCode(pending_.data(), pending_.size()) : DFE_NOT_OPEN_WRITE;
  // Cleared after a failure too, so the same text is not written a second time; the error goes to
  // the caller.
  pending_.clear();
  return code;
}

const char *AsciiFile::FlushWrites() { return DataFileErrorText(FlushCode()); }

const char *AsciiFile::WriteBlock(const char *data, size_t n) {
  if (handle <= 0)
    return DataFileErrorText(DFE_NOT_OPEN_WRITE);
  pending_.append(data, n);
  return pending_.size() >= kWriteBufferSize ? FlushWrites() : nullptr;
}

const char *AsciiFile::WriteText(const char *str) {
  return WriteBlock(str ? str : "", str ? std::strlen(str) : 0);
}

const char *AsciiFile::WriteInts(const int32_t *values, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (lineHasValues)
      out += separator ? separator : "";
    // The longest value, -2147483648, takes 11 characters and the closing zero.
    char number[16];
    std::snprintf(number, sizeof number, "%d", values[i]);
    out += number;
    lineHasValues = true;
  }
  return WriteBlock(out.data(), out.size());
}

void AsciiFile::AppendDoubles(const double *values, int n) {
  for (int i = 0; i < n; ++i) {
    if (lineHasValues && separator)
      pending_ += separator;
    char number[40];
    size_t length;
    if (std::isfinite(values[i])) {
      // The same text as "%G" (to_chars' general form is printf's), at a third of its cost.
      length = static_cast<size_t>(
          std::to_chars(number, number + sizeof number, values[i], std::chars_format::general, 6)
              .ptr -
          number);
      // to_chars writes a small e: 1234567 comes out as 1.23457e+06 and is stored as 1.23457E+06.
      for (size_t k = 0; k < length; ++k)
        if (number[k] == 'e')
          number[k] = 'E';
    } else {
      length = static_cast<size_t>(FormatDouble(number, sizeof number, "%G", values[i]));
    }
    if (decimalChar != '.')
      if (char *point = static_cast<char *>(std::memchr(number, '.', length)))
        *point = static_cast<char>(decimalChar);
    pending_.append(number, length);
    lineHasValues = true;
  }
}

const char *AsciiFile::WriteDoubles(const double *values, int n) {
  if (handle <= 0)
    return DataFileErrorText(DFE_NOT_OPEN_WRITE);
  AppendDoubles(values, n);
  return pending_.size() >= kWriteBufferSize ? FlushWrites() : nullptr;
}

const char *AsciiFile::WriteRow(const double *values, int n, const char *suffix) {
  if (handle <= 0)
    return DataFileErrorText(DFE_NOT_OPEN_WRITE);
  AppendDoubles(values, n);
  if (suffix)
    pending_ += suffix;
  if (lineEnd)
    pending_ += lineEnd;
  // The next row then begins without a separator.
  lineHasValues = false;
  return pending_.size() >= kWriteBufferSize ? FlushWrites() : nullptr;
}

// With the flag cleared, the next number does not put a second separator after this one.
const char *AsciiFile::WriteSeparator() {
  lineHasValues = false;
  return WriteText(separator);
}

const char *AsciiFile::NewLine() {
  lineHasValues = false;
  return WriteText(lineEnd);
}

FileKind AsciiFile::DetectFileKind(const char *name) {
  unsigned char probe[kFileKindProbeSize];
  size_t got = 0;
  if (memory_) {
    got = validCount_ - readPos_ < sizeof probe ? validCount_ - readPos_ : sizeof probe;
    if (got) // an empty text may have no buffer at all
      std::memcpy(probe, buffer_.Data() + readPos_, got);
    readPos_ += static_cast<uint32_t>(got);
  } else if (handle > 0) {
    if (validCount_) { // read from the logical position, not from behind the buffer
      const int64_t pos = LogicalPosition();
      readPos_ = validCount_ = 0;
      DataFile::Seek(pos);
    }
    // A read may deliver fewer bytes than asked for, so it is repeated until the probe is full,
    // the data ends or an error comes.
    while (got < sizeof probe) {
      const ssize_t r = ::read(handle, probe + got, sizeof probe - got);
      if (r < 0 && errno == EINTR)
        continue;
      if (r <= 0)
        break;
      got += static_cast<size_t>(r);
    }
    bufferFilePos_ = static_cast<int64_t>(::lseek(handle, 0, SEEK_CUR));
  }
  std::memcpy(text, probe, got < sizeof text ? got : sizeof text);
  return ClassifyFileStart(probe, got, Length(), name);
}
