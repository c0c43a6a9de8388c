#pragma once
// Runs an outside program (xdotool, setxkbmap, …) for the tests on a real X server while the
// application keeps pumping, so that the windows it acts on answer.

#include "ui/support/ui_fixture.h"

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace uitest {

// The program's exit status; -1 when it could not be started or took longer than 20 seconds.
inline int RunPumping(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    Pump(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Pump(20);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace uitest
