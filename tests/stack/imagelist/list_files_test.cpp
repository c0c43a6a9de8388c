// Copying and moving the files of list entries on real files: contents checked by checksum, an
// existing target replaced only when the question says so, and a failed copy keeping its source.

#include "stack/imagelist/list_files.h"

#include "support/child_limits.h"
#include "support/file_checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Truncates an existing file, which the overwrite test relies on to reset its files for the next
// case. The stream closes at the end of the statement.
void Write(const fs::path &p, const std::string &text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Gives each test a fresh folder with three files in src and an empty dst, and removes the whole
// tree afterwards, so tests may move or replace files freely.
class ListFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "orv_listfiles_XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable string and not a
    // literal.
    root = mkdtemp(pattern.data());
    fs::create_directory(root / "src");
    fs::create_directory(root / "dst");
    // Contents of different sizes, one over the copy buffer.
    Write(root / "src" / "a.fits", std::string(200000, 'a') + "end");
    Write(root / "src" / "b.fits", "bbb");
    Write(root / "src" / "c.fits", "ccccc");
  }
  void TearDown() override { fs::remove_all(root); }
  // Only builds paths and doesn't check them, so a test can also name a file that isn't there.
  std::vector<std::string> Sources(std::initializer_list<const char *> names) {
    std::vector<std::string> v;
    for (const char *n : names)
      v.push_back((root / "src" / n).string());
    return v;
  }
  fs::path root;
};

} // namespace

TEST_F(ListFilesTest, CopyAndMoveKeepTheContents) {
  const uint64_t a = FileChecksum(root / "src" / "a.fits"),
                 b = FileChecksum(root / "src" / "b.fits");
  int asked = 0;
  // Nothing exists in dst yet, so this must not be called. Should it be, Abort stops the transfer
  // and the counter shows it.
  const auto ask = [&](const std::string &) {
    ++asked;
    return OverwriteAnswer::Abort;
  };
  FileTransferResult r = TransferFilesTo(Sources({"a.fits"}), (root / "dst").string(), false, ask);
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(FileChecksum(root / "dst" / "a.fits"), a);
  EXPECT_TRUE(fs::exists(root / "src" / "a.fits"));
  r = TransferFilesTo(Sources({"b.fits"}), (root / "dst").string(), true, ask);
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(FileChecksum(root / "dst" / "b.fits"), b);
  EXPECT_FALSE(fs::exists(root / "src" / "b.fits"));
  EXPECT_EQ(asked, 0);
  // No temporary is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "dst"), fs::directory_iterator()), 2);
}

TEST_F(ListFilesTest, AnExistingTargetIsReplacedOnlyWhenTheAnswerSaysSo) {
  struct Case {
    const char *what;
    OverwriteAnswer answer;
    bool move;
    bool replaced;
    bool sourceLeft;
    bool aborted;
  };
  const Case cases[] = {
      {"copy, replace", OverwriteAnswer::Replace, false, true, true, false},
      {"copy, skip", OverwriteAnswer::Skip, false, false, true, false},
      {"move, replace", OverwriteAnswer::Replace, true, true, false, false},
      {"move, skip", OverwriteAnswer::Skip, true, false, true, false},
      {"move, abort", OverwriteAnswer::Abort, true, false, true, true},
  };
  for (const Case &c : cases) {
    Write(root / "src" / "c.fits", "new contents");
    Write(root / "dst" / "c.fits", "old");
    const uint64_t source = FileChecksum(root / "src" / "c.fits");
    const uint64_t old = FileChecksum(root / "dst" / "c.fits");
    std::string target;
    // c.fits meets an existing target and b.fits does not. Whether b.fits arrives shows if the run
    // went on after the answer for c.fits.
    const FileTransferResult r = TransferFilesTo(
        Sources({"c.fits", "b.fits"}), (root / "dst").string(), c.move, [&](const std::string &t) {
          target = t;
          return c.answer;
        });
    EXPECT_EQ(target, (root / "dst" / "c.fits").string()) << c.what;
    EXPECT_EQ(FileChecksum(root / "dst" / "c.fits"), c.replaced ? source : old) << c.what;
    EXPECT_EQ(fs::exists(root / "src" / "c.fits"), c.sourceLeft) << c.what;
    EXPECT_EQ(r.aborted, c.aborted) << c.what;
    // The run goes on after a skip and ends at an abort.
    EXPECT_EQ(fs::exists(root / "dst" / "b.fits"), !c.aborted) << c.what;
    // Restores b.fits for the next case: left in dst it would raise a question of its own, and a
    // move has taken it out of src. Removing a file that isn't there is no error for fs::remove.
    fs::remove(root / "dst" / "b.fits");
    if (!fs::exists(root / "src" / "b.fits"))
      Write(root / "src" / "b.fits", "bbb");
  }
}

// The target folder doesn't exist, so both names fail and each leaves its own error, which shows
// that a failure doesn't end the run. The source is checked after the move as well, where deleting
// it would lose the only copy.
TEST_F(ListFilesTest, AFailedCopyKeepsTheSourceAndSaysWhy) {
  const uint64_t a = FileChecksum(root / "src" / "a.fits");
  for (bool move : {false, true}) {
    const FileTransferResult r = TransferFilesTo(Sources({"a.fits", "gone.fits"}),
                                                 (root / "missing").string(), move, nullptr);
    EXPECT_EQ(r.done, 0);
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_NE(r.errors[0].find("a.fits: "), std::string::npos) << r.errors[0];
    EXPECT_EQ(FileChecksum(root / "src" / "a.fits"), a);
  }
}

