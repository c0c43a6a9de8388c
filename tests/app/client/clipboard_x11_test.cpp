// Another program on the desktop reads the text that request 13 put on the clipboard, and a text
// it put there reaches request 13. Needs an X display and xclip; skipped otherwise:
//   xvfb-run -a env -u QT_QPA_PLATFORM build/tests/app_tests --gtest_filter='ClientClipboardX11.*'

#include "client_fixture.h"

#include "base/text/new_str.h"
#include "platform/clipboard.h"
#include "ui/dialog/client_request.h"

#include "support/run_capturing.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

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
  EXPECT_EQ(testrun::RunCapturing({"xclip", "-o", "-selection", "clipboard"}), "Grüße aus Orvalis");

  const std::string file = (dir_ / "clip.txt").string();
  {
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("von xclip", f);
    std::fclose(f);
  }
  ASSERT_NE(testrun::RunCapturing({"xclip", "-i", "-selection", "clipboard"}, file.c_str()),
            "\x01");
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
