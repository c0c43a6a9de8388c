/*
 * Builds damaged containers byte by byte, or alters written ones, and checks that each is refused
 * with an error instead of a result. Damage to the header or directory has to stop Open, which
 * leaves the file closed. Damage inside an entry lets Open succeed and shows only in the read call
 * for that type. Errors are compared as message texts, because that is what these calls return,
 * and an array pointer must be null after a failure.
 */
#include "base/array/arry.h"
#include "base/array/dset_views.h"
#include "base/datafile/xdf_file.h"
#include "base/text/new_str.h"

#include "base/datafile/support/bytes.h"
#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const char *text) { return text ? text : "(null)"; }
std::string Code(DataFileError code) { return Text(DataFile::ErrorText(code)); }

// A container with one entry of the given type and body.
std::vector<unsigned char> OneEntry(uint16_t type, uint16_t aux, const Bytes &body) {
  // The header holds its own size at offset 12 and the end of the data at offset 16. With 100
  // zeros it reaches byte 120, where the single slot follows; more zeros fill it up to the body at
  // 1024.
  Bytes h;
  h.u32(0x17A6BB14).u32(0).u32(8).u32(1024).u32(1024 + body.b.size()).zeros(100);
  h.u16(type).u16(aux).u32(1024);
  h.zeros(1024 - h.b.size());
  h.raw(body.b.data(), body.b.size());
  return h.b;
}

} // namespace

TEST(XdfDamage, HeaderAndDirectory) {
  TempDir dir;
  const std::string name = dir.File("h.xdf");
  XtdDataFile f;
  struct Case {
    const char *what;
    std::vector<unsigned char> bytes;
    DataFileError code;
  };
  std::vector<Case> cases;
  cases.push_back({"truncated header", std::vector<unsigned char>(500, 0), DFE_UNEXPECTED_EOF});
  auto magic = OneEntry(1, 0, Bytes().u16(1).u8(0).u8(0));
  magic[0] = 0x15;
  cases.push_back({"magic + 1", magic, DFE_UNKNOWN_FORMAT});
  auto big = OneEntry(1, 0, Bytes().u16(1).u8(0).u8(0));
  // Bytes 12 to 15 hold 1024 = 0x0400, so changing byte 13 from 4 to 8 gives 0x0800.
  big[13] = 8; // header size 2048
  cases.push_back({"header size", big, DFE_UNKNOWN_FORMAT});
  // Slot 112 links to a block whose last slot links back to it: a loop.
  Bytes loop;
  loop.u32(0x17A6BB14).u32(0).u32(8).u32(1024).u32(1040).zeros(100);
  for (int i = 0; i < 112; ++i)
    loop.u16(2).u16(0).u32(1024);
  // Slots 0 to 111 end at 120 + 112 * 8 = 1016, so this one fills the header up to 1024. Its type
  // 26 marks a continuation and its aux value is the number of slots there: two, 16 bytes, up to
  // 1040.
  loop.u16(26).u16(2).u32(1024);
  loop.u16(2).u16(0).u32(1024).u16(26).u16(2).u32(1024);
  cases.push_back({"looping continuation", loop.b, DFE_HEADER_OVERFLOW});
  Bytes beyond = loop;
  // 255 slots need 2040 bytes from offset 1024, but the file ends at 1040.
  beyond.b[120 + 8 * 112 + 2] = 0xFF; // 255 entries: past the end of the file
  cases.push_back({"continuation beyond the end", beyond.b, DFE_UNEXPECTED_EOF});
  Bytes zero = loop;
  zero.b[120 + 8 * 112 + 2] = 0;
  cases.push_back({"empty continuation", zero.b, DFE_HEADER_OVERFLOW});
  for (const Case &c : cases) {
    WriteAll(name, c.bytes);
    // One object serves all cases, so a failed Open must leave it able to open the next file.
    EXPECT_EQ(Text(f.Open(name.c_str(), false)), Code(c.code)) << c.what;
    EXPECT_FALSE(f.IsOpen()) << c.what;
  }
}