TEST_F(ListFilesTest, AMoveToAnotherFileSystemCopiesBeforeRemoving) {
  // /dev/shm is a file system of its own on Linux; rename cannot cross to it.
  if (!fs::is_directory("/dev/shm"))
    GTEST_SKIP() << "no /dev/shm";
  char pattern[] = "/dev/shm/orv_listfiles_XXXXXX";
  if (!mkdtemp(pattern))
    GTEST_SKIP() << "/dev/shm is not writable";
  const fs::path other = pattern;
  const uint64_t a = FileChecksum(root / "src" / "a.fits");
  // Since rename can't do this, the file has to be copied and the source removed afterwards; the
  // checksum and the missing source together show both steps.
  const FileTransferResult r = TransferFilesTo(Sources({"a.fits"}), other.string(), true, nullptr);
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(FileChecksum(other / "a.fits"), a);
  EXPECT_FALSE(fs::exists(root / "src" / "a.fits"));
  fs::remove_all(other);
}

// The folder part has no closing separator except for the root, where "/" must stay so that it
// isn't confused with the empty result for a bare name.
TEST(ListFilesPaths, FolderAndNameSplitAtBothSeparators) {
  EXPECT_EQ(FolderPart("/a/b/c.fits"), "/a/b");
  EXPECT_EQ(FolderPart("/c.fits"), "/");
  EXPECT_EQ(FolderPart("c.fits"), "");
  EXPECT_EQ(FolderPart("C:\\x\\c.fits"), "C:\\x");
  EXPECT_EQ(NamePart("C:\\x\\c.fits"), "c.fits");
  EXPECT_EQ(NamePart("/a/B.FITS"), "B.FITS");
}

TEST_F(ListFilesTest, AFifoIsNamedAndNeverOpened) {
  const std::string fifo = (root / "src" / "live.fits").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Runs in a child because the alarm's default action ends the whole process; a blocked open then
  // fails this test without stopping the others.
  EXPECT_IN_LIMITED_CHILD(testlimits::Limits{}, [&] {
    alarm(5); // a FIFO opened without a writer would block until this alarm ends the child
    const FileTransferResult copy =
        TransferFilesTo({fifo}, (root / "dst").string(), false, nullptr);
    return copy.done == 0 && copy.errors.size() == 1 &&
           copy.errors[0] == fifo + ": ist eine benannte Pipe (FIFO)" &&
           !fs::exists(root / "dst" / "live.fits");
  });
}

// The callback would agree to a replacement, yet it must not be asked: the refusal has to come
// first, since replacing the target here would mean replacing the source.
TEST_F(ListFilesTest, TheSameFileUnderAnotherNameIsRefused) {
  // A folder linked to the source folder: the target is the source itself.
  fs::create_directory_symlink(root / "src", root / "link");
  const uint64_t b = FileChecksum(root / "src" / "b.fits");
  int asked = 0;
  const auto ask = [&](const std::string &) {
    ++asked;
    return OverwriteAnswer::Replace;
  };
  for (const bool move : {false, true}) {
    const FileTransferResult r =
        TransferFilesTo(Sources({"b.fits"}), (root / "link").string(), move, ask);
    EXPECT_EQ(r.done, 0);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("ist dieselbe Datei"), std::string::npos) << r.errors[0];
  }
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(FileChecksum(root / "src" / "b.fits"), b);
  EXPECT_TRUE(SameFile((root / "src").string(), (root / "link").string()));
  EXPECT_FALSE(SameFile((root / "src").string(), (root / "dst").string()));
}

TEST_F(ListFilesTest, MovingIntoItsOwnFolderThroughABindMountKeepsTheFile) {
  // The rename across the mount fails with EXDEV; the copy must not replace the source and the
  // source must not be deleted. The mount lives in a child's own mount namespace.
  fs::create_directory(root / "bound");
  const uint64_t b = FileChecksum(root / "src" / "b.fits");
  const std::string from = (root / "src" / "b.fits").string(), bound = (root / "bound").string();
  // Empties the stdio buffers before the fork, so the child doesn't inherit pending output that
  // could be printed twice.
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Making the mounts private keeps the bind mount from spreading back to the parent, where
    // TearDown would otherwise reach src through it. Without the rights for these calls the child
    // ends with 77, which the parent turns into a skip.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount((root / "src").c_str(), bound.c_str(), nullptr, MS_BIND, nullptr))
      _exit(77);
    const FileTransferResult r = TransferFilesTo(
        {from}, bound, true, [](const std::string &) { return OverwriteAnswer::Replace; });
    const bool kept = r.done == 0 && r.errors.size() == 1 && fs::exists(from);
    // _exit leaves without running destructors or exit handlers, so the child neither goes on with
    // the test program nor removes the folder the parent still checks.
    _exit(kept ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code means something only after a normal exit; a child ended by a signal fails here.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "no bind mount here (needs a mount namespace)";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FileChecksum(root / "src" / "b.fits"), b);
}
