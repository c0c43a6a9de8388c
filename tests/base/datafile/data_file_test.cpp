/*
 * Runs DataFile against real files in a temporary folder and checks the disk as well as the return
 * values. Most calls report failure as a German text and success as nullptr, while ReadCode
 * returns a number with 0 for success. New content is built beside the old file and takes its
 * place in Close, so many tests read the folder before and after closing. An open file can also
 * move to another object, which then has the duty of closing it. Cases that could block or need a
 * file size limit run in a child process, which reports back through one bool.
 */
#include "base/datafile/data_file.h"
#include "base/datafile/file_handles.h"
#include "base/datafile/random_file.h"
#include "base/text/any_error.h"
#include "platform/safe_file_errors.h"

#include "base/datafile/support/temp_dir.h"
#include "support/child_limits.h"
#include "support/ordinary_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace {
// Turns a possibly null message into a string, so that EXPECT_EQ compares the characters instead
// of two addresses and a missing error shows as "(null)". Building std::string from a null pointer
// directly would be undefined.
std::string Text(const char *text) { return text ? text : "(null)"; }
} // namespace

TEST(DataFileError, TextsOfCodes) {
  struct Case {
    DataFileError code;
    const char *text;
  };
  // 2 and 13 are the errno values ENOENT and EACCES. 5 is a valid errno value too, but has no text
  // of its own and gets the same fallback as the unknown 17249.
  const Case cases[] = {
      {2, "Pfad/Datei nicht gefunden"},
      {13, "Zugriff nicht gestattet"},
      {DFE_DISK_FULL, "Diskette/Platte voll"},
      {DFE_UNEXPECTED_EOF, "Unerwartet Dateiende erreicht"},
      {DFE_TARGET_EXISTS, "Zieldatei existiert schon"},
      {DFE_UNKNOWN_FORMAT, "Dateiformat nicht bekannt"},
      {DFE_UNPACK_FAILED, "Entpacken der Daten nicht möglich"},
      {5, "Unbekannter Fehler"},
      {platform::kSafeFolderNotWritable,
       "Der Ordner ist nicht beschreibbar, die Datei bleibt unverändert"},
      {17249, "Unbekannter Fehler"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Text(DataFile::ErrorText(c.code)), c.text) << c.code;
  // Code 0 must give nullptr, not the fallback text, because callers take a null message as
  // success.
  EXPECT_EQ(DataFile::ErrorText(0), nullptr);
}

TEST(DataFileError, StaticTexts) {
  EXPECT_STREQ(InternalFileErrorText(1), "Interner Fehler 1 bei einer Dateioperation");
  EXPECT_STREQ(FileErrorTextOf(MathError("Division durch null")), "Division durch null");
}

TEST(DataFile, CreateModes) {
  TempDir dir;
  const std::string name = dir.File("a.bin");
  // One object goes through all the modes, so a failed Create and each Close must leave it ready
  // for the next Create.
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
  // Six bytes from the first write plus two appended ones; a truncating open would leave 2.
  EXPECT_EQ(ReadAll(name).size(), 8u);
  // Mode 1 replaces: no stale tail of the old content.
  ASSERT_EQ(file.Create(name.c_str(), CreateReplace), nullptr);
  EXPECT_EQ(file.WriteMsg("x", 1), nullptr);
  file.Close(false);
  EXPECT_EQ(ReadAll(name), std::vector<unsigned char>{'x'});
}

TEST(DataFile, ReplaceReportsAFailedDeleteOfAFolder) {
  // A folder opens for reading but cannot be deleted as a file.
  TempDir dir;
  DataFile file;
  EXPECT_NE(file.Create(dir.path.c_str(), CreateReplace), nullptr);
  EXPECT_FALSE(file.IsOpen());
  // False here means the entry is still there; a name that does not exist counts as removed.
  EXPECT_FALSE(RemoveFile(dir.path.c_str()));
}

// The old file stays until the new one is complete, and the new one is made beside it: a folder
// that cannot take it refuses the replace before anything is written, and the file stays.
TEST(DataFile, ReplaceInAFolderThatIsNotWritableKeepsTheFile) {
  TempDir dir;
  const std::string sub = dir.File("locked");
  mkdir(sub.c_str(), 0755);
  const std::string name = sub + "/a.bin";
  WriteAll(name, {1, 2, 3});
  // Root ignores permission bits, so the refusal can only be seen as an ordinary user.
  EXPECT_AS_ORDINARY_USER([&] {
    // Creating and deleting entries needs write permission on the folder, not on the file. With
    // 0555 the file stays readable, but neither a new file beside it nor its removal is possible.
    const ordinaryuser::FileMode locked(sub, 0555);
    DataFile file;
    EXPECT_EQ(Text(file.Create(name.c_str(), CreateReplace)),
              "Der Ordner ist nicht beschreibbar, die Datei bleibt unverändert");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(RemoveFile(name.c_str()));
    EXPECT_EQ(ReadAll(name), (std::vector<unsigned char>{1, 2, 3}));
  });
  // For an ordinary user this succeeds only once the folder has its write permission back, so it
  // has to stay outside the block above.
  EXPECT_TRUE(RemoveFile(name.c_str()));
  EXPECT_TRUE(RemoveFile(name.c_str())); // already gone
  EXPECT_FALSE(FileExists(name.c_str()));
}

namespace {
// Lists the whole folder so that a leftover working file shows up too. The iterator's order is
// unspecified, hence the sort before comparing.
std::vector<std::string> Entries(const TempDir &dir) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir.path))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}
} // namespace

