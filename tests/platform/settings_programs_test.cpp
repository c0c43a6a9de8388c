// Two programs on one settings folder, each this test program run again: what each changes
// stays, whichever ends last, and writing at the same time loses nothing.

#include "platform/settings_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace settingstest;

namespace {

// Another program on the same settings folder: this test program run again as the child below,
// which follows one order a line and answers each when it is done, so the test decides the
// order of both programs' steps.
class OtherProgram {
public:
  OtherProgram() {
    int orders[2], answers[2];
    if (::pipe2(orders, O_CLOEXEC) != 0)
      return;
    if (::pipe2(answers, O_CLOEXEC) != 0) {
      ::close(orders[0]);
      ::close(orders[1]);
      return;
    }
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string all = "--gtest_also_run_disabled_tests";
    std::string filter = "--gtest_filter=SettingsProgram.DISABLED_FollowsOrders";
    char *argv[] = {self.data(), all.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, orders[0], 3);
    posix_spawn_file_actions_adddup2(&actions, answers[1], 4);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, environ) != 0)
      pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(orders[0]);
    ::close(answers[1]);
    orders_ = orders[1];
    answers_ = ::fdopen(answers[0], "r");
  }
  ~OtherProgram() { End(); }
  OtherProgram(const OtherProgram &) = delete;
  OtherProgram &operator=(const OtherProgram &) = delete;

  // Gives an order and returns the answer, empty when the program is gone.
  std::string Do(const std::string &order) {
    Give(order);
    return Answer();
  }
  void Give(const std::string &order) {
    const std::string line = order + "\n";
    if (orders_ >= 0 && ::write(orders_, line.data(), line.size()) < 0)
      ADD_FAILURE() << "the other program is gone";
  }
  std::string Answer() {
    char line[256];
    if (!answers_ || !std::fgets(line, sizeof line, answers_))
      return {};
    std::string text = line;
    if (!text.empty() && text.back() == '\n')
      text.pop_back();
    return text;
  }
  // Ends the program (it sees the end of its orders); true when it ended well.
  bool End() {
    if (orders_ >= 0)
      ::close(orders_);
    orders_ = -1;
    if (answers_)
      std::fclose(answers_);
    answers_ = nullptr;
    int status = -1;
    if (pid_ > 0)
      ::waitpid(pid_, &status, 0);
    pid_ = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

private:
  pid_t pid_ = 0;
  int orders_ = -1;
  FILE *answers_ = nullptr;
};

} // namespace

// Run only as the other program above. Orders: "read Key Name", "write Key Name Value" (opening
// or creating the key, as a settings section does), "delete Key Name", "count Key Prefix N"
// (writes Prefix0 ... each its number).
TEST(SettingsProgram, DISABLED_FollowsOrders) {
  FILE *orders = ::fdopen(3, "r");
  ASSERT_NE(orders, nullptr);
  SettingsStore store;
  char line[256];
  while (std::fgets(line, sizeof line, orders)) {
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
    } else {
      answer = "unknown";
    }
    answer += '\n';
    ASSERT_EQ(::write(4, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  }
  std::fclose(orders);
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
    OtherProgram option, window;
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
    programs.push_back(std::make_unique<OtherProgram>());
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
