/*
 * These tests run the container code on a memory image instead of a disk file. An image made by
 * CreateImage is owned: it grows with writes and can still be read after Close. One passed to
 * OpenImage is borrowed: it stays in the caller's memory, is read-only and is bounded by the given
 * size. The bytes of one object feed the next, so a written image is copied, lent to a reader and
 * compared with the source.
 */
#include "base/array/arry.h"
#include "base/datafile/xdf_mem_file.h"
#include "base/text/new_str.h"

#include "base/datafile/support/bytes.h"
#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Text(const char *text) { return text ? text : "(null)"; }
// Gives the message for a code, so that methods returning text can be checked against the code
// that caused it.
std::string Code(DataFileError code) { return Text(DataFile::ErrorText(code)); }

// The elements run from 1 to rows * cols in storage order, so each has its own value and a
// misplaced one shows.
Arry Grid(uint32_t rows, uint32_t cols) {
  const uint32_t counts[2] = {rows, cols};
  Arry a(ArrDouble, 2, counts);
  a.FillLinear(1, rows * cols);
  return a;
}

// Takes a copy, which stays valid when the image grows, is closed or is created anew.
std::vector<unsigned char> ImageBytes(const XtdMemFile &f) {
  return {f.Image(), f.Image() + f.Size()};
}

} // namespace

TEST(XtdMemFile, ImageIsTheContainerADiskFileHolds) {
  const Arry grid = Grid(3, 4);
  XtdMemFile mem;
  ASSERT_EQ(mem.CreateImage(7, "Bild"), nullptr);
  ASSERT_EQ(mem.WriteArray(grid, false, 5), nullptr);
  ASSERT_EQ(mem.Close(true), nullptr);
  // Header, then the array: 14 bytes, a 2 x 20 byte dimension block, 12 doubles.
  EXPECT_EQ(mem.Size(), 1024u + 14 + 40 + 96);

  TempDir dir;
  const std::string name = dir.File("same.xdf");
  {
    XtdDataFile disk;
    ASSERT_EQ(disk.Create(name.c_str(), 7, "Bild"), nullptr);
    ASSERT_EQ(disk.WriteArray(grid, false, 5), nullptr);
    ASSERT_EQ(disk.Close(true), nullptr);
  }
  // Stamp, title, array and aux value are the same on both sides, so the two results must agree
  // byte for byte, header included.
  EXPECT_EQ(ImageBytes(mem), ReadAll(name));

  // The owned buffer survives Close and reads back through a borrowed image.
  const std::vector<unsigned char> copy = ImageBytes(mem);
  XtdMemFile reader;
  // The reader works on the memory of copy, which therefore has to outlive it.
  ASSERT_EQ(reader.OpenImage(copy.data(), copy.size()), nullptr);
  EXPECT_STREQ(reader.GetTitle(), "Bild");
  Arry *read = nullptr;
  ASSERT_EQ(reader.ReadArray(0, read, false, -1), nullptr);
  // ReadArray hands over a newly made array that the caller must delete.
  std::unique_ptr<Arry> owner(read);
  ASSERT_EQ(read->Rank(), 2);
  EXPECT_EQ(read->DimSize(0), 3u);
  EXPECT_EQ(read->DimSize(1), 4u);
  EXPECT_EQ(std::memcmp(read->Data(), grid.Data(), 96), 0);
  EXPECT_EQ(reader.GetEntryAux(0, XDF_ARRAY), 5);
}