TEST(DataFile, FailedWriteLeavesTheOldFileByteIdentical) {
  struct Case {
    const char *what;
    int mode; // -1: opened for update
  };
  const Case cases[] = {{"replace", CreateReplace}, {"append", CreateAppend}, {"update", -1}};
  TempDir dir;
  const std::string name = dir.File("old.bin");
  // The sizes lie on either side of the 4096 byte limit: 3000 old bytes can still be written in
  // the child, 10000 new ones cannot, whether they replace the old content or follow it.
  const std::vector<unsigned char> old(3000, 'o');
  const std::vector<unsigned char> big(10000, 'n');
  // The child runs this test again from its start and checks its own folder.
  EXPECT_IN_LIMITED_CHILD(testlimits::FileSize(4096), [&] {
    bool ok = true;
    for (const Case &c : cases) {
      // Restores the old content for each case, so that one failure cannot carry over into the
      // next.
      WriteAll(name, old);
      DataFile file;
      const char *opened =
          c.mode < 0 ? file.Open(name.c_str(), true) : file.Create(name.c_str(), c.mode);
      const char *wrote = file.WriteMsg(big.data(), big.size());
      const char *closed = file.Close(false);
      // Close has to report an error as well: a caller that checks only Close must still learn
      // that the file was not replaced. The folder listing proves that the partial new file is
      // gone.
      const bool good = !opened && Text(wrote) == "Diskette/Platte voll" && closed &&
                        ReadAll(name) == old && Entries(dir) == std::vector<std::string>{"old.bin"};
      if (!good)
        std::fprintf(stderr, "%s: %s / %s\n", c.what, Text(wrote).c_str(), Text(closed).c_str());
      ok = ok && good;
    }
    // Removes the child's own folder here instead of relying on the destructor of TempDir being
    // reached in the child.
    std::filesystem::remove_all(dir.path);
    return ok;
  });
}

