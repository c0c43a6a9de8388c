/*
 * Checks how RandomImport::Read turns a run of bytes into an array of doubles under a
 * BinaryLayout. Most tests go through ReadRun, which writes the bytes to a temporary file, reads
 * them back and returns the error text with the values. The cases cover type conversion, the
 * arithmetic of start, gap and count, and what happens to an array that already holds data. Bad
 * layouts must be refused with a message, while a layout that merely finds nothing to read is no
 * error.
 */
#include "base/array/arry.h"
#include "base/datafile/binary_layout.h"
#include "base/datafile/random_file.h"

#include "base/datafile/support/bytes.h"
#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Success is a null pointer, which std::string cannot be built from, so it becomes "(null)" and
// compares like any message.
std::string Text(const char *text) { return text ? text : "(null)"; }

// A rank other than 1 gives an empty vector.
std::vector<double> Values(const Arry &a) {
  std::vector<double> v(a.Rank() == 1 ? a.DimSize(0) : 0);
  if (!v.empty())
    std::memcpy(v.data(), a.Data(), v.size() * sizeof(double));
  return v;
}

// Reads the layout from a file holding the bytes.
struct ReadResult {
  // "(null)" when the read succeeded.
  std::string error;
  std::vector<double> values;
};
// Pass an array in into to see what a read does to existing contents; otherwise a fresh one is
// used.
ReadResult ReadRun(const std::vector<unsigned char> &bytes, BinaryLayout layout,
                   Arry *into = nullptr) {
  TempDir dir;
  const std::string name = dir.File("run.bin");
  WriteAll(name, bytes);
  RandomImport file;
  EXPECT_EQ(file.Open(name.c_str(), false), nullptr);
  Arry own;
  Arry &a = into ? *into : own;
  // The values are taken in a later statement, since they exist only after Read has run.
  ReadResult r{Text(file.Read(a, layout)), {}};
  r.values = Values(a);
  return r;
}

// The defaults read everything from the start without gaps; count -1 means as many as the file
// holds.
BinaryLayout Layout(int type, int start = 0, int count = -1, int gap = 0) {
  BinaryLayout l = DefaultBinaryLayout;
  l.type = type;
  l.start = start;
  l.count = count;
  l.gap = gap;
  return l;
}

} // namespace

// Pins the type numbers, since the tests and layouts use them as bare integers.
TEST(BinaryLayout, TypeTable) {
  const char *names[] = {"Byte", "Short", "Int",    "uByte",  "uShort",
                         "uInt", "Float", "Double", "LDouble"};
  const int sizes[] = {1, 2, 4, 1, 2, 4, 4, 8, 8};
  for (int i = 0; i < kBinaryTypeCount; ++i) {
    EXPECT_STREQ(BinaryTypeName(i), names[i]);
    EXPECT_EQ(BinaryTypeSize(i), sizes[i]);
    // The floating types 6 to 8 count as signed along with 0 to 2.
    EXPECT_EQ(IsSignedBinaryType(i), i < 3 || i > 5) << i;
  }
  EXPECT_EQ(BinaryTypeName(9), nullptr);
  // Numbers outside the table give a null name or size 0; -8 is ~7, the complement of the double's
  // number.
  EXPECT_EQ(BinaryTypeSize(-8), 0);
  EXPECT_EQ(DefaultBinaryLayout.type, 7);
  EXPECT_EQ(DefaultBinaryLayout.count, -1);
  EXPECT_EQ(DefaultBinaryLayout.target, 1);
}

// Signed and unsigned types get the same bytes, so only the interpretation differs: FF is -1 as
// type 0 and 255 as type 3. Type 8 is read as an 8-byte double.
TEST(RandomImport, ConvertsEveryType) {
  float f = -2.5f;
  double d = 1e300;
  struct Case {
    int type;
    Bytes bytes;
    std::vector<double> want;
  };
  std::vector<Case> cases = {
      {0, Bytes().u8(0xFF).u8(0x7F), {-1, 127}},
      {3, Bytes().u8(0xFF).u8(0x7F), {255, 127}},
      {1, Bytes().u16(0xFFFF).u16(0x8000), {-1, -32768}},
      {4, Bytes().u16(0xFFFF).u16(0x8000), {65535, 32768}},
      {2, Bytes().u32(0xFFFFFFFE), {-2}},
      {5, Bytes().u32(0xFFFFFFFE), {4294967294.0}},
      {6, Bytes().raw(&f, 4), {-2.5}},
      {7, Bytes().raw(&d, 8), {1e300}},
      {8, Bytes().raw(&d, 8), {1e300}},
  };
  for (const Case &c : cases) {
    const ReadResult r = ReadRun(c.bytes.b, Layout(c.type));
    EXPECT_EQ(r.error, "(null)") << c.type;
    EXPECT_EQ(r.values, c.want) << "type " << BinaryTypeName(c.type);
  }
}

