#include "base/datafile/data_file.h"
#include "base/datafile/file_handles.h"
#include "base/datafile/random_file.h"
#include "base/text/any_error.h"

#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {
std::string Text(const char *text) { return text ? text : "(null)"; }
} // namespace

TEST(DataFileError, TextsOfCodes) {
  struct Case {
    DataFileError code;
    const char *text;
  };
  const Case cases[] = {
      {2, "Pfad/Datei nicht gefunden"},
      {13, "Zugriff nicht gestattet"},
      {DFE_DISK_FULL, "Diskette/Platte voll"},
      {DFE_UNEXPECTED_EOF, "Unerwartet Dateiende erreicht"},
      {DFE_TARGET_EXISTS, "Zieldatei existiert schon"},
      {DFE_UNKNOWN_FORMAT, "Dateiformat nicht bekannt"},
      {DFE_UNPACK_FAILED, "Entpacken der Daten nicht möglich"},
      {5, "Unbekannter Fehler"},
      {17248, "Unbekannter Fehler"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Text(DataFile::ErrorText(c.code)), c.text) << c.code;
  EXPECT_EQ(DataFile::ErrorText(0), nullptr);
}

TEST(DataFileError, StaticTexts) {
  EXPECT_STREQ(InternalFileErrorText(1), "Interner Fehler 1 bei einer Dateioperation");
  EXPECT_STREQ(FileErrorTextOf(MathError("Division durch null")), "Division durch null");
}

TEST(DataFile, CreateModes) {
  TempDir dir;
  const std::string name = dir.File("a.bin");
  DataFile file;
  // Mode 3 needs an existing file; mode 2 creates it.
  EXPECT_EQ(Text(file.Create(name.c_str(), CreateAppendOnly)), "Pfad/Datei nicht gefunden");
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Create(name.c_str(), CreateAppend), nullptr);
  EXPECT_EQ(file.WriteMsg("abcdef", 6), nullptr);
  file.Close(false);
  // Mode 0 refuses an existing file.
  EXPECT_EQ(Text(file.Create(name.c_str(), CreateNew)), "Zieldatei existiert schon");
  // Modes 2 and 3 append.
  ASSERT_EQ(file.Create(name.c_str(), CreateAppendOnly), nullptr);
  EXPECT_EQ(file.WriteMsg("gh", 2), nullptr);
  file.Close(false);
  EXPECT_EQ(ReadAll(name).size(), 8u);
  // Mode 1 replaces: no stale tail of the old content.
  ASSERT_EQ(file.Create(name.c_str(), CreateReplace), nullptr);
  EXPECT_EQ(file.WriteMsg("x", 1), nullptr);
  file.Close(false);
  EXPECT_EQ(ReadAll(name), std::vector<unsigned char>{'x'});
}

TEST(DataFile, ReplaceReportsAFailedDelete) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root deletes anything";
  TempDir dir;
  const std::string sub = dir.File("locked");
  mkdir(sub.c_str(), 0755);
  const std::string name = sub + "/a.bin";
  WriteAll(name, {1, 2, 3});
  chmod(sub.c_str(), 0555);
  DataFile file;
  EXPECT_EQ(Text(file.Create(name.c_str(), CreateReplace)), "Zugriff nicht gestattet");
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(RemoveFile(name.c_str()));
  chmod(sub.c_str(), 0755);
  EXPECT_TRUE(RemoveFile(name.c_str()));
  EXPECT_TRUE(RemoveFile(name.c_str())); // already gone
  EXPECT_FALSE(FileExists(name.c_str()));
}

TEST(DataFile, ReadsWritesAndPositions) {
  TempDir dir;
  const std::string name = dir.File("b.bin");
  WriteAll(name, {1, 2, 3, 4, 5});
  DataFile file;
  EXPECT_EQ(Text(file.Open(dir.File("none").c_str(), false)), "Pfad/Datei nicht gefunden");
  ASSERT_EQ(file.Open(name.c_str(), false), nullptr);
  EXPECT_EQ(file.Length(), 5);
  EXPECT_EQ(file.Seek(3), 3);
  EXPECT_EQ(file.Skip(-2), 1);
  EXPECT_LT(file.Skip(-2), 0);
  unsigned char buf[8] = {};
  file.Seek(1);
  EXPECT_EQ(file.ReadCode(buf, 3), 0);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(buf[2], 4);
  EXPECT_EQ(file.ReadCode(buf, 3), DFE_UNEXPECTED_EOF);
  // A read-only file refuses writes with the run time's code.
  EXPECT_EQ(Text(file.WriteMsg(buf, 1)), "Ungültiges Datei-Handle");
  EXPECT_EQ(file.Close(false), nullptr);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.ReadCode(buf, 1), 9);
  EXPECT_TRUE(FileExists(name.c_str()));
}

TEST(DataFile, AttachDetachAndHandOver) {
  TempDir dir;
  const std::string name = dir.File("c.bin");
  WriteAll(name, {9, 8, 7});
  int fd = -1;
  ASSERT_EQ(OpenHandle(name.c_str(), false, fd), nullptr);
  ::lseek(fd, 2, SEEK_SET);
  DataFile file;
  EXPECT_EQ(Text(file.Attach(0)), "Pfad/Datei nicht gefunden");
  ASSERT_EQ(file.Attach(fd), nullptr);
  unsigned char b = 0;
  EXPECT_EQ(file.ReadCode(&b, 1), 0);
  EXPECT_EQ(b, 9); // attached at position 0
  EXPECT_EQ(file.Detach(), nullptr);
  EXPECT_FALSE(file.IsOpen());

  RandomFile source;
  ASSERT_EQ(source.Attach(fd), nullptr);
  source.written = true;
  RandomImport target;
  source.HandOver(target);
  EXPECT_FALSE(source.IsOpen());
  EXPECT_TRUE(target.IsOpen());
  EXPECT_TRUE(target.written);
  unsigned char shorts[4];
  target.Seek(0);
  EXPECT_EQ(Text(target.ReadShorts(shorts, 2)), "Unerwartet Dateiende erreicht");
  target.Seek(0);
  EXPECT_EQ(target.ReadShorts(shorts, 1), nullptr);
  EXPECT_EQ(shorts[1], 8);
}

TEST(DataFile, CompressionSettings) {
  const int level = SetCompressionLevel(12);
  EXPECT_EQ(SetCompressionLevel(-5), 9);
  EXPECT_EQ(CompressionLevel(), -1);
  const uint32_t threshold = SetCompressionThreshold(100);
  DataFile file;
  EXPECT_TRUE(file.UseCompression(100));
  EXPECT_FALSE(file.UseCompression(99));
  SetCompressionLevel(0);
  EXPECT_FALSE(file.UseCompression(5000));
  SetCompressionLevel(level);
  SetCompressionThreshold(threshold);
}
