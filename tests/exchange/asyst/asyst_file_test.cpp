/*
 * Checks AsystDataFile against the byte layout of ASYST files, in both directions. For reading,
 * HandFile and Descriptor assemble a file image word by word, and Opened stores it in a temporary
 * directory and opens it read-only. For writing, files made through the class are compared byte by
 * byte and read back. Results are compared as message texts, with "(null)" standing for success.
 */
#include "base/array/arry.h"
#include "base/datafile/asyst_file.h"

#include "base/datafile/support/bytes.h"
#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Text(const char *text) { return text ? text : "(null)"; }
std::string Code(DataFileError code) { return Text(DataFile::ErrorText(code)); }

// Reinterprets the raw bytes as T, so the result can be longer than the array: two complex
// elements of 16 bytes give four doubles, real and imaginary parts in turn.
template <typename T> std::vector<T> Elements(const Arry &a) {
  std::vector<T> v(a.Rank() ? a.Count() * a.ElementSize() / sizeof(T) : 0);
  if (!v.empty())
    std::memcpy(v.data(), a.Data(), v.size() * sizeof(T));
  return v;
}

// A file laid out by hand: header words, descriptors from byte 24, comment lines, then the data
// records from record 8 + ceil(comments / 2).
struct HandFile {
  uint16_t fields = 0, records = 0, comments = 0;
  uint16_t marker2 = 0xA6A6;
  Bytes descriptors;
  std::vector<std::string> lines;
  Bytes data;

  // Seven header words and 10 zero bytes bring the descriptors to byte 24; they may take up to
  // 1000 bytes, since the padding ends at 1024. Comment lines are exactly 64 bytes, two to a
  // record. With one comment the data starts at (8 + 1) * 128 = 1152, after 64 bytes of fill.
  std::vector<unsigned char> Build() const {
    Bytes h;
    h.u16(fields).u16(1024).u16(records).u16(comments).u16(0xA6A6).u16(marker2);
    h.u16(static_cast<uint32_t>(24 + descriptors.b.size())).zeros(10);
    h.raw(descriptors.b.data(), descriptors.b.size());
    h.zeros(1024 - h.b.size());
    for (const std::string &l : lines) {
      std::string padded = l;
      padded.resize(64, ' ');
      h.str(padded.data(), 64);
    }
    h.zeros((8 + (comments + 1) / 2) * 128 - h.b.size());
    h.raw(data.b.data(), data.b.size());
    return h.b;
  }
};

// The size word counts the whole descriptor: six fixed words and one per dimension, so 14 bytes
// for one dimension and 16 for two. firstRecord is relative to record 8, hence 1 when one comment
// record precedes the data.
Bytes Descriptor(uint16_t fields, uint16_t records, uint16_t code, std::vector<uint16_t> dims,
                 uint16_t firstRecord) {
  Bytes d;
  d.u16(fields).u16(static_cast<uint32_t>(12 + 2 * dims.size())).u16(records).u16(code);
  d.u16(static_cast<uint32_t>(dims.size()));
  for (uint16_t n : dims)
    d.u16(n);
  d.u16(firstRecord);
  return d;
}

// file is declared after dir and so is destroyed first, before its directory.
struct Opened {
  TempDir dir;
  AsystDataFile file;
  std::string open;
  explicit Opened(const std::vector<unsigned char> &bytes) {
    const std::string name = dir.File("a.dat");
    WriteAll(name, bytes);
    open = Text(file.Open(name.c_str(), false));
  }
};

} // namespace

TEST(AsystFile, OneDescriptorForThreeFields) {
  // Three fields of 100 doubles share a descriptor; each takes ceil(800 / 128) = 7 records.
  HandFile h;
  h.fields = 3;
  h.records = 21;
  h.comments = 1;
  h.lines = {"Drei Felder   "};
  h.descriptors = Descriptor(3, 7, 0x60A, {100}, 1);
  // Field k holds k * 1000 + i and is padded from 800 to 896 bytes. Field 2 therefore starts at
  // record 9 + 2 * 7 = 23, and reading 2000 there proves that the reader steps by whole fields
  // within one descriptor.
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 100; ++i) {
      const double v = k * 1000 + i;
      h.data.raw(&v, 8);
    }
    h.data.zeros(7 * 128 - 800);
  }
  Opened o(h.Build());
  ASSERT_EQ(o.open, "(null)");
  EXPECT_EQ(o.file.FieldCount(), 3);
  Arry a;
  ASSERT_EQ(o.file.ReadField(2, a), nullptr);
  ASSERT_EQ(a.DimSize(0), 100u);
  EXPECT_EQ(Elements<double>(a)[0], 2000);
  EXPECT_EQ(Elements<double>(a)[99], 2099);
  std::string line;
  ASSERT_EQ(o.file.ReadComment(0, line), nullptr);
  // The blanks that fill the line up to 64 characters are gone, and so are those of the original
  // text.
  EXPECT_EQ(line, "Drei Felder");
  EXPECT_EQ(Text(o.file.ReadComment(1, line)), "Ungültiger Kommentar-Index");
  EXPECT_EQ(Text(o.file.ReadField(3, a)), Code(DFE_UNKNOWN_OBJECT));
}

