/*
 * Reads and writes ASYST data files through a 1024-byte header image kept in memory. Open and
 * Attach load that image with ReadHeader; a new file needs Create and then InitHeader, since
 * WriteFields and WriteHeader refuse a header without its markers. ReadField walks the descriptor
 * table to locate, check and convert one field. WriteFields tests the whole batch first, then
 * WriteOneField puts the data on disk before entering it in the image, which WriteHeader stores at
 * the start of the file. cursor_, nextRecord_ and lastFieldBytes_ carry the append position
 * between these steps.
 */
#include "base/datafile/asyst_file.h"

#include "base/array/arry.h"
#include "base/datafile/le_bytes.h"
#include "base/datafile/padded_table.h"
#include "base/text/any_error.h"
#include "base/text/text_encoding.h"

#include <cstring>
#include <new>
#include <vector>

const char *const AsystDataFile::kFieldTooLargeText =
    "Das Datenfeld ist für das ASYST-Format zu groß!";

namespace {

constexpr uint16_t kMarker = 0xA6A6;
// The bytes before the first descriptor hold file-wide words: 0 field count, 2 header size, 4 data
// records in use, 6 comment lines, 8 and 10 the marker, 12 the offset of the next free descriptor.
constexpr int kFirstDescriptor = 24;
constexpr uint32_t kMaxCount = 0xFFFF;

// A type code of the file: its element size in the file and the array type it is read into.
struct FieldType {
  uint16_t code;
  uint32_t fileSize;
  ArryType readType;
};

// The two complex codes are pairs: 0x50A holds two 4-byte floats per element and 0x712 two
// doubles, so Decode handles them as twice as many plain numbers.
constexpr FieldType kFieldTypes[] = {
    {4, 2, ArrInt},        {0x206, 4, ArrInt},     {0x406, 4, ArrDouble},
    {0x60A, 8, ArrDouble}, {0x50A, 8, ArrComplex}, {0x712, 16, ArrComplex},
};

const FieldType *FindFieldType(uint16_t code) {
  for (const FieldType &t : kFieldTypes)
    if (t.code == code)
      return &t;
  return nullptr;
}

// File bytes of one field into the read array's block, widening 16-bit integers and floats.
void Decode(const FieldType &t, const unsigned char *in, uint32_t n, char *out) {
  for (uint32_t i = 0; i < n; ++i) {
    switch (t.code) {
    case 4: {
      const int32_t v = GetI16(in + 2 * i);
      std::memcpy(out + 4 * i, &v, 4);
      break;
    }
    case 0x206:
      std::memcpy(out + 4 * i, in + 4 * i, 4);
      break;
    case 0x406:
    case 0x50A: {
      float f;
      // Copied through a local because the raw bytes need not be aligned for a float.
      std::memcpy(&f, in + 4 * i, 4);
      const double d = f;
      std::memcpy(out + 8 * i, &d, 8);
      break;
    }
    default:
      std::memcpy(out + 8 * i, in + 8 * i, 8);
      break;
    }
  }
}

// The type code a stored array gets, or 0 when its type cannot be stored.
struct StoredType {
  uint16_t code;
  ArryType type;
  uint32_t size;
};

// Narrower and wider types are folded into the three stored ones, so a char array is written as
// 32-bit integers and a long double array as doubles. On false, out is left as it was.
bool StoredTypeOf(ArryType type, StoredType &out) {
  switch (type) {
  case ArrChar:
  case ArrInt:
  case ArrLong:
    out = {0x206, ArrInt, 4};
    return true;
  case ArrDouble:
  case ArrLongDouble:
    out = {0x60A, ArrDouble, 8};
    return true;
  case ArrComplex:
    out = {0x712, ArrComplex, 16};
    return true;
  default:
    return false;
  }
}

// Rounds up to whole records: 128 bytes take 1 record, 129 take 2.
uint32_t RecordsFor(uint64_t bytes) {
  return static_cast<uint32_t>((bytes + AsystDataFile::kRecordSize - 1) /
                               AsystDataFile::kRecordSize);
}

} // namespace

// Offsets are byte positions in the header, not word indexes.
uint16_t AsystDataFile::Word(int offset) const { return GetU16(header_ + offset); }

void AsystDataFile::SetWord(int offset, uint32_t value) { PutU16(header_ + offset, value); }

int AsystDataFile::FieldCount() const { return Word(0); }

int AsystDataFile::CommentCount() const { return Word(6); }

bool AsystDataFile::HeaderValid() const {
  return Word(2) == kHeaderSize && Word(8) == kMarker && Word(10) == kMarker;
}

