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

#include "support/run_capturing.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// True when DISPLAY is set, Qt is not told to use a platform other than xcb, and the shell finds
// xclip. Under another Qt platform the program's clipboard would not be the one xclip reads.
bool HaveXAndXclip() {
  const char *qpa = std::getenv("QT_QPA_PLATFORM");
  return std::getenv("DISPLAY") && !(qpa && std::string(qpa) != "xcb") &&
         std::system("command -v xclip >/dev/null 2>&1") == 0;
}

// Lets script lines reach the client's real clipboard code, with xclip acting as the other program
// on both the reading and the writing side.
class ScriptClipboardX11 : public ShellTest {
protected:
  // The command window's forwarding of the clipboard requests.
  static int32_t Forward(void *data, ScriptRequest &r) {
    // Anything but copy (33) and paste (34) is refused with -1 in both kind and code.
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
    // Only the code is copied back. Texts and arrays come back through the pointers held in the
    // words, which the client writes to directly.
    r.code = client->SendMessage(WM_CLIENT_REQUEST, kRequestScript,
                                 reinterpret_cast<platform::LParam>(&c)) == kRequestHandled
                 ? c.code
                 : 0;
    return r.code;
  }
  int32_t RunLine(const std::string &line) {
    // No script environment is passed, as these lines use no data sets. The client goes through as
    // an untyped pointer, so it must be what Forward casts it to.
    return RunScriptLine(line.c_str(), nullptr, Forward, Client(), false);
  }
};

TEST_F(ScriptClipboardX11, CopyAndPasteMeetOtherPrograms) {
  if (!HaveXAndXclip())
    GTEST_SKIP() << "needs an X display without QT_QPA_PLATFORM, and xclip";
  Start();
  // The clipboard has to be the desktop's for this test; with a store inside the process, xclip
  // would see nothing of the copies.
  platform::Clipboard::Get().UseInProcessStore(false);
  SymbolTable::ClearAll();
  SymbolTable::FindOrAddVariable("A", SvNumberRef);

  ASSERT_EQ(RunLine("COPY(1.5)"), 0) << LastScriptMessage();
  EXPECT_EQ(testrun::RunCapturing({"xclip", "-o", "-selection", "clipboard"}), "1.5");
  ASSERT_EQ(RunLine("COPY(\"Zeile 1\", \"-\")"), 0) << LastScriptMessage();
  EXPECT_EQ(testrun::RunCapturing({"xclip", "-o", "-selection", "clipboard"}), "Zeile 1");

  const std::string file = (dir_ / "clip.txt").string();
  {
    // The file is written in binary mode and closed before xclip reads it, so the bytes are
    // complete and unchanged.
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("x;y\n1,5;2\n3;4,25\n", f);
    std::fclose(f);
  }
  // Here xclip takes over the clipboard from the program, so the following PASTE has to fetch
  // foreign text. The result "\x01" counts as a failed run.
  ASSERT_NE(testrun::RunCapturing({"xclip", "-i", "-selection", "clipboard"}, file.c_str()),
            "\x01");
  ASSERT_EQ(RunLine("A.PASTE()"), 0) << LastScriptMessage();
  const ScriptValue &a = SymbolTable::At(SymbolTable::Find("A", symtab::kUis, symtab::kUie)).value;
  // Must hold before the next line, which uses the variable's array pointer.
  ASSERT_EQ(a.kind, SvArrayVar);
  // Converting to doubles first makes it valid to read the elements through a double pointer,
  // whatever type the paste chose.
  Arry values(*SvArrayPtr(a), ArrDouble, 0);
  ASSERT_EQ(values.Rank(), 2);
  const double *v = reinterpret_cast<const double *>(values.FirstElementPtr());
  // The header x;y is dropped and the columns are stored one after the other: 1.5 and 3, then 2
  // and 4.25.
  EXPECT_EQ(std::vector<double>(v, v + values.Count()), (std::vector<double>{1.5, 3, 2, 4.25}));
  SymbolTable::ClearAll();
}

} // namespace
