#pragma once
// ASYST data files: a 1024-byte header with a table of field descriptors, 64-byte comment lines
// from byte 1024, and the fields' data in whole 128-byte records after them. The header is
// untrusted: every descriptor, rank and size is checked against the header and the file before
// anything is allocated.

#include "base/datafile/data_file.h"

#include <cstdint>
#include <string>
#include <vector>

class Arry;

class AsystDataFile : public DataFile {
public:
  static constexpr int kHeaderSize = 1024;
  static constexpr int kRecordSize = 128;
  static constexpr int kCommentSize = 64;
  static constexpr int kMaxFieldBytes = 65535;

  // Field count 0, n comment lines, first data record 8 + (n + 1) / 2.
  void InitHeader(int commentLines);

  // A new file (CreateNew); the header stays invalid until InitHeader.
  const char *Create(const char *name);
  // Open and Attach read and check the header. Attach gives a handle whose header is bad back
  // unclosed and rewound.
  const char *Open(const char *name, bool update);
  const char *Attach(int fd);
  const char *ReadHeader();

  int FieldCount() const;
  int CommentCount() const;
  bool HeaderValid() const;

  // Line i without its trailing blanks, as UTF-8 (older files are Windows-1252).
  const char *ReadComment(int i, std::string &text);
  // Line i padded with blanks to 64 bytes (cut at a character boundary).
  const char *WriteComment(int i, const std::string &text);

  // Field n into target, converted to the target's element type.
  const char *ReadField(int n, Arry &target);
  // Appends count fields after the last one; nothing is written when one of them cannot be
  // stored, and any error closes the file without its header.
  const char *WriteFields(int count, const Arry *const *arrays);

  DataFileError WriteHeader() override;

  // Text of a field too large for the format's 16-bit byte count.
  static const char *const kFieldTooLargeText;

private:
  uint16_t Word(int offset) const;
  void SetWord(int offset, uint32_t value);
  const char *WriteOneField(const Arry &array);

  unsigned char header_[kHeaderSize] = {};
  int cursor_ = 24;         // header offset of the next free descriptor
  uint32_t nextRecord_ = 0; // next free record
  uint32_t lastFieldBytes_ = 0;
  // Lines of a new header that no WriteComment filled: blanks go into them with the header.
  std::vector<bool> blankLines_;
};