void AsystDataFile::InitHeader(int commentLines) {
  std::memset(header_, 0, sizeof header_);
  SetWord(2, kHeaderSize);
  SetWord(6, static_cast<uint32_t>(commentLines));
  SetWord(8, kMarker);
  SetWord(10, kMarker);
  SetWord(12, kFirstDescriptor);
  cursor_ = kFirstDescriptor;
  // Record numbers count from the start of the file, so the header takes records 0 to 7. Two
  // comment lines share a record: 3 lines need 2 records and the data begins at record 10, byte
  // 1280.
  nextRecord_ = 8 + (static_cast<uint32_t>(commentLines) + 1) / 2;
  lastFieldBytes_ = 0;
  blankLines_.assign(static_cast<size_t>(commentLines), true);
}

const char *AsystDataFile::Create(const char *name) {
  std::memset(header_, 0, sizeof header_);
  lastFieldBytes_ = 0;
  return DataFile::Create(name, CreateNew);
}

const char *AsystDataFile::Open(const char *name, bool update) {
  if (const char *err = DataFile::Open(name, update))
    return err;
  const char *err = ReadHeader();
  if (err)
    Discard();
  return err;
}

const char *AsystDataFile::Attach(int fd) {
  if (const char *err = DataFile::Attach(fd))
    return err;
  const char *err = ReadHeader();
  if (err) {
    Seek(0);
    Detach();
  }
  return err;
}

const char *AsystDataFile::ReadHeader() {
  // Clearing the image here and on each failure below makes FieldCount and CommentCount answer 0
  // and HeaderValid false, so no stale or half-read header stays in use.
  std::memset(header_, 0, sizeof header_);
  if (Seek(0) != 0)
    return ErrorText(DFE_UNEXPECTED_EOF);
  if (const char *err = ReadMsg(header_, kHeaderSize)) {
    std::memset(header_, 0, sizeof header_);
    return err;
  }
  // The stored cursor later becomes a write position inside header_, hence the range check. 1024
  // itself is accepted and means that the descriptor table is full.
  const int cursor = Word(12);
  if (!HeaderValid() || cursor < kFirstDescriptor || cursor > kHeaderSize) {
    std::memset(header_, 0, sizeof header_);
    return ErrorText(DFE_NOT_ASYST);
  }
  cursor_ = cursor;
  nextRecord_ = 8 + (static_cast<uint32_t>(CommentCount()) + 1) / 2 + Word(4);
  lastFieldBytes_ = 0;
  // The comment lines of an existing file are already on disk; with an empty list WriteHeader will
  // not blank them.
  blankLines_.clear();
  return nullptr;
}

const char *AsystDataFile::ReadComment(int i, std::string &text) {
  text.clear();
  if (i < 0 || i >= CommentCount())
    return ErrorText(DFE_BAD_COMMENT_INDEX);
  char line[kCommentSize];
  if (Seek(kHeaderSize + int64_t{kCommentSize} * i) < 0)
    return ErrorText(DFE_UNEXPECTED_EOF);
  if (const char *err = ReadMsg(line, kCommentSize))
    return err;
  // A line that fills all 64 bytes has no terminator, so the length is bounded.
  size_t n = strnlen(line, kCommentSize);
  while (n > 0 && line[n - 1] == ' ')
    --n;
  text = ToUtf8(std::string_view(line, n));
  return nullptr;
}

const char *AsystDataFile::WriteComment(int i, const std::string &text) {
  if (i < 0 || i >= CommentCount())
    return ErrorText(DFE_BAD_COMMENT_INDEX);
  std::string line = text;
  CutUtf8(line, kCommentSize);
  line.resize(kCommentSize, ' ');
  if (Seek(kHeaderSize + int64_t{kCommentSize} * i) < 0)
    return ErrorText(DFE_NOT_OPEN_WRITE);
  // The list is empty for an opened file and after WriteHeader, so the index is tested before the
  // line is marked as filled.
  if (static_cast<size_t>(i) < blankLines_.size())
    blankLines_[static_cast<size_t>(i)] = false;
  return WriteMsg(line.data(), kCommentSize);
}

