#pragma once
// Runs an outside program (xclip, …) for the tests on a real X server and captures what it
// writes, while the application keeps answering the display (a clipboard owner must).

#include "platform/application.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace testrun {

// Runs a program with stdin from inputFile (when given) while the application keeps answering
// the display; its standard output, or "\x01" when it failed or took longer than the bound.
inline std::string RunCapturing(std::vector<std::string> args, const char *inputFile = nullptr,
                                std::chrono::seconds bound = std::chrono::seconds(10)) {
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
  const auto end = std::chrono::steady_clock::now() + bound;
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

} // namespace testrun