TEST(DataFile, WrittenFileReplacesTheOldOnlyOnACleanClose) {
  TempDir dir;
  const std::string name = dir.File("a.bin");
  const std::vector<unsigned char> old{'o', 'l', 'd'};
  const std::vector<unsigned char> fresh{'n', 'e', 'w'};
  WriteAll(name, old);
  {
    DataFile file;
    ASSERT_EQ(file.Create(name.c_str(), CreateReplace), nullptr);
    EXPECT_EQ(file.WriteMsg("new", 3), nullptr);
    EXPECT_EQ(ReadAll(name), old); // not before the close
    EXPECT_EQ(file.Close(false), nullptr);
  }
  EXPECT_EQ(ReadAll(name), fresh);
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"a.bin"});

  // Ways a write ends without a complete file: the old one stays.
  struct Case {
    const char *what;
    void (*write)(const char *name);
  };
  const Case dropped[] = {
      {"discarded",
       [](const char *n) {
         DataFile f;
         f.Create(n, CreateReplace);
         f.WriteMsg("xyz", 3);
         f.Discard();
       }},
      {"header due but not written",
       [](const char *n) {
         DataFile f;
         f.Create(n, CreateReplace);
         f.WriteMsg("xyz", 3);
         // Marks the header as still to be written. Close then drops the new content, although the
         // write itself succeeded.
         f.written = true;
         f.Close(false);
       }},
      {"exception on the way out",
       [](const char *n) {
         try {
           // Declared inside the try block, so unwinding destroys it while the file is still open;
           // the destructor must not put the incomplete content in place.
           DataFile f;
           f.Create(n, CreateReplace);
           f.WriteMsg("xyz", 3);
           throw std::runtime_error("interrupted");
         } catch (const std::runtime_error &) {
         }
       }},
  };
  for (const Case &c : dropped) {
    c.write(name.c_str());
    EXPECT_EQ(ReadAll(name), fresh) << c.what;
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"a.bin"}) << c.what;
  }

  // An update that writes nothing leaves the very file alone.
  struct stat before {
  }, after{};
  ::stat(name.c_str(), &before);
  DataFile file;
  ASSERT_EQ(file.Open(name.c_str(), true), nullptr);
  EXPECT_EQ(file.Close(false), nullptr);
  ::stat(name.c_str(), &after);
  // Equal content would not be enough here: putting a new file in place would change the inode
  // number, even with the same bytes.
  EXPECT_EQ(before.st_ino, after.st_ino);

  // A new file is not put over one that appeared while it was written.
  const std::string other = dir.File("b.bin");
  // The name is free at this point, so Create succeeds. The check for an existing target has to be
  // repeated in Close, since the other file appears only after the write.
  ASSERT_EQ(file.Create(other.c_str(), CreateNew), nullptr);
  EXPECT_EQ(file.WriteMsg("mine", 4), nullptr);
  WriteAll(other, old);
  EXPECT_EQ(Text(file.Close(false)), "Zieldatei existiert schon");
  EXPECT_EQ(ReadAll(other), old);
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"a.bin", "b.bin"}));

  // A file handed over is put in place by its new owner.
  RandomFile source;
  RandomImport target;
  ASSERT_EQ(source.Create(name.c_str(), CreateReplace), nullptr);
  EXPECT_EQ(source.WriteMsg("hand", 4), nullptr);
  // The pending replacement moves along with the handle: the name keeps its old content after this
  // call, and the new bytes appear when the target is closed.
  source.HandOver(target);
  EXPECT_EQ(ReadAll(name), fresh);
  EXPECT_EQ(target.Close(false), nullptr);
  EXPECT_EQ(ReadAll(name), (std::vector<unsigned char>{'h', 'a', 'n', 'd'}));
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
  // From position 1 this would lead to -1, so a negative result reports the failure.
  EXPECT_LT(file.Skip(-2), 0);
  unsigned char buf[8] = {};
  // Sets the position anew, so the reads below do not depend on where the failed skip left it.
  file.Seek(1);
  EXPECT_EQ(file.ReadCode(buf, 3), 0);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(buf[2], 4);
  // The read before took bytes 1 to 3 and left the position at 4. One byte remains of the three
  // asked for, and a short read counts as an error.
  EXPECT_EQ(file.ReadCode(buf, 3), DFE_UNEXPECTED_EOF);
  // A read-only file refuses writes with the run time's code.
  EXPECT_EQ(Text(file.WriteMsg(buf, 1)), "Ungültiges Datei-Handle");
  EXPECT_EQ(file.Close(false), nullptr);
  EXPECT_FALSE(file.IsOpen());
  // 9 is EBADF: reading from a closed object gives an error code.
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
  // Handle 0 counts as no file, although the system itself could hand out that number.
  EXPECT_EQ(Text(file.Attach(0)), "Pfad/Datei nicht gefunden");
  ASSERT_EQ(file.Attach(fd), nullptr);
  unsigned char b = 0;
  EXPECT_EQ(file.ReadCode(&b, 1), 0);
  EXPECT_EQ(b, 9); // attached at position 0
  // Detach gives up the handle without closing it; the same fd is attached again below.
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
  // Two shorts need 4 bytes and the file has 3.
  EXPECT_EQ(Text(target.ReadShorts(shorts, 2)), "Unerwartet Dateiende erreicht");
  target.Seek(0);
  EXPECT_EQ(target.ReadShorts(shorts, 1), nullptr);
  // One short takes the bytes 9 and 8, and they arrive in file order.
  EXPECT_EQ(shorts[1], 8);
}

