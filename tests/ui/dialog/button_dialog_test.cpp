/*
 * Runs the button dialog modally through a script and checks what it writes back into the caller's
 * ButtonInfo. The caller fills in texts, check state and disable bits, the scripted lambda reads
 * the controls and clicks inside the dialog's loop, and the expectations after Run look at the
 * same info object. The outcome therefore travels in info.result and info.checkState, not in the
 * modal return code.
 */
#include "ui/dialog/button_dialog.h"

#include "modal_script.h"
#include "platform/controls/button.h"
#include "ui/dialog/res/input_resources.h"
#include "ui/support/ui_fixture.h"

namespace {

using namespace platform;
using uitest::Click;
using uitest::Scripted;

TEST(ButtonDialog, ReportsTheButtonAndTheCheckBox) {
  ButtonInfo info;
  info.caption = "Datei speichern";
  info.message = "Die Datei wurde geändert.\nSoll sie gespeichert werden?";
  info.buttons[0] = "&Speichern";
  info.buttons[1] = "&Verwerfen";
  info.checkText = "&Nicht mehr fragen";
  info.checkState = 1;
  // A leftover value, so that the 0 seen inside the script proves the dialog clears result before
  // a button is pressed.
  info.result = 7;
  Scripted<ButtonDialog> dialog(nullptr, info);
  bool thirdVisible = true;
  std::string message, caption;
  int checked = -1;
  const int code = dialog.Run([&](ButtonDialog &d) {
    EXPECT_EQ(info.result, 0);
    // buttons[2] was given no text, and its control must then be hidden.
    thirdVisible = d.GetControl(kButtonFirstId + 2)->IsVisible();
    message = GetDlgItemText(d, kInputPromptId);
    caption = d.GetCaption();
    checked = IsDlgButtonChecked(d, kInputCheckId);
    Click(d, kInputCheckId); // off
    Click(d, kButtonFirstId + 1);
  });
  // The modal code is IDCANCEL even after a real button press, so callers must tell the outcomes
  // apart by result.
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_FALSE(thirdVisible);
  EXPECT_EQ(message, info.message);
  EXPECT_EQ(caption, "Datei speichern");
  EXPECT_EQ(checked, BST_CHECKED);
  // result counts from 1: kButtonFirstId + 1 gives 2, which leaves 0 for "no button".
  EXPECT_EQ(info.result, 2);
  EXPECT_EQ(info.checkState, 0);
}

TEST(ButtonDialog, EscapeLeavesResultZeroAndDisabledItemsStayDisabled) {
  ButtonInfo info;
  info.message = "Weiter?";
  info.buttons[0] = "&Eins";
  info.buttons[1] = "&Zwei";
  info.buttons[2] = "&Drei";
  info.checkText = "&Merken";
  // Bit 0 disables the first button; the check box has its own flag in the same word.
  info.disable = 0x01 | kButtonDisableCheck;
  Scripted<ButtonDialog> dialog(nullptr, info);
  bool firstEnabled = true, checkEnabled = true;
  int defaultId = 0;
  const int code = dialog.Run([&](ButtonDialog &d) {
    firstEnabled = d.GetControl(kButtonFirstId)->IsEnabled();
    checkEnabled = d.GetControl(kInputCheckId)->IsEnabled();
    defaultId = d.GetDefaultId();
    d.HandleDialogKey(VK_ESCAPE, 0, false);
  });
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_FALSE(firstEnabled);
  EXPECT_FALSE(checkEnabled);
  EXPECT_EQ(defaultId, kButtonFirstId + 1); // Enter presses the first usable button
  EXPECT_EQ(info.result, 0);
}

} // namespace
