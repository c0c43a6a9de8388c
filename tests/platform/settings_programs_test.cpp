// Two programs on one settings folder, each this test program run again: what each changes
// stays, whichever ends last, and writing at the same time loses nothing.

#include "platform/settings_file.h"
#include "platform/settings_fixture.h"
#include "platform/settings_programs.h"
#include "support/ordinary_user.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace settingstest;

namespace {

const char kChild[] = "SettingsProgram.DISABLED_FollowsOrders";

// The settings lock as a program holds it that stopped while writing; let go at the latest
// after the given time, so that a test of a writer that would wait for it ends all the same.
class StuckLock {
public:
  StuckLock(const fs::path &file, int seconds) {
    fd_ = ::open((file.string() + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
    release_ = std::thread([this, seconds] {
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; });
      ::close(fd_);
    });
  }
  ~StuckLock() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    release_.join();
  }
  bool Held() const { return held_; }

private:
  int fd_ = -1;
  bool held_ = false;
  bool done_ = false;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread release_;
};

// Whether any program holds the lock of the settings file now.
bool LockTaken(const fs::path &file) {
  const int fd = ::open((file.string() + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return taken;
}

} // namespace

// Run only as the other program. Orders: "read Key Name", "write Key Name Value" (opening or
// creating the key, as a settings section does), "delete Key Name", "count Key Prefix N"
// (writes Prefix0 ... each its number); "stuck Seconds" holds the settings lock as a stopped
// program does, "keep" reads the file as it is and "resume" writes that reading back and lets
// the lock go, as the stopped program does when it goes on; "plain" drops the rights of root and
// "lock" takes the store's lock, answering "held" or "none".
TEST(SettingsProgram, DISABLED_FollowsOrders) {
  SettingsStore store;
  std::unique_ptr<StuckLock> stuck;
  std::unique_ptr<platform::SettingsFileLock> lock;
  std::string kept;
  FollowOrders([&](const std::string &line) -> std::string {
    std::istringstream words(line);
    std::string verb, key, name;
    words >> verb >> key >> name;
    key = std::string(kRoot) + "\\" + key;
    std::string answer = "ok";
    if (verb == "read") {
      const auto v = store.ReadDword(key, name);
      answer = v ? std::to_string(*v) : "-";
    } else if (verb == "write") {
      std::uint32_t v = 0;
      words >> v;
      if (!store.CreateKey(key) || !store.WriteDword(key, name, v))
        answer = "failed";
    } else if (verb == "delete") {
      if (!store.DeleteValue(key, name))
        answer = "failed";
    } else if (verb == "count") {
      std::uint32_t n = 0;
      words >> n;
      for (std::uint32_t i = 0; i < n; ++i)
        if (!store.CreateKey(key) || !store.WriteDword(key, name + std::to_string(i), i))
          answer = "failed";
    } else if (verb == "stuck") {
      stuck = std::make_unique<StuckLock>(store.File(), std::stoi(line.substr(6)));
      answer = stuck->Held() ? "ok" : "failed";
    } else if (verb == "keep") {
      if (platform::ReadSettingsFile(store.File(), kept) != platform::SettingsFileRead::Ok)
        answer = "failed";
    } else if (verb == "resume") {
      if (!platform::WriteSettingsFileAtomically(store.File(), kept))
        answer = "failed";
      stuck.reset();
    } else if (verb == "plain") {
      if (::geteuid() == 0 && !ordinaryuser::WithoutFileModeOverride())
        answer = "failed";
    } else if (verb == "lock") {
      lock = std::make_unique<platform::SettingsFileLock>(store.File());
      answer = lock->Held() ? "held" : "none";
    } else {
      answer = "unknown";
    }
    return answer;
  });
}

// Two programs on one settings folder: one ticks an option and deletes a value, the other moves
// its window; at their end each writes all it holds, as the program does. Whichever ends last,
// every change of both stays and the deleted value does not come back.
TEST_F(SettingsStoreTest, TwoProgramsKeepEachOthersChanges) {
  struct Case {
    const char *name;
    bool optionEndsFirst;
    bool endsInterleaved;
  };
  const Case cases[] = {
      {"option program ends first", true, false},
      {"window program ends first", false, false},
      {"both end at once", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText("[BmpView]\nOld=dword:7\nPixelInfo=dword:0\n\n[Frame]\nX=dword:0\nY=dword:0\n");
    OtherProgram option(kChild), window(kChild);
    for (OtherProgram *p : {&option, &window}) { // both start
      EXPECT_EQ(p->Do("read Frame X"), "0");
      EXPECT_EQ(p->Do("read Frame Y"), "0");
      EXPECT_EQ(p->Do("read BmpView PixelInfo"), "0");
      EXPECT_EQ(p->Do("read BmpView Old"), "7");
    }
    EXPECT_EQ(option.Do("write BmpView PixelInfo 1"), "ok");
    EXPECT_EQ(window.Do("write Frame X 300"), "ok");
    EXPECT_EQ(option.Do("delete BmpView Old"), "ok");
    EXPECT_EQ(window.Do("write Frame Y 200"), "ok");

    const std::vector<std::string> optionEnd = {"write Frame X 0", "write Frame Y 0",
                                                "write BmpView PixelInfo 1"};
    const std::vector<std::string> windowEnd = {"write Frame X 300", "write Frame Y 200",
                                                "write BmpView PixelInfo 0", "write BmpView Old 7"};
    OtherProgram &first = c.optionEndsFirst ? option : window;
    OtherProgram &last = c.optionEndsFirst ? window : option;
    const auto &firstEnd = c.optionEndsFirst ? optionEnd : windowEnd;
    const auto &lastEnd = c.optionEndsFirst ? windowEnd : optionEnd;
    for (std::size_t i = 0; i < std::max(firstEnd.size(), lastEnd.size()); ++i) {
      if (i < firstEnd.size()) {
        EXPECT_EQ(first.Do(firstEnd[i]), "ok") << firstEnd[i];
      }
      if (c.endsInterleaved && i < lastEnd.size()) {
        EXPECT_EQ(last.Do(lastEnd[i]), "ok") << lastEnd[i];
      }
    }
    EXPECT_TRUE(first.End());
    for (std::size_t i = 0; !c.endsInterleaved && i < lastEnd.size(); ++i)
      EXPECT_EQ(last.Do(lastEnd[i]), "ok") << lastEnd[i];
    EXPECT_TRUE(last.End());

    SettingsStore after;
    EXPECT_EQ(after.ReadDword(kFrame, "X"), 300u);
    EXPECT_EQ(after.ReadDword(kFrame, "Y"), 200u);
    EXPECT_EQ(after.ReadDword("Software\\Qantrel\\Orvalis\\BmpView", "PixelInfo"), 1u);
    EXPECT_EQ(after.ReadDword("Software\\Qantrel\\Orvalis\\BmpView", "Old"), std::nullopt);
  }
}

// Programs writing many values at the same time lose none, and the file reads whole meanwhile.
TEST_F(SettingsStoreTest, ProgramsWritingAtTheSameTimeLoseNothing) {
  SettingsStore store;
  ASSERT_TRUE(store.CreateKey(kPlot));
  ASSERT_TRUE(store.WriteString(kPlot, "Titel", "fest"));
  constexpr int kEach = 150;
  std::vector<std::unique_ptr<OtherProgram>> programs;
  for (int i = 0; i < 3; ++i) {
    programs.push_back(std::make_unique<OtherProgram>(kChild));
    ASSERT_EQ(programs.back()->Do("read Frame X"), "-"); // started
  }
  for (int i = 0; i < 3; ++i)
    programs[i]->Give("count Frame P" + std::to_string(i) + "_ " + std::to_string(kEach));
  for (int read = 0; read < 200; ++read)
    ASSERT_EQ(SettingsStore().ReadString(kPlot, "Titel"), "fest");
  for (auto &p : programs) {
    EXPECT_EQ(p->Answer(), "ok");
    EXPECT_TRUE(p->End());
  }
  SettingsStore after;
  const auto values = after.Values(kFrame);
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(values->size(), 3u * kEach);
  std::vector<std::string> lost;
  for (int i = 0; i < 3; ++i)
    for (int n = 0; n < kEach; ++n) {
      const std::string name = "P" + std::to_string(i) + "_" + std::to_string(n);
      if (after.ReadDword(kFrame, name) != static_cast<std::uint32_t>(n))
        lost.push_back(name);
    }
  EXPECT_EQ(lost, std::vector<std::string>{});
  EXPECT_EQ(after.ReadString(kPlot, "Titel"), "fest");
}

// Whether this program waits for the lock of the settings file while `work` runs: a waiting
// lock request shows in /proc/locks as long as it waits.
bool WaitsForTheLock(const fs::path &file, const std::function<void()> &work) {
  struct stat lock {};
  if (::stat((file.string() + ".lock").c_str(), &lock) != 0)
    return false;
  const std::string inode = ":" + std::to_string(lock.st_ino) + " ";
  const std::string pid = " " + std::to_string(::getpid()) + " ";
  std::atomic<bool> done = false, waited = false;
  std::thread watch([&] {
    while (!done && !waited) {
      std::ifstream locks("/proc/locks");
      for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos &&
            line.find(pid) != std::string::npos)
          waited = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  work();
  done = true;
  watch.join();
  return waited;
}

// A program stopped while it holds the settings lock keeps another one waiting a bounded time
// only: that one writes without the lock, and what the stopped one writes over it when it goes
// on is written again at the end of this one.
TEST_F(SettingsStoreTest, AStuckLockIsWaitedForABoundedTime) {
  WriteFileText("[Frame]\nX=dword:1\n");
  SettingsStore store;
  ASSERT_EQ(store.ReadDword(kFrame, "X"), 1u);
  OtherProgram stopped(kChild);
  ASSERT_EQ(stopped.Do("keep"), "ok");
  ASSERT_EQ(stopped.Do("stuck 60"), "ok");
  EXPECT_TRUE(WaitsForTheLock(File(), [&] { EXPECT_TRUE(store.WriteDword(kFrame, "X", 5)); }));
  // Once a wait ran out, the next changes only try the lock.
  EXPECT_FALSE(WaitsForTheLock(File(), [&] { EXPECT_TRUE(store.WriteDword(kFrame, "Y", 6)); }));
  EXPECT_TRUE(LockTaken(File())) << "written only once the lock was let go";
  EXPECT_EQ(DwordInFile(kFrame, "X"), 5u);
  ASSERT_EQ(stopped.Do("resume"), "ok"); // its old reading over this program's changes
  ASSERT_EQ(DwordInFile(kFrame, "X"), 1u);
  // At its end the program writes what it holds.
  EXPECT_TRUE(store.WriteDword(kFrame, "X", 5));
  EXPECT_TRUE(store.WriteDword(kFrame, "Y", 6));
  EXPECT_EQ(DwordInFile(kFrame, "X"), 5u);
  EXPECT_EQ(DwordInFile(kFrame, "Y"), 6u);
  // Those had the lock: the next one stuck is waited for again.
  ASSERT_EQ(stopped.Do("stuck 60"), "ok");
  EXPECT_TRUE(WaitsForTheLock(File(), [&] { EXPECT_TRUE(store.WriteDword(kFrame, "Z", 7)); }));
  EXPECT_TRUE(stopped.End());
}

// A lock file that this user may read but not write (left by another user) still locks.
TEST_F(SettingsStoreTest, ALockFileThisUserCannotWriteStillLocks) {
  const fs::path lockFile = File().string() + ".lock";
  std::ofstream(lockFile).close();
  fs::permissions(lockFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  OtherProgram other(kChild);
  ASSERT_EQ(other.Do("plain"), "ok");
  EXPECT_EQ(other.Do("lock"), "held");
  EXPECT_TRUE(LockTaken(File()));
  EXPECT_TRUE(other.End());
}
