// The listings of the file information window and the dump of its detail view.

#include "exchange/fileinfo/file_listing.h"

#include "base/array/arry.h"
#include "base/datafile/asyst_file.h"
#include "base/datafile/xdf_entry_type.h"
#include "base/datafile/xdf_file.h"
#include "support/child_limits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the functions that turn a file into lines for display: text, hex dump, XDF objects and
// Asyst arrays, and then the formatting of single bytes for the detail view. The listing functions
// fill a vector passed in and return null on success, so a test compares the result with nullptr
// before it looks at the lines. Tests that reuse the vector clear it between listings. The files
// are written into a temporary folder that is removed after the test.
class Listing : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-info-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const char *name, const std::string &bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path dir_;
};

} // namespace

TEST_F(Listing, TextFilesShowTwoHundredNumberedLines) {
  std::string text;
  for (int i = 1; i <= 250; ++i)
    text += "Zeile " + std::to_string(i) + "\r\n";
  // "Zeile 1" is 7 characters long, so the replacement leaves the line end alone and the count
  // stays at 250 lines.
  text.replace(0, 7, std::string(300, 'a')); // a long first line
  std::vector<std::string> lines;
  ASSERT_EQ(ListTextLines(Write("a.txt", text).c_str(), lines), nullptr);
  // 200 numbered lines and the "..." that stands for the remaining 50.
  ASSERT_EQ(lines.size(), 201u);
  // A long line is cut too: 199 of the 300 letters remain behind the number.
  EXPECT_EQ(lines[0], "1: " + std::string(199, 'a'));
  EXPECT_EQ(lines[1], "2: Zeile 2 "); // the carriage return shows as a blank
  EXPECT_EQ(lines[199], "200: Zeile 200 ");
  EXPECT_EQ(lines[200], "...");

  lines.clear();
  // The literal is split after \xDF because the following "e" is a hex digit and would otherwise
  // be read as part of the escape.
  ASSERT_EQ(ListTextLines(Write("b.txt", "Gr\xF6\xDF"
                                         "e\n")
                              .c_str(),
                          lines),
            nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "1: Größe"); // Windows-1252 converted
  EXPECT_NE(ListTextLines((dir_ / "fehlt.txt").c_str(), lines), nullptr);
}

