/*
 * Presses the minimise and maximise buttons of a dialog's caption and checks when that reaches the
 * dialog as WM_SYSCOMMAND and what state the window ends in. A small template is built for the
 * wanted caption boxes, its spec feeds a recording dialog, and a hook on that dialog sees the
 * messages and may answer them. The state is read after pumping, since the window system may
 * confirm a change late.
 */
#include "platform/dialog/recording_dialog.h"

#include "platform/application.h"
#include "platform/system_commands.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace test;

// The spec points into the template, which therefore lives as long as the test.
DialogTemplate Template(std::uint32_t style) {
  DialogTemplate t("Fenster", {120, 60}, WS_POPUP | WS_CAPTION | WS_SYSMENU | style);
  t.Add(ControlKind::Button, IDCANCEL, "Schließen", DluRect(60, 40, 50, 14), WS_TABSTOP);
  return t;
}

TEST(CaptionButtons, DialogDecidesWhatMinimiseAndMaximiseDo) {
  struct Case {
    const char *what;
    unsigned code;
    bool taken; // the dialog answers the system command itself
    bool minimized, maximized;
  };
  const Case cases[] = {
      {"minimise taken", SC_MINIMIZE, true, false, false},
      {"maximise taken", SC_MAXIMIZE, true, false, false},
      {"minimise left to the default", SC_MINIMIZE, false, true, false},
      {"maximise left to the default", SC_MAXIMIZE, false, false, true},
  };
  for (const Case &c : cases) {
    const DialogTemplate t = Template(WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    const DialogSpec spec = t.Spec();
    RecordingDialog dialog(nullptr, spec);
    std::vector<unsigned> commands;
    // A value ends the handling of the message, so the default action does not run; nullopt passes
    // it on. Hence 0 keeps the window as it was, and nullopt lets it minimise or maximise.
    dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
      if (m.msg != WM_SYSCOMMAND)
        return std::nullopt;
      commands.push_back(static_cast<unsigned>(m.wParam));
      return c.taken ? std::optional<LResult>(0) : std::nullopt;
    };
    ASSERT_TRUE(dialog.Create()) << c.what;
    dialog.Show(SW_SHOW);
    // True also where the dialog takes the command: the result tells that the button was pressed,
    // not that the window changed.
    EXPECT_TRUE(PressCaptionButton(dialog, c.code)) << c.what;
    Application::Current()->PumpWaitingMessages();
    // Comparing the whole list also catches a command sent twice.
    EXPECT_EQ(commands, std::vector<unsigned>{c.code}) << c.what;
    EXPECT_EQ(dialog.IsMinimized(), c.minimized) << c.what;
    EXPECT_EQ(dialog.IsMaximized(), c.maximized) << c.what;
    dialog.Destroy(0);
  }
}

TEST(CaptionButtons, OwnChangesAndDialogsWithoutBoxesSendNoSystemCommand) {
  for (std::uint32_t style : {WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0u}) {
    const DialogTemplate t = Template(style);
    const DialogSpec spec = t.Spec();
    RecordingDialog dialog(nullptr, spec);
    int commands = 0;
    // Counts and passes on, so the hook does not alter the behaviour under test.
    dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
      commands += m.msg == WM_SYSCOMMAND;
      return std::nullopt;
    };
    // Before Create there is no window whose button could be pressed.
    EXPECT_FALSE(PressCaptionButton(dialog, SC_MINIMIZE));
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW);
    // The program's own minimising, confirmed later by the window system, is no button press.
    dialog.Show(SW_MINIMIZE);
    Application::Current()->PumpWaitingMessages();
    dialog.Show(SW_RESTORE);
    Application::Current()->PumpWaitingMessages();
    EXPECT_FALSE(dialog.IsMinimized());
    if (!style) {
      // Without the box the window system's minimise stands.
      EXPECT_TRUE(PressCaptionButton(dialog, SC_MINIMIZE));
      Application::Current()->PumpWaitingMessages();
      EXPECT_TRUE(dialog.IsMinimized());
    }
    // Holds for both styles: with boxes the window was changed by Show alone, and without them the
    // press minimises it directly.
    EXPECT_EQ(commands, 0) << style;
    dialog.Destroy(0);
  }
}

} // namespace
} // namespace platform