TEST(DataFile, CompressionSettings) {
  // The setter returns the previous value, kept here to be restored at the end. The next two lines
  // show the clamping: 12 was stored as 9, and -5 becomes -1.
  const int level = SetCompressionLevel(12);
  EXPECT_EQ(SetCompressionLevel(-5), 9);
  EXPECT_EQ(CompressionLevel(), -1);
  const uint32_t threshold = SetCompressionThreshold(100);
  DataFile file;
  // The threshold is inclusive, and level -1 still counts as compression switched on.
  EXPECT_TRUE(file.UseCompression(100));
  EXPECT_FALSE(file.UseCompression(99));
  // Level 0 switches compression off whatever the size; 5000 is far above the threshold of 100.
  SetCompressionLevel(0);
  EXPECT_FALSE(file.UseCompression(5000));
  // Both settings outlive the DataFile object, so later tests would otherwise run with the values
  // set here.
  SetCompressionLevel(level);
  SetCompressionThreshold(threshold);
}

TEST(DataFile, FileExistsAsksOnlyTheStatusOfWhatIsNoRegularFile) {
  TempDir dir;
  const std::string fifo = dir.File("pipe.fits"), plain = dir.File("a.fits");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  WriteAll(plain, {1});
  // Opening a FIFO without a writer blocks: the child ends by its alarm if it is opened.
  EXPECT_IN_LIMITED_CHILD(testlimits::Limits{}, [&] {
    alarm(5);
    return !FileExists(fifo.c_str()) && !FileExists(dir.path.c_str()) &&
           FileExists(plain.c_str()) && !FileExists(dir.File("none").c_str());
  });
  EXPECT_STREQ(OtherFileKindText(fifo.c_str()), "ist eine benannte Pipe (FIFO)");
  EXPECT_STREQ(OtherFileKindText(dir.path.c_str()), "ist ein Verzeichnis");
  EXPECT_STREQ(OtherFileKindText("/dev/null"), "ist eine Gerätedatei");
  // nullptr stands for a regular file as well as for a missing one, so it does not prove that the
  // file exists.
  EXPECT_EQ(OtherFileKindText(plain.c_str()), nullptr);
  EXPECT_EQ(OtherFileKindText(dir.File("none").c_str()), nullptr);
}

// Opening by name for reading takes regular files only: a FIFO without a writer, a device
// behind a ".txt" link, a folder are refused at once with what they are; writing in place
// still reaches a device.
TEST(DataFile, OpenForReadingTakesRegularFilesOnly) {
  TempDir dir;
  const std::string fifo = dir.File("pipe.txt"), zero = dir.File("zero.txt"),
                    plain = dir.File("a.txt");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The kind reported is that of the link's target. Reading /dev/zero would never reach an end.
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  WriteAll(plain, {'1', '\n'});
  EXPECT_IN_LIMITED_CHILD(testlimits::Limits{}, ([&] {
                            alarm(5); // ends the child should an open block
                            struct Case {
                              std::string name, text;
                            } cases[] = {
                                {fifo, "ist eine benannte Pipe (FIFO)"},
                                {zero, "ist eine Gerätedatei"},
                                {dir.path.string(), "ist ein Verzeichnis"},
                            };
                            bool ok = true;
                            for (const Case &c : cases) {
                              // Starts at 0 so that the -1 expected below must come from
                              // OpenHandle itself.
                              int fd = 0;
                              const char *text = OpenHandle(c.name.c_str(), false, fd);
                              ok = ok && text && c.text == text && fd == -1;
                              DataFile file;
                              text = file.Open(c.name.c_str(), false);
                              ok = ok && text && c.text == text && !file.IsOpen();
                            }
                            int fd = -1;
                            ok = ok && OpenHandle(plain.c_str(), false, fd) == nullptr && fd > 0;
                            char byte = 0;
                            ok = ok && ::read(fd, &byte, 1) == 1 && byte == '1';
                            ::close(fd);
                            ok = ok && OpenHandle("/dev/null", true, fd) == nullptr && fd > 0;
                            ::close(fd);
                            return ok;
                          }));
}
