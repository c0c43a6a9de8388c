// COPY and PASTE end to end: the requests travel to the main client as the command window
// forwards them (request 13, sub-kinds 9 and 10) and another program on the desktop sees the
// clipboard. Needs an X display and xclip; skipped otherwise:
//   xvfb-run -a env -u QT_QPA_PLATFORM build/tests/script_tests
//   --gtest_filter='ScriptClipboardX11.*'

#include "app/shell/shell_fixture.h"
#include "builtin_test_util.h"

#include "platform/application.h"
#include "platform/clipboard.h"
#include "script/script_request.h"
#include "ui/dialog/client_request.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace {

// Runs a program (stdin from inputFile when given) while the application answers the display;
// its standard output, or "\x01" when it failed or took longer than 10 seconds.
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
  for (char rest[1024]; true;) {
    const ssize_t n = read(out[0], rest, sizeof rest);
    if (n <= 0)
      break;
    text.append(rest, static_cast<size_t>(n));
  }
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

class ScriptClipboardX11 : public ShellTest {
protected:
  // The command window's forwarding of the clipboard requests.
  static int32_t Forward(void *data, ScriptRequest &r) {
    if (r.kind != 33 && r.kind != 34) {
      r.kind = -1;
      r.code = -1;
      return -1;
    }
    ClientRequest c;
    c.kind = r.kind == 33 ? 9 : 10;
    c.code = r.code;
    c.a.word = r.first;
    c.b.word = r.second;
    c.c.word = r.third;
    auto *client = static_cast<Brelix *>(data);
    r.code = client->SendMessage(WM_CLIENT_REQUEST, kRequestScript,
                                 reinterpret_cast<platform::LParam>(&c)) == kRequestHandled
                 ? c.code
                 : 0;
    return r.code;
  }
  int32_t RunLine(const std::string &line) {
    return RunScriptLine(line.c_str(), nullptr, Forward, Client(), false);
  }
};

TEST_F(ScriptClipboardX11, CopyAndPasteMeetOtherPrograms) {
  if (!HaveXAndXclip())
    GTEST_SKIP() << "needs an X display without QT_QPA_PLATFORM, and xclip";
  Start();
  platform::Clipboard::Get().UseInProcessStore(false);
  SymbolTable::ClearAll();
  SymbolTable::FindOrAddVariable("A", SvNumberRef);

  ASSERT_EQ(RunLine("COPY(1.5)"), 0) << LastScriptMessage();
  EXPECT_EQ(RunPumping({"xclip", "-o", "-selection", "clipboard"}), "1.5");
  ASSERT_EQ(RunLine("COPY(\"Zeile 1\", \"-\")"), 0) << LastScriptMessage();
  EXPECT_EQ(RunPumping({"xclip", "-o", "-selection", "clipboard"}), "Zeile 1");

  const std::string file = (dir_ / "clip.txt").string();
  {
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x;y\n1,5;2\n3;4,25\n", f);
    std::fclose(f);
  }
  ASSERT_NE(RunPumping({"xclip", "-i", "-selection", "clipboard"}, file.c_str()), "\x01");
  ASSERT_EQ(RunLine("A.PASTE()"), 0) << LastScriptMessage();
  const ScriptValue &a = SymbolTable::At(SymbolTable::Find("A", symtab::kUis, symtab::kUie)).value;
  ASSERT_EQ(a.kind, SvArrayVar);
  Arry values(*SvArrayPtr(a), ArrDouble, 0);
  ASSERT_EQ(values.Rank(), 2);
  const double *v = reinterpret_cast<const double *>(values.FirstElementPtr());
  EXPECT_EQ(std::vector<double>(v, v + values.Count()), (std::vector<double>{1.5, 3, 2, 4.25}));
  SymbolTable::ClearAll();
}

} // namespace
