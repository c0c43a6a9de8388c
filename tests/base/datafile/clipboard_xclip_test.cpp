// Another program on the desktop reads what was copied, and pastes a block it put: needs an X
// display and xclip, so it is run by hand:
//   xvfb-run -a build/tests/base_tests --gtest_also_run_disabled_tests
//   --gtest_filter='ClipboardXclip.*'

#include "base/array/arry.h"
#include "base/datafile/clip_formats.h"
#include "base/datafile/clipboard_file.h"
#include "base/datafile/le_bytes.h"
#include "platform/application.h"

#include "base/datafile/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs a program while this process keeps answering the display's requests for the
// clipboard; its standard output, or nullopt when it failed or took too long. Without capture
// the output is dropped and only the exit is waited for (xclip -i leaves a child behind that
// serves the clipboard).
std::optional<std::string> RunPumping(std::vector<std::string> args, bool capture = true) {
  int out[2];
  if (pipe(out) != 0)
    return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    if (capture)
      dup2(out[1], 1);
    else if (const int null = open("/dev/null", O_WRONLY); null >= 0)
      dup2(null, 1);
    close(out[0]);
    close(out[1]);
    std::vector<char *> argv;
    for (std::string &a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  std::string text;
  int status = -1;
  bool exited = false, eof = !capture;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((!exited || !eof) && std::chrono::steady_clock::now() < end) {
    platform::Application::Current()->PumpWaitingMessages();
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0)
      text.append(buffer, static_cast<size_t>(n));
    else if (n == 0)
      eof = true;
    if (!exited && waitpid(pid, &status, WNOHANG) == pid)
      exited = true;
    if (n <= 0)
      usleep(2000);
  }
  close(out[0]);
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return text;
}

} // namespace

TEST(ClipboardXclip, DISABLED_OtherProgramsReadTheTextAndTheBlock) {
  const char *qpa = std::getenv("QT_QPA_PLATFORM");
  if (!std::getenv("DISPLAY") || (qpa && std::string(qpa) != "xcb"))
    GTEST_SKIP() << "needs an X display without QT_QPA_PLATFORM (xvfb-run -a)";
  if (std::system("command -v xclip >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xclip is not installed";
  std::unique_ptr<platform::Application> app;
  if (!platform::Application::Current())
    app = std::make_unique<platform::Application>("OrvalisTests");
  platform::Clipboard::Get().UseInProcessStore(false);

  Arry a(ArrDouble, 6u);
  a.FillLinear(1, 6);
  XtdClipbdFile out;
  ASSERT_EQ(out.WriteArray(a, false, 0), nullptr);
  ASSERT_EQ(out.PutOnClipboard(nullptr, "Array mit 6 Werten", CLIP_ARRAY), nullptr);
  const uint64_t imageSize = out.Size();

  EXPECT_EQ(RunPumping({"xclip", "-o", "-selection", "clipboard"}), "Array mit 6 Werten");
  const std::string mime = platform::Clipboard::Get().MimeType(GetClipFormat(CLIP_ARRAY));
  const auto targets = RunPumping({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
  ASSERT_TRUE(targets);
  EXPECT_NE(targets->find(mime + "\n"), std::string::npos) << *targets;
  std::cout << "TARGETS:\n" << *targets;
  const auto block = RunPumping({"xclip", "-selection", "clipboard", "-t", mime, "-o"});
  ASSERT_TRUE(block);
  ASSERT_EQ(block->size(), 24 + imageSize + 19);
  const auto *bytes = reinterpret_cast<const unsigned char *>(block->data());
  EXPECT_EQ(GetU32(bytes), 13u);
  EXPECT_EQ(GetU32(bytes + 4), imageSize);
  EXPECT_EQ(GetU32(bytes + 8), 19u);

  // The block comes back from xclip, which now owns the clipboard, and pastes.
  TempDir dir;
  const std::string file = dir.File("block.bin");
  { std::ofstream(file, std::ios::binary).write(block->data(), std::streamsize(block->size())); }
  ASSERT_TRUE(RunPumping({"xclip", "-selection", "clipboard", "-t", mime, "-i", file}, false));
  Arry *arrays[3] = {};
  ASSERT_EQ(PasteDataSetArrays(nullptr, arrays, -1, nullptr), nullptr);
  std::unique_ptr<Arry> pasted(arrays[0]);
  ASSERT_TRUE(pasted);
  EXPECT_EQ(std::memcmp(pasted->Data(), a.Data(), 48), 0);
  // Taking the clipboard back ends xclip.
  EXPECT_EQ(PutClipboardText(nullptr, "fertig", true), nullptr);
}