const char *AsystDataFile::ReadField(int n, Arry &target) {
  if (!IsOpen())
    return ErrorText(DFE_NOT_OPEN_READ);
  if (n < 0 || n >= FieldCount())
    return ErrorText(DFE_UNKNOWN_OBJECT);
  // The descriptor walk: each must have room for its words inside the header.
  int off = kFirstDescriptor;
  // Number of the first field that the current descriptor covers. One descriptor can stand for
  // several equal fields: with counts 3 and 5, field 4 passes the first (4 >= 3) and stops at the
  // second (4 < 8).
  int first = 0;
  for (;;) {
    if (off + 12 > kHeaderSize)
      return ErrorText(DFE_NOT_ASYST);
    const int size = Word(off + 2);
    // The minimum of 12 also makes every step move forward, so the walk ends even on a damaged
    // table.
    if (size < 12 || off + size > kHeaderSize)
      return ErrorText(DFE_NOT_ASYST);
    const int count = Word(off);
    if (n < first + count)
      break;
    first += count;
    off += size;
  }
  const uint32_t records = Word(off + 4);
  const FieldType *type = FindFieldType(Word(off + 6));
  const int rank = Word(off + 8);
  if (!type)
    return ErrorText(DFE_UNKNOWN_TYPE);
  if (type->fileSize > target.ElementSize())
    return ErrorText(DFE_INCOMPATIBLE_TYPE);
  if (rank > Arry::MaxRank)
    return ErrorText(DFE_TOO_MANY_DIMS);
  // The descriptor must hold its five leading words, one word per dimension and the start record:
  // 12 bytes for rank 0, 16 for rank 2. The reads below rely on this.
  if (Word(off + 2) < 12 + 2 * rank)
    return ErrorText(DFE_NOT_ASYST);
  if (rank == 0)
    return ErrorText(DFE_ARRAY_NO_DATA);
  uint32_t counts[Arry::MaxRank];
  uint64_t total = 1;
  for (int i = 0; i < rank; ++i) {
    // The file lists the dimensions in the opposite order to Arry: stored words 3, 5 become counts
    // {5, 3}.
    counts[rank - 1 - i] = Word(off + 10 + 2 * i);
    total *= counts[rank - 1 - i];
  }
  if (total == 0)
    return ErrorText(DFE_ARRAY_NO_DATA);
  // The values must lie inside the field's records and the records inside the file.
  const uint64_t bytes = total * type->fileSize;
  // The start record is stored relative to the end of the header, hence the 8, and fields sharing
  // a descriptor follow each other at equal distances. A stored start of 2 with 4 records per
  // field puts the third field at 2 + 8 + 2 * 4 = 18, byte 2304.
  const uint64_t record = Word(off + 10 + 2 * rank) + 8u + uint64_t(n - first) * records;
  const int64_t length = Length();
  if (bytes > uint64_t{records} * kRecordSize || total > kMaxReaderElements || length < 0 ||
      record * kRecordSize + bytes > static_cast<uint64_t>(length))
    return ErrorText(DFE_UNEXPECTED_EOF);
  if (type->readType == ArrComplex && target.Type() != ArrComplex)
    return ErrorText(DFE_COMPLEX_TO_REAL);
  try {
    std::vector<unsigned char> raw(bytes);
    if (Seek(static_cast<int64_t>(record * kRecordSize)) < 0)
      return ErrorText(DFE_UNEXPECTED_EOF);
    if (const char *err = ReadMsg(raw.data(), bytes))
      return err;
    Arry read(type->readType, rank, counts);
    Decode(*type, raw.data(),
           static_cast<uint32_t>(type->readType == ArrComplex ? 2 * total : total), read.Data());
    // The target is replaced only here, after the read and the decoding have succeeded, so an
    // error leaves its old contents.
    if (target.Type() == read.Type())
      target = std::move(read);
    else
      target = Arry(read, target.Type(), 0);
  } catch (const AnyError &e) {
    return FileErrorTextOf(e);
  } catch (const std::bad_alloc &) {
    return ErrorText(DFE_ARRAY_TOO_LARGE);
  }
  return nullptr;
}

const char *AsystDataFile::WriteFields(int count, const Arry *const *arrays) {
  if (!IsOpen())
    return ErrorText(DFE_NOT_OPEN_WRITE);
  // Everything is checked first, so that a refused field leaves the file as it was.
  DataFileError refused = 0;
  const char *tooLarge = nullptr;
  // Trial copies of the append position: the loop advances them over the whole batch, so the
  // limits are tested for the fields together and not only one by one.
  int cursor = cursor_;
  uint64_t records = nextRecord_;
  if (!HeaderValid())
    refused = DFE_NOT_ASYST;
  else if (uint32_t(FieldCount()) + count > kMaxCount)
    refused = DFE_HEADER_OVERFLOW;
  for (int i = 0; i < count && !refused && !tooLarge; ++i) {
    const Arry &a = *arrays[i];
    StoredType st{};
    if (!StoredTypeOf(a.Type(), st)) {
      refused = DFE_INCOMPATIBLE_TYPE;
    } else if (a.Rank() == 0 || a.Count() == 0) {
      refused = DFE_ARRAY_NO_DATA;
    } else if (uint64_t{a.Count()} * st.size > kMaxFieldBytes) {
      // 8191 doubles make 65528 bytes and pass; 8192 make 65536 and are refused.
      tooLarge = kFieldTooLargeText;
    } else {
      cursor += 12 + 2 * a.Rank();
      records += RecordsFor(uint64_t{a.Count()} * st.size);
      if (cursor > kHeaderSize) {
        refused = DFE_HEADER_OVERFLOW;
        cursor_ = kHeaderSize;
      } else if (records - 8 > kMaxCount) {
        // Start records and the record total are stored as 16-bit words relative to record 8.
        // Bounding the end of the batch keeps both in range.
        tooLarge = kFieldTooLargeText;
      }
    }
  }
  if (refused || tooLarge) {
    Discard();
    return tooLarge ? tooLarge : ErrorText(refused);
  }
  for (int i = 0; i < count; ++i)
    if (const char *err = WriteOneField(*arrays[i])) {
      // Data of earlier fields may already be on disk and entered in the image, so the whole batch
      // is given up, not just this field.
      Discard();
      return err;
    }
  written = true;
  return nullptr;
}

