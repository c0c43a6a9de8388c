/*
 * Supplies a ready dialog for tests that need an HDialog but none of the program's own. TestInfo
 * registers the template on first use and returns what the constructor needs; the TestDialog built
 * from it then counts and stores what happens to it. Tests steer it through public members: two
 * callbacks and the switch that allows closing.
 */
#pragma once
// A template for the dialog tests and an HDialog that records what reaches it.

#include "platform/resources.h"
#include "ui/dialog/hdialog.h"

#include <functional>
#include <optional>
#include <vector>

namespace uitest {

inline constexpr int kTestDialogId = 9301;
inline constexpr int kList = 1000;
inline constexpr int kEdit = 1001;
inline constexpr int kFrame = 65450;
inline constexpr int kQuarter = 1002;

inline const platform::ControlSpec kTestControls[] = {
    {platform::ControlKind::ListBox, kList, "", platform::DluRect(7, 7, 120, 80),
     platform::WS_TABSTOP | platform::WS_BORDER | platform::LBS_NOTIFY},
    {platform::ControlKind::Edit, kEdit, "", platform::DluRect(135, 7, 80, 12),
     platform::WS_TABSTOP | platform::WS_BORDER},
    {platform::ControlKind::Static, kFrame, "", platform::DluRect(135, 25, 80, 20), 0},
    {platform::ControlKind::Static, kQuarter, "Viertel", platform::DluRect(55, 92, 30, 8), 0},
    {platform::ControlKind::Static, 1136, "", platform::DluRect(128, 7, 6, 80), 0},
    {platform::ControlKind::Button, 1111, "&Übernehmen", platform::DluRect(7, 105, 50, 14),
     platform::BS_PUSHBUTTON | platform::WS_TABSTOP},
    {platform::ControlKind::Button, platform::IDOK, "OK", platform::DluRect(62, 105, 50, 14),
     platform::BS_DEFPUSHBUTTON | platform::WS_TABSTOP},
    {platform::ControlKind::Button, platform::IDCANCEL, "Abbrechen",
     platform::DluRect(117, 105, 50, 14), platform::BS_PUSHBUTTON | platform::WS_TABSTOP},
    {platform::ControlKind::Button, 1113, "&Hilfe", platform::DluRect(172, 105, 50, 14),
     platform::BS_PUSHBUTTON | platform::WS_TABSTOP},
};

// An inline function has one static shared by all test files linked together, so the template is
// registered once per program.
inline void RegisterTestDialog() {
  static const bool done = [] {
    platform::ApplicationModule().Add(platform::DialogSpec{
        kTestDialogId,
        "Testdialog",
        {},
        {230, 125},
        platform::WS_POPUP | platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_THICKFRAME,
        kTestControls});
    return true;
  }();
  (void)done;
}

inline DialogInfo TestInfo(int helpContext = 0, const char *helpText = nullptr,
                           const HelpIdPair *table = nullptr) {
  // Registering here means that whoever holds the returned info can rely on the template being
  // there.
  RegisterTestDialog();
  return DialogInfo{helpContext, kTestDialogId, helpText, table};
}

class TestDialog : public HDialog {
public:
  using HDialog::HDialog;
  // A returned value ends the handling with that result; an empty optional lets HDialog handle the
  // message.
  std::function<std::optional<platform::LResult>(const platform::Message &)> onMessage;
  std::vector<platform::Message> commands;
  int closeChecks = 0;
  int restored = 0;
  bool allowClose = true;
  std::function<void()> setupLayout;

  std::optional<platform::LResult> Respond(const platform::Message &m) override {
    // Recorded ahead of the hook, so SawCommand also finds commands that onMessage answers itself.
    if (m.msg == platform::WM_COMMAND)
      commands.push_back(m);
    if (onMessage)
      if (auto r = onMessage(m))
        return r;
    return HDialog::Respond(m);
  }
  // Counts refused attempts too. With allowClose false the base class is not asked at all.
  bool CanClose() override {
    ++closeChecks;
    return allowClose && HDialog::CanClose();
  }
  // The id is in the low word of wParam and the notification code in the high word; a negative
  // code matches any.
  bool SawCommand(int id, int code = -1) const {
    for (const platform::Message &m : commands)
      if (platform::LowWord(m.wParam) == id && (code < 0 || platform::HighWord(m.wParam) == code))
        return true;
    return false;
  }
  using HDialog::DialogHelp;

protected:
  // Only counts the call; the base version is not run.
  void Restore() override { ++restored; }
  // Stands in for the base version, which is not called even when no callback is set.
  void SetupLayout() override {
    if (setupLayout)
      setupLayout();
  }
};

} // namespace uitest
