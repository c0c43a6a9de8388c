/*
 * Checks how a file's first bytes, its length and its name together decide its kind. A table feeds
 * byte strings straight to ClassifyFileStart, so its rows need no file. A later test goes through
 * AsciiFile, on disk and in memory, where detection reads from the current position and moves it
 * on. The predicates that look at a name alone have their own test.
 */
#include "base/datafile/ascii_file.h"
#include "base/datafile/file_kind.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A negative length stands for the true size of the bytes. A real one lets a case claim a much
// longer file while handing over only a few bytes.
FileKind KindOf(const std::string &bytes, const char *name, int64_t length = -1) {
  return ClassifyFileStart(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                           length < 0 ? static_cast<int64_t>(bytes.size()) : length, name);
}

// Brings a short start up to the probe size, since the XDF signature counts only in a full probe:
// its four bytes alone are classed as binary.
std::string Padded(std::string start, char fill = ' ') {
  start.resize(kFileKindProbeSize, fill);
  return start;
}
} // namespace

TEST(FileKind, Signatures) {
  std::string asyst = Padded("", '\0');
  asyst[8] = asyst[9] = asyst[10] = asyst[11] = '\xA6';
  struct Case {
    // A literal given without its length ends at its first zero byte, so the gzip rows hold three
    // bytes.
    std::string bytes;
    const char *name;
    FileKind kind;
  } cases[] = {
      {Padded(std::string("\x14\xBB\xA6\x17", 4), '\0'), "a.xdf", FK_XDF},
      {Padded(std::string("\x13\xBB\xA6\x17", 4), '\0'), "a.dat", FK_XDF},
      {std::string("\x14\xBB\xA6\x17", 4), "a.xdf", FK_BINARY}, // fewer than 128 bytes
      {asyst, "a.dat", FK_ASYST},
      {std::string("\xBE\xDA\x01\x02", 4), nullptr, FK_MAGIC_DABE},
      {std::string("\x53\x03\x01", 3), nullptr, FK_MAGIC_0353},
      {std::string("\x89PNG\r\n\x1a\n", 8), "a.bin", FK_PNG},
      {std::string("\xFF\xD8\xFF\xE0", 4), "a.bin", FK_JPEG},
      {"DATA          \xFF\xFF\xFF\xFF", nullptr, FK_DATA_HEADER},
      {"MLVI\x01", nullptr, FK_MLV},
      {"#TSG Lock-In data\r\n1 2", nullptr, FK_LOCKIN},
      {"Andor Technology Multi-Channel File", nullptr, FK_ANDOR},
      {"1", "a.txt", FK_BINARY},
      {"12", "a.txt", FK_BINARY}, // a quarter of 2 rounds down to 0
      {"1 2 3\r\n4 5 6\r\n", "a.txt", FK_TEXT},
      {"##Morvek_Image_List\r\n", "a.txt", FK_IMAGE_LIST},
      {"PE UV  data", "a.txt", FK_TEXT_PEUV},
      {"PE UV data", "a.txt", FK_TEXT},
      {Padded("SIMPLE  =                    T"), "a.txt", FK_FITS},
      {Padded("SIMPLE  ="), "x.fits", FK_FITS},
      {Padded("SIMPLE  = T"), "x.txt", FK_TEXT},
      {"BM\x01\x02\x03", "x.fits", FK_FITS},
      {"BM\x01\x02\x03", "x.bin", FK_BMP},
      {"\x01\x02\x03", "x.BMP", FK_BMP},
      {"\x01\x02\x03", "x.xlsx", FK_EXCEL},
      {"PK\x03\x04", "x.ods", FK_EXCEL},
      {"\x01\x02\x03", "x.tiff", FK_TIFF},
      {"\x01\x02\x03", "x.avi", FK_AVI},
      {"\x01\x02\x03", "x.mlv", FK_MLV},
      {"\x01\x02\x03", "x.lnk", FK_SHORTCUT},
      {"\x1f\x8b\x08\x00", "x.fits.gz", FK_FITS},
      {"\x1f\x8b\x08\x00", "x.FIT.GZ", FK_FITS},
      {"\x1f\x8b\x08\x00", "x.gz", FK_BINARY},
      {"\x1f\x8b\x08\x00", "x.cr2.gz", FK_BINARY},
      {"\x01\x02\x03", "x.fits.gz", FK_BINARY}, // not packed by gzip
      {"\x01\x02\x03", "x.dat", FK_BINARY},
      {"text\x1a", "x.dat", FK_TEXT},
      {"abc\xC3\xA4\xC3\xB6", "x.txt", FK_BINARY}, // 4 of 7 bytes above 126
      {"abcdefghij\xC3\xA4", "x.txt", FK_TEXT},
  };
  for (const Case &c : cases)
    EXPECT_EQ(KindOf(c.bytes, c.name), c.kind) << c.bytes << " " << (c.name ? c.name : "");
  // The exact length decides here, ahead of the .txt name and the readable content.
  EXPECT_EQ(KindOf("1 2 3", "x.txt", 2888952), FK_SENSOR_DUMP);
  EXPECT_EQ(KindOf("1 2 3", "x.txt", 712320), FK_SENSOR_DUMP);
}

TEST(FileKind, NamePredicates) {
  // Case does not matter and the whole extension has to match, so fitsx is not fits. A dot in a
  // folder name changes nothing, and a null name yields false.
  EXPECT_TRUE(IsFitsFileName("a.FTS"));
  EXPECT_FALSE(IsFitsFileName("a.fitsx"));
  EXPECT_TRUE(IsImageFileName("dir.x/a.Jpeg"));
  EXPECT_FALSE(IsImageFileName("a.raw"));
  EXPECT_TRUE(IsExcelFileName("a.xls"));
  EXPECT_FALSE(IsExcelFileName(nullptr));
}

TEST(FileKind, DetectFromAnOpenFile) {
  TempDir dir;
  const std::string name = dir.File("data.txt");
  std::string content = "1 2 3\n";
  content += std::string(300, '4');
  WriteAll(name, {content.begin(), content.end()});
  AsciiFile f;
  ASSERT_EQ(f.Open(name.c_str(), false), nullptr);
  EXPECT_EQ(f.DetectFileKind(name.c_str()), FK_TEXT);
  EXPECT_EQ(f.GetChar(), '4'); // the position is after the 128 bytes
  f.Seek(0);
  EXPECT_EQ(f.GetChar(), '1');
  EXPECT_EQ(f.DetectFileKind(name.c_str()), FK_TEXT); // from the logical position 1
  // One character read plus a probe of 128 bytes gives 1 + 128 = 129.
  EXPECT_EQ(f.Skip(0), 129);

  AsciiFile m;
  const std::string png("\x89PNG\r\n\x1a\nrest", 12);
  m.OpenMemory(png.data(), png.size());
  EXPECT_EQ(m.DetectFileKind("a.dat"), FK_PNG);
  AsciiFile empty;
  // Without content the name does not help: .bmp gives FK_BINARY here, while three unknown bytes
  // under x.BMP give FK_BMP.
  empty.OpenMemory(nullptr, 0);
  EXPECT_EQ(empty.DetectFileKind("a.bmp"), FK_BINARY);
}