const char *AsystDataFile::WriteOneField(const Arry &array) {
  StoredType st{};
  // The result needs no test, as WriteFields has already refused types that cannot be stored.
  StoredTypeOf(array.Type(), st);
  std::vector<unsigned char> bytes;
  try {
    Arry stored(array, st.type, 0);
    const uint32_t n = stored.Count();
    bytes.resize(uint64_t{n} * st.size);
    // The compact copy is contiguous; doubles and ints go out in little-endian order.
    std::memcpy(bytes.data(), stored.Data(), bytes.size());
  } catch (const AnyError &e) {
    return FileErrorTextOf(e);
  } catch (const std::bad_alloc &) {
    return ErrorText(DFE_ARRAY_TOO_LARGE);
  }
  // The data goes out before the header image changes, so a failed write leaves no descriptor
  // pointing at missing values.
  if (Seek(int64_t{nextRecord_} * kRecordSize) < 0)
    return ErrorText(DFE_NOT_OPEN_WRITE);
  if (const char *err = WriteMsg(bytes.data(), bytes.size()))
    return err;
  const int rank = array.Rank();
  const uint32_t records = RecordsFor(bytes.size());
  unsigned char *d = header_ + cursor_;
  // Each appended field gets a descriptor of its own with count 1, even when it has the same shape
  // as the one before.
  PutU16(d, 1);
  PutU16(d + 2, 12 + 2 * rank);
  PutU16(d + 4, records);
  PutU16(d + 6, st.code);
  PutU16(d + 8, rank);
  for (int i = 0; i < rank; ++i)
    PutU16(d + 10 + 2 * i, array.DimSize(rank - 1 - i));
  PutU16(d + 10 + 2 * rank, nextRecord_ - 8);
  cursor_ += 12 + 2 * rank;
  // Word 12 mirrors cursor_, so that ReadHeader can resume appending at this place after the file
  // is reopened.
  SetWord(12, cursor_);
  SetWord(0, Word(0) + 1u);
  SetWord(4, Word(4) + records);
  nextRecord_ += records;
  lastFieldBytes_ = static_cast<uint32_t>(bytes.size());
  return nullptr;
}

DataFileError AsystDataFile::WriteHeader() {
  if (!HeaderValid())
    return DFE_NOT_ASYST;
  if (Seek(0) != 0)
    return DFE_NOT_OPEN_WRITE;
  if (const DataFileError code = WriteCode(header_, kHeaderSize))
    return code;
  const std::string blanks(kCommentSize, ' ');
  for (size_t i = 0; i < blankLines_.size(); ++i)
    if (blankLines_[i]) {
      if (Seek(kHeaderSize + int64_t{kCommentSize} * static_cast<int64_t>(i)) < 0)
        return DFE_NOT_OPEN_WRITE;
      if (const DataFileError code = WriteCode(blanks.data(), kCommentSize))
        return code;
    }
  blankLines_.clear();
  // The file ends on a whole record, also after a field that does not fill its last one.
  const int64_t end = int64_t{nextRecord_} * kRecordSize;
  // One zero byte at the last position extends the file to its full length. After a 100-byte field
  // it lands on byte 127 of the record, past the values. The length test covers an odd number of
  // comment lines without fields: 3 lines end at byte 1216, while the record ends at 1280.
  if (lastFieldBytes_ % kRecordSize != 0 || Length() < end) {
    const unsigned char zero = 0;
    if (Seek(end - 1) != end - 1)
      return DFE_NOT_OPEN_WRITE;
    return WriteCode(&zero, 1);
  }
  return 0;
}