TEST(AsystFile, ReadsEveryTypeIntoItsTarget) {
  float f[3] = {1.5f, -2.25f, 3.0f};
  struct Case {
    const char *what;
    uint16_t code;
    Bytes values;
    ArryType target;
    DataFileError error;
  };
  // 0xFFFF and 0x8000 must come back as -1 and -32768, which shows sign extension. The failing
  // cases need only enough bytes for three elements, as their type decides the result.
  std::vector<Case> cases = {
      {"int16 widened", 4, Bytes().u16(0xFFFF).u16(7).u16(0x8000), ArrInt, 0},
      {"int32", 0x206, Bytes().u32(0xFFFFFFFF).u32(7).u32(9), ArrInt, 0},
      {"float widened", 0x406, Bytes().raw(f, 12), ArrDouble, 0},
      {"int16 into double", 4, Bytes().u16(0xFFFF).u16(7).u16(0x8000), ArrDouble, 0},
      {"double into int", 0x60A, Bytes().zeros(24), ArrInt, DFE_INCOMPATIBLE_TYPE},
      {"complex float into double", 0x50A, Bytes().zeros(24), ArrDouble, DFE_COMPLEX_TO_REAL},
      {"unknown code", 0x608, Bytes().zeros(24), ArrDouble, DFE_UNKNOWN_TYPE},
  };
  for (const Case &c : cases) {
    HandFile h;
    h.fields = 1;
    h.records = 1;
    h.descriptors = Descriptor(1, 1, c.code, {3}, 0);
    h.data = c.values;
    Opened o(h.Build());
    ASSERT_EQ(o.open, "(null)") << c.what;
    // The target's type selects the conversion and must survive the read; its single element gives
    // way to the three of the field.
    Arry a(c.target, 1);
    EXPECT_EQ(Text(o.file.ReadField(0, a)), Code(c.error)) << c.what;
    if (c.error)
      continue;
    EXPECT_EQ(a.Type(), c.target) << c.what;
    if (c.target == ArrInt)
      EXPECT_EQ(Elements<int32_t>(a), (std::vector<int32_t>{-1, 7, c.code == 4 ? -32768 : 9}));
    else if (c.code == 4)
      EXPECT_EQ(Elements<double>(a), (std::vector<double>{-1, 7, -32768}));
    else
      EXPECT_EQ(Elements<double>(a), (std::vector<double>{1.5, -2.25, 3.0}));
  }
  // A complex float field widens into a complex target.
  HandFile h;
  h.fields = 1;
  h.records = 1;
  h.descriptors = Descriptor(1, 1, 0x50A, {2}, 0);
  // Two pairs of floats, 16 bytes: (1.5, -2.25) and (3.0, 0).
  h.data.raw(f, 12).zeros(4);
  Opened o(h.Build());
  Arry z(ArrComplex, 1);
  ASSERT_EQ(o.file.ReadField(0, z), nullptr);
  EXPECT_EQ(Elements<double>(z), (std::vector<double>{1.5, -2.25, 3.0, 0}));
}

