// Another program on the desktop reads the text that request 13 put on the clipboard, and a text
// it put there reaches request 13. Needs an X display and xclip; skipped otherwise:
//   xvfb-run -a env -u QT_QPA_PLATFORM build/tests/app_tests --gtest_filter='ClientClipboardX11.*'

#include "client_fixture.h"

#include "base/text/new_str.h"
#include "platform/clipboard.h"
#include "ui/dialog/client_request.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Runs a program with stdin from inputFile (when given) while the application keeps answering
// the display; its standard output, or "\x01" when it failed or took longer than 10 seconds.
std::string RunPumping(std::vector<std::string> args, const char *inputFile = nullptr) {
  int out[2];
  if (pipe(out) != 0)
    return "\x01";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  if (inputFile)
    posix_spawn_file_actions_addopen(&actions, 0, inputFile, O_RDONLY, 0);
  std::vector<char *> argv;
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return "\x01";
  }
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string text;
  int status = 0;
  bool exited = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!exited && std::chrono::steady_clock::now() < end) {
    platform::Application::Current()->PumpWaitingMessages();
    char buffer[1024];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0)
      text.append(buffer, static_cast<size_t>(n));
    exited = waitpid(pid, &status, WNOHANG) == pid;
    if (n <= 0 && !exited)
      usleep(2000);
  }
  char rest[1024];
  for (ssize_t n; (n = read(out[0], rest, sizeof rest)) > 0;)
    text.append(rest, static_cast<size_t>(n));
  close(out[0]);
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return "\x01";
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "\x01";
}

bool HaveXAndXclip() {
  const char *qpa = std::getenv("QT_QPA_PLATFORM");
  return std::getenv("DISPLAY") && !(qpa && std::string(qpa) != "xcb") &&
         std::system("command -v xclip >/dev/null 2>&1") == 0;
}

} // namespace

TEST_F(ClientTest, ClipboardTextReachesOtherProgramsAndBack) {
  if (!HaveXAndXclip())
    GTEST_SKIP() << "needs an X display without QT_QPA_PLATFORM, and xclip";
  Start();
  platform::Clipboard::Get().UseInProcessStore(false);
  ClientRequest put;
  put.kind = 9;
  put.a.SetInt(0);
  put.b.SetPtr("Grüße aus Orvalis");
  Client()->SendMessage(WM_CLIENT_REQUEST, kRequestScript,
                        reinterpret_cast<platform::LParam>(&put));
  EXPECT_EQ(put.code, 1);
  EXPECT_EQ(RunPumping({"xclip", "-o", "-selection", "clipboard"}), "Grüße aus Orvalis");

  const std::string file = (dir_ / "clip.txt").string();
  {
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("von xclip", f);
    std::fclose(f);
  }
  ASSERT_NE(RunPumping({"xclip", "-i", "-selection", "clipboard"}, file.c_str()), "\x01");
  NewStr text;
  ClientRequest get;
  get.kind = 10;
  get.a.SetInt(1);
  get.c.SetPtr(&text);
  Client()->SendMessage(WM_CLIENT_REQUEST, kRequestScript,
                        reinterpret_cast<platform::LParam>(&get));
  EXPECT_EQ(get.code, 8);
  EXPECT_STREQ(text.text, "von xclip");
}