TEST(XdfDamage, Entries) {
  TempDir dir;
  const std::string name = dir.File("e.xdf");
  struct Case {
    const char *what;
    uint16_t type;
    Bytes body;
    DataFileError code;
  };
  // Produces the 14-byte array header; the cases append dimensions and data as needed.
  auto array = [](uint16_t rank, uint16_t type, uint16_t flags, uint16_t dimSize, uint32_t size) {
    Bytes b;
    b.u16(29292).u16(rank).u16(type).u16(flags).u16(dimSize).u32(size);
    return b;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"text longer than the file", 1, Bytes().u16(200).str("ab", 3), DFE_UNEXPECTED_EOF});
  cases.push_back({"huge text", 32, Bytes().u32(0xFFFFFFF0).u32(0), DFE_UNEXPECTED_EOF});
  cases.push_back({"huge blob", 4, Bytes().u32(0x7FFFFFFF).u32(0), DFE_UNEXPECTED_EOF});
  // The buffer has 12 bytes, and the link in its last four points to offset 40.
  cases.push_back({"list with a link out of the buffer", 31,
                   Bytes().u32(12).str("ab\0\0\0\0\0", 8).u32(40), DFE_BAD_OBJECT_SIZE});
  cases.push_back({"rank 11", 13, array(11, 4, 0, 44, 8), DFE_TOO_MANY_DIMS});
  cases.push_back({"wrong tag", 13, Bytes().u16(29291).zeros(12), DFE_UNKNOWN_TYPE});
  cases.push_back({"element type 9", 13, array(1, 9, 0, 4, 8).u32(1).zeros(8), DFE_UNKNOWN_TYPE});
  cases.push_back({"dimension block of the wrong size", 13, array(1, 4, 1, 4, 8).u32(1).zeros(8),
                   DFE_BAD_OBJECT_SIZE});
  // 0x10000 * 0x10000 is 2^32, which becomes 0 in 32-bit arithmetic, so the product has to be
  // checked in a wider type or before multiplying.
  cases.push_back(
      {"huge counts", 13, array(2, 4, 0, 8, 8).u32(0x10000).u32(0x10000), DFE_ARRAY_TOO_LARGE});
  cases.push_back({"data size against counts", 13, array(1, 4, 0, 4, 16).u32(1).zeros(16),
                   DFE_BAD_OBJECT_SIZE});
  // Count and size agree, 100 * 8 = 800, so only comparison with the file's length reveals the
  // damage.
  cases.push_back(
      {"data beyond the end", 13, array(1, 4, 0, 4, 800).u32(100).zeros(8), DFE_UNEXPECTED_EOF});
  // 0x10000000 elements of 4 bytes match the claimed 0x40000000, one gigabyte, but only four bytes
  // of stream follow.
  cases.push_back({"compressed bomb", 13, array(1, 1, 0x10, 4, 0x40000000).u32(0x10000000).zeros(4),
                   DFE_UNPACK_FAILED});
  cases.push_back(
      {"bad stream", 13, array(1, 4, 0x10, 4, 8).u32(1).u32(0x12345678), DFE_UNPACK_FAILED});
  // The shared flag refers to an array stored elsewhere, and this container has no other entry.
  cases.push_back(
      {"shared with itself", 13, array(1, 4, 0x05, 20, 0).u32(1).zeros(16), DFE_UNKNOWN_OBJECT});
  // Size-prefixed records (read with a 2-byte prefix here) whose size is below the prefix.
  cases.push_back({"record size below its prefix", XDF_IMAGE_EDIT, Bytes().u16(1).zeros(30),
                   DFE_BAD_OBJECT_SIZE});
  cases.push_back({"record size 0", XDF_IMAGE_EDIT, Bytes().u16(0).zeros(30), DFE_BAD_OBJECT_SIZE});
  for (const Case &c : cases) {
    WriteAll(name, OneEntry(c.type, 0, c.body));
    XtdDataFile f;
    // Header and directory are intact, so Open must succeed; the failure belongs to the read
    // below.
    ASSERT_EQ(f.Open(name.c_str(), false), nullptr) << c.what;
    const char *text = nullptr;
    if (c.type == XDF_ARRAY) {
      Arry *a = nullptr;
      text = f.ReadArray(0, a, false, -1);
      EXPECT_EQ(a, nullptr) << c.what;
    } else if (c.type == XDF_IMAGE_EDIT) {
      // Room beyond the capacity: a reader that went on would not write outside the buffer.
      unsigned char record[64] = {};
      text = f.ReadSizedRecord(0, c.type, record, 16, 1);
    } else {
      NewStr s;
      text = c.type == XDF_INT32 ? f.ReadBlob(0, c.type, s) : f.ReadTextEntry(0, s, c.type);
    }
    EXPECT_EQ(Text(text), Code(c.code)) << c.what;
  }
}

TEST(XdfDamage, TruncatedArrayAndOversizeDataSet) {
  TempDir dir;
  const std::string name = dir.File("t.xdf");
  // 300 doubles make 2400 bytes, far more than the 100 cut off further down.
  Arry a(ArrDouble, 300);
  a.FillLinear(0, 1);
  {
    XtdDataFile f;
    ASSERT_EQ(f.Create(name.c_str(), 0, ""), nullptr);
    const Arry *one[1] = {&a};
    ASSERT_EQ(f.WriteDataSet(one, 1, false, "x", 0), nullptr);
  }
  auto bytes = ReadAll(name);
  // The data set claims 40000 arrays: at most three are read, and only those that exist.
  bytes[1024 + 2] = 0x40;
  // 40000 is 0x9C40, stored low byte first in the set's array count.
  bytes[1024 + 3] = 0x9C;
  WriteAll(name, bytes);
  {
    XtdDataFile f;
    ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
    Arry *arrays[3] = {};
    EXPECT_EQ(Text(f.ReadDataSetArrays(0, arrays, 0, -1, nullptr, nullptr)),
              Code(DFE_UNKNOWN_OBJECT));
    // The first array could be read, yet a failing call hands out none of them.
    EXPECT_EQ(arrays[0], nullptr);
  }
  // The cut falls in the array's data at the end of the file. The directory stays whole, so Open
  // succeeds and the read has to fail.
  bytes.resize(bytes.size() - 100);
  WriteAll(name, bytes);
  XtdDataFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  Arry *back = nullptr;
  EXPECT_NE(f.ReadArray(0, back, false, -1), nullptr);
  EXPECT_EQ(back, nullptr);
}