// A FIFO and a device behind a link are not listed: neither waits for a writer nor reads without
// end.
TEST_F(Listing, WhatIsNoRegularFileIsNotListed) {
  const std::string fifo = (dir_ / "rohr.txt").string(), zero = (dir_ / "null.txt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  // Opening a FIFO for reading waits for a writer, and /dev/zero has no end, so a mistake here
  // would hang the whole run. The child process confines that.
  EXPECT_IN_LIMITED_CHILD(testlimits::Limits{}, [&] {
    alarm(5); // ends the child should a listing block or never end
    std::vector<std::string> lines;
    // True only if the four calls each return an error and none has added a line.
    return ListTextLines(fifo.c_str(), lines) && ListHexDump(fifo.c_str(), lines) &&
           ListTextLines(zero.c_str(), lines) && ListHexDump(zero.c_str(), lines) && lines.empty();
  });
}

TEST_F(Listing, HexDumpsShowShortLastLinesAndStopAfterFourHundred) {
  std::vector<std::string> lines;
  ASSERT_EQ(ListHexDump(Write("n.bin", std::string("ABCD\x01\x02\x03\x04Z", 9)).c_str(), lines),
            nullptr);
  // Nine bytes: one offset heading, a full line of eight and a line with the last byte.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "------ 0x0000 (0) ------");
  // A second blank after every fourth byte.
  EXPECT_EQ(lines[1], " 0000:\t41 42 43 44  01 02 03 04  \tABCD....");
  // One byte, seven gaps of four blanks, the blanks after the fourth and the eighth.
  EXPECT_EQ(lines[2], " 0008:\t5a " + std::string(12, ' ') + " " + std::string(16, ' ') + " \tZ");

  lines.clear();
  ASSERT_EQ(ListHexDump(Write("l.bin", std::string(3201, 'x')).c_str(), lines), nullptr);
  // 3201 bytes are one more than 400 lines of 8. A heading comes before every 64 bytes, 3200 / 64
  // = 50 of them, and the byte left over brings the "...".
  EXPECT_EQ(lines.size(), 400u + 50u + 1u);
  // The first heading and its eight lines take indices 0 to 8, so the heading for offset 64 is at
  // 9.
  EXPECT_EQ(lines[9], "------ 0x0040 (64) ------");
  EXPECT_EQ(lines.back(), "...");
  lines.clear();
  ASSERT_EQ(ListHexDump(Write("e.bin", std::string(3200, 'x')).c_str(), lines), nullptr);
  EXPECT_EQ(lines.size(), 450u); // exactly full: nothing follows
}

TEST_F(Listing, XdfObjectsAreListedBelowTheComment) {
  const std::string path = (dir_ / "o.xdf").string();
  {
    // The block ends the writing object's life before the file is opened again for reading.
    XtdDataFile f;
    ASSERT_EQ(f.Create(path.c_str(), 0, "Messreihe"), nullptr);
    Arry x(ArrDouble, 3u), y(ArrDouble, 3u);
    const Arry *set[3] = {&x, &y, nullptr};
    ASSERT_EQ(f.WriteDataSet(set, 2, false, "Kennlinie", 0), nullptr);
    ASSERT_EQ(f.WriteText("Notiz", 0, XDF_STRING), nullptr);
  }
  XtdDataFile f;
  ASSERT_EQ(f.Open(path.c_str(), false), nullptr);
  std::vector<std::string> lines;
  // Starts at a value that can't be a count, so the 3 below must have been set by the listing.
  int header = -1;
  ASSERT_EQ(ListXdfObjects(f, lines, &header), nullptr);
  EXPECT_EQ(header, 3);
  EXPECT_EQ(lines[0], "Kommentar:");
  EXPECT_EQ(lines[1], "Messreihe");
  EXPECT_EQ(lines[2], "Objekte:");
  // The data-set entry opens a level that its two arrays fill; the text is on the top level.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3], std::string(" ") + XdfTypeName(XDF_DATASET) + " (ID = 14)\tKennlinie");
  EXPECT_EQ(lines[4], std::string(" . ") + XdfTypeName(XDF_ARRAY) + " (ID = 13)\t");
  // Neither array has a name, so their lines are identical.
  EXPECT_EQ(lines[5], lines[4]);
  EXPECT_EQ(lines[6], std::string(" ") + XdfTypeName(XDF_STRING) + " (ID = 1)\t\"Notiz\"");
}

TEST_F(Listing, AsystFilesShowCommentsAndArrayGroups) {
  const std::string name = (dir_ / "messung.dat").string();
  Arry x(ArrDouble, 100u);
  x.FillLinear(0, 99);
  // Given as 3, 5 and listed below as [5, 3]: the listing shows the dimensions in reverse order.
  const uint32_t counts[2] = {3, 5};
  Arry m(ArrInt, 2, counts);
  {
    AsystDataFile f;
    ASSERT_EQ(f.Create(name.c_str()), nullptr);
    f.InitHeader(2);
    ASSERT_EQ(f.WriteComment(0, "Kennlinie"), nullptr);
    ASSERT_EQ(f.WriteComment(1, "Größe"), nullptr);
    const Arry *arrays[] = {&x, &m};
    ASSERT_EQ(f.WriteFields(2, arrays), nullptr);
    ASSERT_EQ(f.Close(true), nullptr);
  }
  std::vector<std::string> lines;
  ASSERT_EQ(ListAsystFile(name.c_str(), lines), nullptr);
  // The two arrays differ in type and shape, so each forms a group of its own with the count 1.
  EXPECT_EQ(lines, (std::vector<std::string>{"2 Kommentar(e):", "  Kennlinie", "  Größe",
                                             "2 Array(s):", "  1 x dp.real [100]",
                                             "  1 x dp.integer [5, 3]"}));
  lines.clear();
  // 1024 equal bytes that form no Asyst header must give an error, not an empty listing.
  EXPECT_NE(ListAsystFile(Write("kein.dat", std::string(1024, 'x')).c_str(), lines), nullptr);
}

TEST_F(Listing, DetailDumpFormatsValuesByKind) {
  // Eight bytes that can be read in several ways, and a ninth that fills no larger unit. Low byte
  // first, 41 00 is 0x0041 and f0 3f is 0x3ff0; as a double, the eight bytes are 1 plus a tiny
  // fraction, printed as 1.
  const uint8_t bytes[] = {0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F, 0xFF};
  struct Case {
    int kind;
    const char *expected;
  };
  // The start offset 16 appears as 0010 and the second line as 0018. The lone last byte is shown
  // in hex whatever the kind. In the text column, zero bytes become dots, and 0xF0 and 0xFF become
  // two-byte UTF-8 characters.
  for (const Case c : {
           Case{0, " 0010:\t41 00 00 00  00 00 f0 3f  \tA.....\xC3\xB0?\r\n"
                   " 0018:\tff \t\xC3\xBF\r\n"},
           Case{1, " 0010:\t0041\t0000\t0000\t3ff0\t\tA.....\xC3\xB0?\r\n"
                   " 0018:\tff \t\xC3\xBF\r\n"},
           Case{4, " 0010:\t1\t\tA.....\xC3\xB0?\r\n 0018:\tff \t\xC3\xBF\r\n"},
       }) {
    EXPECT_EQ(FormatDetailDump(std::span(bytes), 16, c.kind), c.expected) << c.kind;
  }

  // Five bytes: byte, 16-bit, 32-bit and float fields filled, the two 8-byte fields empty.
  const std::vector<std::string> f = FormatDetailHeader(std::span(bytes, 5));
  ASSERT_EQ(f.size(), 12u);
  EXPECT_EQ(f[0], "65");
  EXPECT_EQ(f[2], "'A'  |  0x41");
  EXPECT_EQ(f[5], "0x0041");
  EXPECT_EQ(f[8], "0x00000041");
  EXPECT_FALSE(f[9].empty());
  EXPECT_TRUE(f[10].empty());
  EXPECT_TRUE(f[11].empty());
  // A single byte is enough for the character field; 0xff shows as its UTF-8 character.
  EXPECT_EQ(FormatDetailHeader(std::span(bytes + 8, 1))[2], "'\xC3\xBF'  |  0xff");
}