TEST(AsystFile, DamagedHeadersEndInMessages) {
  struct Case {
    const char *what;
    HandFile file;
    DataFileError open;
    DataFileError read;
  };
  // A readable file with one field of four doubles. Each case below changes it in one respect, and
  // apart from the marker these faults show up only in ReadField, not in Open.
  auto base = [] {
    HandFile h;
    h.fields = 1;
    h.records = 1;
    h.descriptors = Descriptor(1, 1, 0x60A, {4}, 0);
    h.data.zeros(128);
    return h;
  };
  std::vector<Case> cases;
  HandFile marker = base();
  marker.marker2 = 0xA6A7;
  cases.push_back({"marker A6A7", marker, DFE_NOT_ASYST, 0});
  HandFile stall = base();
  stall.fields = 2;
  // The second field lies behind a descriptor of size 0, from which a walk by size would never
  // move on.
  stall.descriptors = Bytes().u16(1).u16(0).u16(1).u16(0x60A).u16(1).u16(4).u16(0);
  cases.push_back({"descriptor size 0", stall, 0, DFE_NOT_ASYST});
  HandFile many = base();
  // The last field is number 59999, but the only descriptor covers one field.
  many.fields = 60000;
  cases.push_back({"walk past byte 1024", many, 0, DFE_NOT_ASYST});
  HandFile rank = base();
  rank.descriptors = Descriptor(1, 1, 0x60A, std::vector<uint16_t>(11, 1), 0);
  cases.push_back({"rank 11", rank, 0, DFE_TOO_MANY_DIMS});
  HandFile big = base();
  big.descriptors = Descriptor(1, 1, 0x60A, {60000, 60000}, 0);
  cases.push_back({"dimensions beyond the records", big, 0, DFE_UNEXPECTED_EOF});
  HandFile far = base();
  far.descriptors = Descriptor(1, 40000, 0x60A, {4000, 1000}, 0);
  cases.push_back({"records beyond the file", far, 0, DFE_UNEXPECTED_EOF});
  HandFile late = base();
  // First record 5 means file record 13, while the file ends after record 8.
  late.descriptors = Descriptor(1, 1, 0x60A, {4}, 5);
  cases.push_back({"first record beyond the file", late, 0, DFE_UNEXPECTED_EOF});
  HandFile empty = base();
  empty.descriptors = Descriptor(1, 1, 0x60A, {0}, 0);
  cases.push_back({"zero dimension", empty, 0, DFE_ARRAY_NO_DATA});
  for (const Case &c : cases) {
    Opened o(c.file.Build());
    EXPECT_EQ(o.open, Code(c.open)) << c.what;
    if (c.open)
      continue;
    // Two elements, unlike any field above, so the size check at the end shows that a failed read
    // leaves the target's dimension alone.
    Arry a(ArrDouble, 2);
    EXPECT_EQ(Text(o.file.ReadField(c.file.fields - 1, a)), Code(c.read)) << c.what;
    EXPECT_EQ(a.DimSize(0), 2u) << c.what;
  }
  // 600 bytes do not even fill the 1024-byte header, so the length is reported rather than the
  // missing marker.
  Opened shortFile(std::vector<unsigned char>(600, 0));
  EXPECT_EQ(shortFile.open, Code(DFE_UNEXPECTED_EOF));
}

