// The picture check a person makes, under xvfb-run with --gtest_also_run_disabled_tests: the
// program with the command window's context menu open is written to ORV_CMDMENU_PNG (default
// command_menu.png in the current folder), with its edit menu open in the main menu bar to the
// same name with "_bar" before the extension. The screen is taken with ImageMagick's import
// while a menu is up; xdotool opens the bar's menu and closes the menus again.

#include "app/cmdwin/cmd_frame.h"

#include "app/shell/shell_fixture.h"
#include "support/run_capturing.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace platform;

namespace {

class CmdMenuPicture : public ShellTest {};

TEST_F(CmdMenuPicture, DISABLED_WritesTheContextMenu) {
  if (!std::filesystem::exists("/usr/bin/import") || !std::filesystem::exists("/usr/bin/xdotool"))
    GTEST_SKIP() << "import or xdotool missing";
  Start();
  Frame()->Show(SW_SHOWNORMAL);
  CmdFrame *frame = Client()->OpenCommandWindow(false, nullptr);
  ASSERT_NE(frame, nullptr);
  frame->Print("PRINT(6*7)\r\n42\r\n>");
  uitest::Pump(20);
  const char *path = std::getenv("ORV_CMDMENU_PNG");
  const std::string png = path ? path : "command_menu.png";
  test::TestWindow helper;
  ASSERT_TRUE(helper.Create());
  bool taken = false;
  helper.onMessage = [&](test::TestWindow &w, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_TIMER)
      return std::nullopt;
    w.KillTimer(1);
    testrun::RunCapturing({"import", "-window", "root", png});
    testrun::RunCapturing({"xdotool", "key", "Escape"});
    // "&Bearbeiten", the second item of the bar.
    const Point bar = Frame()->ClientToScreen({100, -10});
    testrun::RunCapturing(
        {"xdotool", "mousemove", std::to_string(bar.x), std::to_string(bar.y), "click", "1"});
    uitest::Pump(10);
    std::string second = png;
    second.insert(second.size() > 4 ? second.size() - 4 : second.size(), "_bar");
    testrun::RunCapturing({"import", "-window", "root", second});
    testrun::RunCapturing({"xdotool", "key", "Escape"});
    taken = true;
    return 0;
  };
  helper.SetTimer(1, 500);
  const Point at = frame->Edit().ClientToScreen({120, 40});
  frame->Edit().SendMessage(WM_CONTEXTMENU, frame->Edit().GetHandle(),
                            static_cast<LParam>(MakeLParam(at.x, at.y)));
  uitest::PumpUntil([&] { return taken; }, 5000);
  EXPECT_TRUE(taken);
  EXPECT_TRUE(std::filesystem::exists(png));
}

} // namespace
