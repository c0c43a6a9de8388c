#include "platform/safe_file.h"

#include "support/child_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::SafeFile;
using platform::SafeReplace;
using platform::WriteFileSafely;

namespace {

class Folder {
public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "orv-safe-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { Remove(); }
  // A limited child ends without destructors: its checks remove their folder themselves.
  void Remove() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string File(const std::string &name) const { return (path / name).string(); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(path))
      names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path path;
};

std::string Text(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string &name, const std::string &text) {
  std::ofstream(name, std::ios::binary) << text;
}

mode_t ModeOf(const std::string &name) {
  struct stat st {};
  ::lstat(name.c_str(), &st);
  return st.st_mode & 07777;
}

} // namespace

TEST(SafeFile, ReplacesKeepingPermissionsAndLeavesNothingBehind) {
  Folder dir;
  const std::string name = dir.File("a.txt");
  const mode_t umaskBefore = ::umask(022);
  EXPECT_EQ(WriteFileSafely(name, "new file"), 0);
  EXPECT_EQ(Text(name), "new file");
  EXPECT_EQ(ModeOf(name), 0644u); // 0666 less the umask
  ::chmod(name.c_str(), 0640);
  EXPECT_EQ(WriteFileSafely(name, "replaced", 0600), 0);
  EXPECT_EQ(Text(name), "replaced");
  EXPECT_EQ(ModeOf(name), 0640u); // the old file's mode, not the one for new files
  EXPECT_EQ(WriteFileSafely(dir.File("private"), "x", 0600), 0);
  EXPECT_EQ(ModeOf(dir.File("private")), 0600u);
  ::umask(umaskBefore);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.txt", "private"}));
}

TEST(SafeFile, FailedWriteLeavesTheOldFileByteIdentical) {
  Folder dir;
  const std::string name = dir.File("keep.bin");
  const std::string old(3000, 'o');
  Put(name, old);
  // The child runs this test again from its start, so it checks its own copy of the folder.
  EXPECT_IN_LIMITED_CHILD(testlimits::FileSize(4096), [&] {
    const bool failed = WriteFileSafely(name, std::string(100000, 'n')) == EFBIG;
    const bool kept = Text(name) == old && dir.Entries() == std::vector<std::string>{"keep.bin"};
    dir.Remove();
    return failed && kept;
  });
}

TEST(SafeFile, PlantedLinksAreNeverFollowed) {
  Folder dir;
  const std::string victim = dir.File("victim");
  Put(victim, "precious");
  const std::string name = dir.File("out.dat");
  Put(name, "old");
  // Links at the names a temporary could be given by habit.
  for (const char *guess : {"out.dat.~tmp", "out.dat.tmp", ".out.dat.tmp", "out.dat~", ".~out.dat"})
    ASSERT_EQ(::symlink(victim.c_str(), dir.File(guess).c_str()), 0);
  EXPECT_EQ(WriteFileSafely(name, "new"), 0);
  EXPECT_EQ(Text(victim), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
  EXPECT_EQ(Text(name), "new");

  // A writer that makes the file by name: a link left at the temporary name is refused.
  SafeFile file;
  ASSERT_EQ(file.Begin(name), 0);
  ASSERT_EQ(::symlink(victim.c_str(), file.TempName().c_str()), 0);
  EXPECT_EQ(file.Commit(), ELOOP);
  EXPECT_FALSE(file.ReplaceFailed());
  EXPECT_EQ(Text(victim), "precious");
  EXPECT_EQ(Text(name), "new");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
}

TEST(SafeFile, TargetAppearsOnlyOnCommit) {
  Folder dir;
  const std::string name = dir.File("t.bin");
  Put(name, "old");
  {
    SafeFile file;
    ASSERT_EQ(file.Begin(name), 0);
    ASSERT_GE(file.Create(), 0);
    ASSERT_EQ(::write(file.Fd(), "new", 3), 3);
    EXPECT_EQ(Text(name), "old");
    // Dropped (here by the destructor): the old file stays, the temporary goes.
  }
  EXPECT_EQ(Text(name), "old");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"t.bin"});

  // An update starts as a copy of the old file, positioned at its end.
  SafeFile update;
  ASSERT_EQ(update.Begin(name), 0);
  const int source = ::open(name.c_str(), O_RDONLY);
  ASSERT_GE(update.Create(source), 0);
  ::close(source);
  ASSERT_EQ(::write(update.Fd(), "+more", 5), 5);
  EXPECT_EQ(update.Commit(), 0);
  EXPECT_EQ(Text(name), "old+more");

  // A file that must be new is not put over one that appeared meanwhile.
  const std::string fresh = dir.File("fresh.bin");
  SafeFile file;
  ASSERT_EQ(file.Begin(fresh, SafeReplace::MustNotExist), 0);
  ASSERT_GE(file.Create(), 0);
  Put(fresh, "other");
  EXPECT_EQ(file.Commit(), EEXIST);
  EXPECT_TRUE(file.ReplaceFailed());
  EXPECT_EQ(Text(fresh), "other");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"fresh.bin", "t.bin"}));
}

TEST(SafeFile, FolderIsRefusedAtOnce) {
  Folder dir;
  fs::create_directory(dir.File("sub"));
  SafeFile file;
  EXPECT_EQ(file.Begin(dir.File("sub")), EISDIR);
  EXPECT_FALSE(file.Pending());
  EXPECT_EQ(WriteFileSafely(dir.File("missing/x"), "x"), ENOENT);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"sub"});
}
