#pragma once
// Two programs on one settings folder, each this test program run again.

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace settingstest {

// Another program on the same settings folder: this test program run again as the child test
// named (a DISABLED_ test that reads one order a line from descriptor 3 and answers each on
// descriptor 4 when it is done), so the test decides the order of both programs' steps.
class OtherProgram {
public:
  explicit OtherProgram(const std::string &childTest) {
    int orders[2], answers[2];
    if (::pipe2(orders, O_CLOEXEC) != 0)
      return;
    if (::pipe2(answers, O_CLOEXEC) != 0) {
      ::close(orders[0]);
      ::close(orders[1]);
      return;
    }
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string all = "--gtest_also_run_disabled_tests";
    std::string filter = "--gtest_filter=" + childTest;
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

// In the child: the orders, one a line, each answered by what answer returns.
template <class Answer> void FollowOrders(Answer answer) {
  FILE *orders = ::fdopen(3, "r");
  ASSERT_NE(orders, nullptr);
  char line[256];
  while (std::fgets(line, sizeof line, orders)) {
    const std::string text = answer(std::string(line)) + '\n';
    ASSERT_EQ(::write(4, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  std::fclose(orders);
}

} // namespace settingstest