TEST(AsystFile, WritesFieldsAndAppends) {
  TempDir dir;
  const std::string name = dir.File("w.dat");
  Arry x(ArrDouble, 100);
  x.FillLinear(0, 99);
  const uint32_t counts[2] = {3, 5};
  // Chars are stored as 32-bit integers (code 0x206), and the negative half of -7 to 7 checks the
  // sign.
  Arry m(ArrChar, 2, counts);
  for (int i = 0; i < 15; ++i)
    m.Data()[i] = static_cast<char>(i - 7);
  Arry z(ArrComplex, 2);
  z.FillLinear(1, 2);
  {
    AsystDataFile f;
    ASSERT_EQ(f.Create(name.c_str()), nullptr);
    f.InitHeader(2);
    ASSERT_EQ(f.WriteComment(0, "Kommentar 0"), nullptr);
    ASSERT_EQ(f.WriteComment(1, "Zeile 1"), nullptr);
    const Arry *arrays[] = {&x, &m, &z};
    ASSERT_EQ(f.WriteFields(3, arrays), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  // 800, 60 and 32 bytes of data take 7 + 1 + 1 = 9 records behind 8 header records and one for
  // the two comments. Relative to record 8 the fields start at 1, 8 and 9. Dimensions are stored
  // in reverse order, 3 by 5 as {5, 3}, and reading turns them back.
  std::vector<unsigned char> bytes = ReadAll(name);
  ASSERT_EQ(bytes.size() % 128, 0u);
  // Fields at records 9 (7 records), 16 (1 record), 17 (1 record).
  EXPECT_EQ(bytes.size(), 18u * 128);
  EXPECT_EQ(
      Slice(bytes, 0, 14),
      Bytes().u16(3).u16(1024).u16(9).u16(2).u16(0xA6A6).u16(0xA6A6).u16(24 + 14 + 16 + 14).b);
  EXPECT_EQ(Slice(bytes, 24, 14), Descriptor(1, 7, 0x60A, {100}, 1).b);
  EXPECT_EQ(Slice(bytes, 38, 16), Descriptor(1, 1, 0x206, {5, 3}, 8).b);
  EXPECT_EQ(Slice(bytes, 54, 14), Descriptor(1, 1, 0x712, {2}, 9).b);

  // Appending keeps the fields and comment line 1; line 0 is rewritten.
  Arry y(ArrDouble, 3);
  y.FillLinear(-1, 1);
  {
    AsystDataFile f;
    ASSERT_EQ(f.Open(name.c_str(), true), nullptr);
    ASSERT_EQ(f.WriteComment(0, "Neu"), nullptr);
    const Arry *arrays[] = {&y};
    ASSERT_EQ(f.WriteFields(1, arrays), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  // Three doubles add one record to the 18.
  EXPECT_EQ(ReadAll(name).size(), 19u * 128);
  AsystDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  ASSERT_EQ(f.FieldCount(), 4);
  std::string line;
  ASSERT_EQ(f.ReadComment(0, line), nullptr);
  EXPECT_EQ(line, "Neu");
  ASSERT_EQ(f.ReadComment(1, line), nullptr);
  EXPECT_EQ(line, "Zeile 1");
  Arry a;
  ASSERT_EQ(f.ReadField(0, a), nullptr);
  EXPECT_EQ(Elements<double>(a), Elements<double>(x));
  Arry b(ArrInt, 1);
  ASSERT_EQ(f.ReadField(1, b), nullptr);
  ASSERT_EQ(b.Rank(), 2);
  EXPECT_EQ(b.DimSize(0), 3u);
  EXPECT_EQ(b.DimSize(1), 5u);
  EXPECT_EQ(Elements<int32_t>(b)[0], -7);
  EXPECT_EQ(Elements<int32_t>(b)[14], 7);
  Arry c(ArrComplex, 1);
  ASSERT_EQ(f.ReadField(2, c), nullptr);
  EXPECT_EQ(Elements<double>(c), Elements<double>(z));
  ASSERT_EQ(f.ReadField(3, a), nullptr);
  EXPECT_EQ(Elements<double>(a), (std::vector<double>{-1, 0, 1}));
}

TEST(AsystFile, RefusedFieldsLeaveTheFileAsItWas) {
  TempDir dir;
  const std::string name = dir.File("r.dat");
  Arry small(ArrDouble, 4);
  small.FillLinear(1, 4);
  {
    AsystDataFile f;
    ASSERT_EQ(f.Create(name.c_str()), nullptr);
    f.InitHeader(1);
    const Arry *arrays[] = {&small};
    ASSERT_EQ(f.WriteFields(1, arrays), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  const std::vector<unsigned char> before = ReadAll(name);
  Arry fits(ArrDouble, 8191);
  Arry tooBig(ArrDouble, 8192); // 65536 bytes: the byte count would wrap
  Arry floats(ArrFloat, 2);
  struct Case {
    const char *what;
    std::vector<const Arry *> arrays;
    std::string error;
  };
  // In both cases the first array could be written and the second is refused. The unchanged file
  // proves that all arrays are checked before anything is stored.
  const Case cases[] = {
      {"8192 doubles", {&fits, &tooBig}, "Das Datenfeld ist für das ASYST-Format zu groß!"},
      {"float", {&small, &floats}, Code(DFE_INCOMPATIBLE_TYPE)},
  };
  for (const Case &c : cases) {
    AsystDataFile f;
    ASSERT_EQ(f.Open(name.c_str(), true), nullptr);
    EXPECT_EQ(Text(f.WriteFields(static_cast<int>(c.arrays.size()), c.arrays.data())), c.error)
        << c.what;
    f.Close(true);
    EXPECT_EQ(ReadAll(name), before) << c.what;
  }
  // 8191 doubles (65528 bytes) are the largest field.
  AsystDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), true), nullptr);
  const Arry *arrays[] = {&fits};
  EXPECT_EQ(f.WriteFields(1, arrays), nullptr);
  EXPECT_EQ(f.Close(true), nullptr);
  // 65528 bytes round up to 512 records.
  EXPECT_EQ(ReadAll(name).size(), before.size() + 512 * 128);
}

TEST(AsystFile, OldCommentsAreWindows1252) {
  HandFile h;
  h.comments = 1;
  // The literal is split because a hex escape takes in every hex digit that follows: "\xDFdaten"
  // would read on into "da", and "\xB5A" into the "A".
  h.lines = {"Me\xDF"
             "daten \xB5"
             "A"};
  Opened o(h.Build());
  ASSERT_EQ(o.open, "(null)");
  std::string line;
  ASSERT_EQ(o.file.ReadComment(0, line), nullptr);
  EXPECT_EQ(line, "Meßdaten µA");
}