TEST(XtdMemFile, BorrowedMemoryIsReadOnlyAndBoundedByItsSize) {
  XtdMemFile mem;
  ASSERT_EQ(mem.CreateImage(0, ""), nullptr);
  ASSERT_EQ(mem.WriteText("Hallo", 0, XDF_STRING), nullptr);
  ASSERT_EQ(mem.Close(true), nullptr);
  const std::vector<unsigned char> lent = ImageBytes(mem);
  const auto size = static_cast<int64_t>(lent.size());

  XtdMemFile f;
  ASSERT_EQ(f.OpenImage(lent.data(), lent.size()), nullptr);
  EXPECT_TRUE(f.Borrowed());
  // The three write calls report the same refusal in their own ways: -1, an error code, and 0
  // bytes written. None of them closes the image.
  EXPECT_EQ(f.WriteBytes("x", 1), -1);
  EXPECT_EQ(f.WriteCode("x", 1), DFE_NOT_OPEN_WRITE);
  EXPECT_EQ(f.WriteRaw("x", 1), 0u);
  // A target beyond the end of borrowed memory is cut to the end, while one before the start gives
  // -1.
  EXPECT_EQ(f.Seek(size + 100), size);
  EXPECT_EQ(f.Seek(size - 10), size - 10);
  EXPECT_EQ(f.Skip(50), size);
  EXPECT_EQ(f.Skip(-4), size - 4);
  // The position is size - 4 here, so the target would be -5.
  EXPECT_EQ(f.Skip(-size - 1), -1);
  EXPECT_EQ(f.Seek(-1), -1);
  // A read across the end copies what is there and reports the end.
  unsigned char tail[8] = {};
  EXPECT_EQ(f.Seek(size - 4), size - 4);
  EXPECT_EQ(f.ReadBytes(tail, 8), DFE_UNEXPECTED_EOF);
  EXPECT_EQ(std::memcmp(tail, lent.data() + size - 4, 4), 0);
  EXPECT_EQ(f.ReadCode(tail, 1), DFE_UNEXPECTED_EOF);
  NewStr text;
  // Reading an entry finds its own position, so the failed reads before it do no harm.
  ASSERT_EQ(f.ReadString(0, text), nullptr);
  EXPECT_STREQ(text.text, "Hallo");
  // Close(true) asks for the header to be written, which borrowed memory does not allow. It
  // reports that but closes the image all the same.
  EXPECT_EQ(Text(f.Close(true)), Code(DFE_NOT_OPEN_WRITE));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Image(), nullptr);

  // Writing an entry fails, closes the image and leaves the lent bytes alone.
  ASSERT_EQ(f.OpenImage(lent.data(), lent.size()), nullptr);
  EXPECT_NE(f.WriteText("neu", 0, XDF_STRING), nullptr);
  EXPECT_FALSE(f.IsOpen());
  // mem kept its buffer after Close, so it serves as the untouched reference.
  EXPECT_EQ(lent, ImageBytes(mem));
}

TEST(XtdMemFile, OwnedImageGrowsBeyondASeekAndKeepsItsBufferAfterClose) {
  XtdMemFile f;
  ASSERT_EQ(f.CreateImage(0, ""), nullptr);
  // CreateImage writes nothing yet; the header comes with Close.
  EXPECT_EQ(f.Size(), 0u);
  // Unlike a borrowed image, an owned one accepts a position past its end. The next write extends
  // it and fills the gap with zeros.
  EXPECT_EQ(f.Seek(5000), 5000);
  EXPECT_EQ(f.WriteBytes("abcd", 4), 4);
  EXPECT_EQ(f.Size(), 5004u);
  const std::vector<unsigned char> bytes = ImageBytes(f);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 5000),
            std::vector<unsigned char>(5000, 0));
  EXPECT_EQ(std::string(bytes.begin() + 5000, bytes.end()), "abcd");

  ASSERT_EQ(f.Close(true), nullptr);
  EXPECT_TRUE(f.IsOpen());
  ASSERT_NE(f.Image(), nullptr);
  EXPECT_EQ(U32At(ImageBytes(f), 0), kXdfMagic2);
  // The header goes into the first 1024 bytes, which the zero gap already covers, so the size
  // stays 5004.
  EXPECT_EQ(f.Size(), 5004u);
  char back[4];
  EXPECT_EQ(f.Seek(5000), 5000);
  EXPECT_EQ(f.ReadBytes(back, 4), 0);
  EXPECT_EQ(std::string(back, 4), "abcd");

  // A new image starts afresh.
  ASSERT_EQ(f.CreateImage(0, "zwei"), nullptr);
  EXPECT_EQ(f.Size(), 0u);
  // The flag left by the earlier image must be reset, or the new one would count as already
  // written to.
  EXPECT_FALSE(f.written);
}

TEST(XtdMemFile, DamagedImageIsNotOpened) {
  struct Case {
    const char *what;
    std::vector<unsigned char> bytes;
    DataFileError code;
  };
  Bytes magic;
  // Exactly 1024 bytes, so the length is sufficient and the magic alone decides.
  magic.u32(0x12345678).zeros(1020);
  const Case cases[] = {
      {"shorter than a header", std::vector<unsigned char>(500, 0), DFE_UNEXPECTED_EOF},
      {"no magic", magic.b, DFE_UNKNOWN_FORMAT},
      {"no memory", {}, DFE_UNEXPECTED_EOF},
  };
  for (const Case &c : cases) {
    XtdMemFile f;
    // An empty vector may return a non-null data(), so null is passed explicitly for the case
    // without memory.
    EXPECT_EQ(Text(f.OpenImage(c.bytes.empty() ? nullptr : c.bytes.data(), c.bytes.size())),
              Code(c.code))
        << c.what;
    EXPECT_FALSE(f.IsOpen()) << c.what;
  }
}