TEST(RandomImport, CountsFromStartGapAndLimit) {
  std::vector<unsigned char> ten(10);
  for (int i = 0; i < 10; ++i)
    ten[i] = static_cast<unsigned char>(i);
  struct Case {
    const char *what;
    BinaryLayout layout;
    std::vector<double> want;
  };
  // Each byte equals its offset and the low byte comes first, so the short at 2 is 0x0302. With
  // gap 2 a byte has stride 3: from 1 it takes 1, 4 and 7, and the next, 10, is past the end. A
  // gap of 0x7fffffff plus size 2 would overflow a 32-bit int.
  const Case cases[] = {
      {"shorts from 2", Layout(1, 2), {0x0302, 0x0504, 0x0706, 0x0908}},
      {"shorts from 3: the odd byte left", Layout(1, 3), {0x0403, 0x0605, 0x0807}},
      // Stride gap + size: the last value needs no full gap after it.
      {"every third byte", Layout(3, 0, -1, 2), {0, 3, 6, 9}},
      {"every third byte from 1", Layout(3, 1, -1, 2), {1, 4, 7}},
      {"count below the available", Layout(3, 4, 3), {4, 5, 6}},
      {"count above the available", Layout(3, 8, 50), {8, 9}},
      {"gap larger than the rest", Layout(4, 0, -1, 20), {0x0100}},
      {"gap near 2^31: the stride does not wrap", Layout(4, 0, -1, 0x7fffffff), {0x0100}},
  };
  for (const Case &c : cases) {
    const ReadResult r = ReadRun(ten, c.layout);
    EXPECT_EQ(r.error, "(null)") << c.what;
    EXPECT_EQ(r.values, c.want) << c.what;
  }
}

// Four ways to have nothing to read: start at the end, start beyond it, 7 bytes left for an 8-byte
// double, and count 0. None is an error, and the array keeps its type and length.
TEST(RandomImport, NothingToReadLeavesTheArrayAlone) {
  const std::vector<unsigned char> bytes(10, 1);
  for (BinaryLayout l : {Layout(3, 10), Layout(3, 50), Layout(7, 3), Layout(1, 0, 0)}) {
    Arry a(ArrInt, 3);
    const ReadResult r = ReadRun(bytes, l, &a);
    EXPECT_EQ(r.error, "(null)") << l.start;
    EXPECT_EQ(a.Type(), ArrInt);
    EXPECT_EQ(a.DimSize(0), 3u);
  }
}

// Two values read into five doubles replace the first two; the remaining three stay.
TEST(RandomImport, LongerArrayKeepsItsLength) {
  Arry a(ArrDouble, 5);
  a.FillLinear(10, 14);
  const ReadResult r = ReadRun({7, 8}, Layout(3), &a);
  EXPECT_EQ(r.error, "(null)");
  EXPECT_EQ(r.values, (std::vector<double>{7, 8, 12, 13, 14}));
  // A shared block is never written through: another set may own it.
  Arry owner(ArrDouble, 5);
  owner.FillLinear(1, 5);
  Arry view(owner, ArrDouble, Arry::CopyShare);
  ASSERT_TRUE(view.SameData(owner));
  // Unlike the unshared array above, the view comes back with just the two values read, and the
  // owner keeps all five of its own.
  const ReadResult s = ReadRun({7, 8}, Layout(3), &view);
  EXPECT_EQ(s.values, (std::vector<double>{7, 8}));
  EXPECT_EQ(Values(owner), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(RandomImport, BlocksMatchValueByValue) {
  // 2500 shorts: the block path (no gap) against the value path (count 999 at a time).
  Bytes b;
  // The numbers run from -30000 to 62463, so the upper ones wrap in 16 bits and both signs occur.
  // The cast to int16_t below wraps the expected values the same way.
  for (int i = 0; i < 2500; ++i)
    b.u16(static_cast<uint32_t>(i * 37 - 30000));
  std::vector<double> want;
  for (int i = 0; i < 2500; ++i)
    want.push_back(static_cast<int16_t>(i * 37 - 30000));
  const ReadResult all = ReadRun(b.b, Layout(1));
  EXPECT_EQ(all.values, want);
  // The start is in bytes, so value 1200 lies at 2400; 1100 values end before index 2300.
  const ReadResult part = ReadRun(b.b, Layout(1, 2 * 1200, 1100));
  EXPECT_EQ(part.values, std::vector<double>(want.begin() + 1200, want.begin() + 2300));
  // Starts one value in, at byte 2, and takes indices 1 to 999.
  const ReadResult small = ReadRun(b.b, Layout(1, 2, 999));
  EXPECT_EQ(small.values, std::vector<double>(want.begin() + 1, want.begin() + 1000));
}

// A refused layout must leave the array's type as it was, so the check has to come before any
// change to it.
TEST(RandomImport, RefusesBadLayoutsWithoutTouchingTheArray) {
  struct Case {
    const char *what;
    BinaryLayout layout;
    const char *error;
  };
  const Case cases[] = {
      {"negative start", Layout(1, -2), "Die Startposition darf nicht negativ sein!"},
      {"gap -1 (stride 0 for bytes)", Layout(3, 0, -1, -1),
       "Der Zwischenraum der Datenwerte darf nicht negativ sein!"},
      {"type 9", Layout(9), "Unbekannter Datentyp der Binärdaten!"},
      {"complemented type", Layout(~7), "Unbekannter Datentyp der Binärdaten!"},
  };
  for (const Case &c : cases) {
    Arry a(ArrInt, 2);
    const ReadResult r = ReadRun(std::vector<unsigned char>(16, 1), c.layout, &a);
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_EQ(a.Type(), ArrInt) << c.what;
    // The check alone gives the same message as the read, without needing a file.
    EXPECT_EQ(CheckBinaryLayout(c.layout), std::string(c.error)) << c.what;
  }
  EXPECT_EQ(CheckBinaryLayout(DefaultBinaryLayout), nullptr);
  // Without a file there is nothing to read from.
  RandomImport closed;
  // The default layout has just passed the check, so this message comes from the missing file.
  Arry a;
  EXPECT_EQ(Text(closed.Read(a, DefaultBinaryLayout)), "Unerwartet Dateiende erreicht");
}
