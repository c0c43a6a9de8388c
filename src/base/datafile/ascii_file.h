#pragma once
// Text data files: number tables, command files, lists and exported data. Reading goes through
// a buffer of 1000 bytes and splits lines and fields; numbers, dates and times are read with a
// chosen decimal character and a token for missing values. Writing puts numbers with a
// separator, a line end and the decimal character. The same reader also works on a copy of a
// text in memory, and tells what kind of file an open file holds.
//
// Nothing here throws: reads set the end-of-file flag and keep the errno of a failed read,
// writes return the error text (null on success). Writes are gathered in a buffer of 64 KiB (a
// table of a million lines would otherwise cost two system calls a line); it goes to the file
// when full, before any seek, length or direct write, and on closing, so a write that fails
// there is reported by Close, whose file then keeps its old content.

#include "base/datafile/data_file.h"
#include "base/datafile/file_kind.h"
#include "base/text/nm_mgr.h"

#include <cstddef>
#include <cstdint>
#include <string>

class NewStr;

class AsciiFile : public DataFile {
public:
  // Large enough that a big table costs few system calls.
  static constexpr uint32_t kReadBufferSize = 65536;
  static constexpr int kTextRoom = 128;
  static constexpr int kMissingTokenRoom = 10;

  AsciiFile();
  ~AsciiFile() override;

  // Each first clears the end-of-file flag, the last error and the line flag.
  const char *Create(const char *name, int mode);
  const char *Open(const char *name, bool update);
  const char *Attach(int fd);
  // Closes the current file and reads from a copy of len bytes of text instead.
  const char *OpenMemory(const char *source, size_t len);
  // Gives the handle up without closing it.
  const char *Detach();

  bool IsOpen() const override;
  int64_t Seek(int64_t pos) override;
  int64_t Skip(int64_t n) override;
  int64_t Length() override;
  const char *Close(bool writeHeader) override;
  // Direct writes of the base class come after what is buffered.
  DataFileError WriteCode(const void *data, uint64_t n) override;
  // Drops what was written, the buffered part included; the file stays as it was.
  void Discard();

  // Reading.
  // The next character; every line end reads as '\n'; Ctrl-Z sets the end-of-file flag and
  // gives 0; 0 at the end of the data. A zero byte inside the data reads as a blank.
  int GetChar();
  // The next character of the line that is not white space, ',' or ';'; 0 when the line end
  // (consumed) or the end of the data comes first.
  int NextFieldChar();
  // One field into `text`; returns what ended it: a separator, '\n' for the line end or the
  // end of the data, 0 when there was no field (4 with a read error pending), or the 127th
  // character of a field that was cut.
  int ReadToken();
  // The rest of the line; returns the text of a read error (null normally). A line longer
  // than kLongestLine bytes is refused with kLongLine, str empty and the read position inside
  // the line.
  const char *ReadLine(NewStr &str);
  static constexpr uint32_t kLongestLine = 1u << 28;
  static const char kLongLine[];
  // The same into n bytes: at most n - 1 characters are kept, the rest of the line is skipped.
  const char *ReadLineInto(char *buffer, int n);
  // False when the end of the data comes before the n-th line starts.
  bool SkipLines(int n);
  // Up to n numbers (dates and times as day numbers, the missing-value token as the missing
  // value) from the current line. 0 line complete, 1 more values than n on the line, 2 a field
  // that is no value ended the line, 3 such a field with more after it, 4 read error.
  int ReadValues(int n, double *values, int &count);
  const char *ErrorText() const;

  // Writing; results are error texts.
  const char *WriteText(const char *str);
  const char *WriteInts(const int32_t *values, int n);
  const char *WriteDoubles(const double *values, int n);
  // One line: the values (as WriteDoubles), the suffix (null: none) and the line end.
  const char *WriteRow(const double *values, int n, const char *suffix);
  // Hands the buffered text to the file; null or the error text.
  const char *FlushWrites();
  const char *WriteSeparator();
  const char *NewLine();
  void SetDecimalPoint(int ch) { decimalChar = ch; }
  // The token is cut to 9 characters.
  void SetMissingValue(const char *token, double value);

  // Reads 128 bytes from the current position and answers the kind of the file; name supplies
  // the extension. The position is left after the bytes read.
  FileKind DetectFileKind(const char *name);

  bool endOfFile = false;
  int lastError = 0; // errno of the last failed read
  char text[kTextRoom] = {};
  const char *separator = " ";
  const char *lineEnd = "\r\n";
  int decimalChar = '.';
  bool lineHasValues = false;
  char missingToken[kMissingTokenRoom] = {};
  double missingValue;

private:
  void ResetState();
  void DropSource();
  bool FillBuffer();
  int RawByte(); // -1 at the end of the data
  void Unget();
  int64_t LogicalPosition() const;
  void Reposition(int64_t pos);
  bool MatchesMissingToken(const char *token) const;
  const char *WriteBlock(const char *data, size_t n);
  void AppendDoubles(const double *values, int n);
  DataFileError FlushCode();

  static constexpr size_t kWriteBufferSize = 1 << 16;
  std::string pending_; // written text not yet handed to the file
  NewMem<unsigned char> buffer_;
  int64_t bufferFilePos_ = 0;
  uint32_t readPos_ = 0;
  uint32_t validCount_ = 0;
  bool memory_ = false;
};
