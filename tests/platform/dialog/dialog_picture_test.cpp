// The picture check a person makes: run with --gtest_also_run_disabled_tests (under xvfb-run
// for the real look); the dialog with every control is written to ORV_DIALOG_PNG (default
// dialog_demo.png in the current folder).

#include "platform/application.h"
#include "platform/controls/button.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/edit.h"
#include "platform/controls/list_box.h"
#include "platform/controls/range_controls.h"
#include "platform/controls/tab_control.h"
#include "platform/dialog/recording_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

using namespace test;

// The DISABLED_ prefix keeps gtest from running this unless asked. The dialog is created modeless,
// filled, shown and pumped, and only then copied into a bitmap of its client size, so Execute's
// loop is not needed.
TEST(DialogPicture, DISABLED_WritesTheDialogWithEveryControl) {
  RecordingDialog dialog(nullptr, kAllControlsDialog);
  ASSERT_TRUE(dialog.Create());
  auto &tabs = *dialog.GetControlAs<TabControl>(kTabs);
  for (const char *t : {"&Allgemein", "&Farben", "&Achsen"})
    tabs.AddItem(t);
  SetDlgItemText(dialog, kName, "Orion-Nebel M42");
  SetDlgItemText(dialog, kNotes, "Aufgenommen mit 80 mm Refraktor,\n24 Einzelbilder à 120 s.");
  auto &list = *dialog.GetControlAs<ListBox>(kList);
  for (const char *s : {"Luminanz", "Rot", "Grün", "Blau", "H-Alpha", "O-III", "S-II"})
    list.AddString(s);
  list.SetSelIndex(2);
  auto &combo = *dialog.GetControlAs<ComboBox>(kCombo);
  for (const char *s : {"Linear", "Logarithmisch", "Wurzel"})
    combo.AddString(s);
  combo.SetSelIndex(1);
  CheckDlgButton(dialog, kCheck, BST_CHECKED);
  // The third state, neither checked nor clear, so that the picture shows it next to the plainly
  // checked box above.
  CheckDlgButton(dialog, kTriState, BST_INDETERMINATE);
  CheckDlgButton(dialog, kRadio2, BST_CHECKED);
  // Each range comes before its position, so that the position is set on the scale meant for it: 6
  // on 0 to 10 here, 12 on 1 to 50 below.
  dialog.GetControlAs<TrackBar>(kTrack)->SetRange(0, 10);
  dialog.GetControlAs<TrackBar>(kTrack)->SetPosition(6);
  dialog.GetControlAs<UpDown>(kSpin)->SetRange(1, 50);
  dialog.GetControlAs<UpDown>(kSpin)->SetPosition(12);
  dialog.GetControlAs<ScrollBar>(kScroll)->SetRange(0, 20);
  dialog.GetControlAs<ProgressBar>(kProgress)->SetPosition(40);
  dialog.Show(SW_SHOW);
  // Twenty rounds give messages that cause further messages, such as painting after showing, time
  // to be handled before the picture is taken.
  for (int i = 0; i < 20; ++i)
    Application::Current()->PumpWaitingMessages();
  const Rect r = dialog.GetClientRect();
  MemoryDC dc({r.Width(), r.Height()});
  ASSERT_TRUE(RenderWindow(dialog, dc));
  const char *path = std::getenv("ORV_DIALOG_PNG");
  EXPECT_TRUE(dc.SavePng(path ? path : "dialog_demo.png"));
  if (const char *wait = std::getenv("ORV_DIALOG_WAIT_MS")) {
    // Leaves the window on the screen for a screenshot of the whole display.
    bool done = false;
    dialog.SetTimer(1, static_cast<unsigned>(std::atoi(wait)));
    // Runs from RecordingDialog::Respond while the loop below pumps. It only notes the tick;
    // nullopt passes the message on to the dialog's own handling.
    dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
      if (m.msg == WM_TIMER)
        done = true;
      return std::nullopt;
    };
    while (!done)
      Application::Current()->PumpWaitingMessages();
  }
  dialog.Destroy(0);
}

} // namespace
} // namespace platform
