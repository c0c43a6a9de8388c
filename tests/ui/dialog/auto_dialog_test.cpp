/*
 * Checks how an AutoDialog ties runs of control ids to an AutoOptions object. The options name the
 * first button, check box and radio group; the dialog sets its controls from them when it opens,
 * and a closing button writes the checks, the radio index and its own number back into the same
 * object. The modal tests share one registered template and read the options after the run, while
 * the ButtonNumber test never opens its dialog.
 */
#include "ui/dialog/auto_dialog.h"

#include "modal_script.h"
#include "platform/controls/button.h"
#include "ui/support/ui_fixture.h"

namespace {

using namespace platform;
using uitest::Click;
using uitest::Scripted;

constexpr int kAutoTestDialog = 9310;
constexpr int kCheck = 1323, kGroup = 1324, kFirstButton = 1328, kLabel = 1340;

const ControlSpec kControls[] = {
    {ControlKind::Button, kCheck, "&Markieren", DluRect(7, 7, 120, 10),
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Button, kCheck + 1, "&Sortieren", DluRect(7, 19, 120, 10),
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Button, kGroup, "Art", DluRect(130, 4, 90, 50), BS_GROUPBOX},
    {ControlKind::Button, kGroup + 1, "&Linear", DluRect(136, 14, 70, 10),
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kGroup + 2, "&Quadratisch", DluRect(136, 26, 70, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, kGroup + 3, "&Kubisch", DluRect(136, 38, 70, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Static, kLabel, "", DluRect(7, 34, 120, 9), 0},
    {ControlKind::Button, kFirstButton, "&Eins", DluRect(7, 60, 50, 14),
     BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, kFirstButton + 1, "&Zwei", DluRect(62, 60, 50, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(117, 60, 50, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
};

DialogInfo Info() {
  // The initializer of a static local runs once, so the template is added a single time although
  // several tests call Info.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kAutoTestDialog,
                                       "",
                                       {},
                                       {225, 80},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return DialogInfo{0, kAutoTestDialog, nullptr, nullptr};
}

AutoOptions Options() {
  AutoOptions o;
  o.firstButton = kFirstButton;
  o.firstCheck = kCheck;
  o.firstRadio = kGroup;
  o.checkCount = 2;
  // Bit 0 belongs to kCheck, so the first box starts ticked and the second clear. The radio index
  // also counts from 0, which makes 1 the middle button.
  o.checkBits = 0x1;
  o.radioCount = 3;
  o.radioIndex = 1;
  return o;
}

TEST(AutoDialog, ClosingButtonsEndBelowTheChecksAndRadiosAboveThem) {
  AutoOptions o;
  o.firstButton = 1328;
  o.firstCheck = 1323;
  o.firstRadio = 1324;
  AutoDialog below(nullptr, Info(), o);
  // Numbers start at 1 with firstButton. The check and radio ids lie below the buttons here and
  // set no end, so the run stops after ten: 1337 is number 10 and 1338 has none.
  EXPECT_EQ(below.ButtonNumber(1328), 1);
  EXPECT_EQ(below.ButtonNumber(1337), 10);
  EXPECT_EQ(below.ButtonNumber(1338), 0);
  EXPECT_EQ(below.ButtonNumber(1327), 0);
  EXPECT_EQ(below.ButtonNumber(IDOK), 0);
  // The dialog looks at o itself and not at a copy, so these changes alter its answers. Now the
  // ids above the buttons end the run: first the check id 1003, and once that is 0, the radio id
  // 1005.
  o.firstButton = 1000;
  o.firstCheck = 1003;
  o.firstRadio = 1005;
  EXPECT_EQ(below.ButtonNumber(1002), 3);
  EXPECT_EQ(below.ButtonNumber(1003), 0);
  o.firstCheck = 0;
  EXPECT_EQ(below.ButtonNumber(1004), 5);
  EXPECT_EQ(below.ButtonNumber(1005), 0);
  o.firstButton = 0;
  // Without a first button OK counts as number 1, and Cancel still has no number.
  EXPECT_EQ(below.ButtonNumber(IDOK), 1);
  EXPECT_EQ(below.ButtonNumber(IDCANCEL), 0);
}

TEST(AutoDialog, AClosingButtonStoresChecksRadioAndItsNumber) {
  AutoOptions o = Options();
  o.result = -2; // disables button 2
  // An id of 0 sends the text to the caption, another id to that control, and the nullptr entry
  // ends the list.
  const AutoLabel texts[] = {{"Optionen", 0}, {"Bitte wählen:", kLabel}, {nullptr, 0}};
  Scripted<AutoDialog> dialog(nullptr, Info(), o, texts);
  bool secondEnabled = true;
  std::string caption, label;
  int result = -1;
  const int code = dialog.Run([&](AutoDialog &d) {
    // The field is input and output in one: the -2 has been used and set back to 0 by the time the
    // script runs.
    result = o.result;
    secondEnabled = d.GetControl(kFirstButton + 1)->IsEnabled();
    caption = d.GetCaption();
    label = GetDlgItemText(d, kLabel);
    EXPECT_EQ(IsDlgButtonChecked(d, kCheck), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, kGroup + 2), BST_CHECKED);
    Click(d, kCheck);
    Click(d, kCheck + 1);
    Click(d, kGroup + 3);
    // A command that does not come from a control does not close.
    d.SendMessage(WM_COMMAND, CommandWParam(kFirstButton, 0), 0);
    EXPECT_TRUE(d.Exists());
    Click(d, kFirstButton);
  });
  // The code is IDCANCEL even after a closing button, so a caller has to look at o.result to learn
  // which button it was.
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(secondEnabled);
  EXPECT_EQ(caption, "Optionen");
  EXPECT_EQ(label, "Bitte wählen:");
  EXPECT_EQ(o.result, 1);
  // Both boxes were clicked once, so 0x1 turned into 0x2.
  EXPECT_EQ(o.checkBits, 0x2u);
  EXPECT_EQ(o.radioIndex, 2);
}

TEST(AutoDialog, CancelAndARefusedCloseCheckStoreNothing) {
  AutoOptions o = Options();
  o.checkEnable = 0x2; // the first box disabled
  o.radioEnable = 0x5; // the checked middle button disabled: the check moves down to 0
  struct Refusing : AutoDialog {
    using AutoDialog::AutoDialog;
    bool allow = false;
    // As allow stays false, the second button is refused before anything is stored, yet IDCANCEL
    // still closes the dialog.
    bool CanClose() override { return allow && AutoDialog::CanClose(); }
  };
  Scripted<Refusing> dialog(nullptr, Info(), o);
  bool firstBoxEnabled = true;
  int radioAfterMask = -1;
  const int code = dialog.Run([&](Refusing &d) {
    firstBoxEnabled = d.GetControl(kCheck)->IsEnabled();
    radioAfterMask = IsDlgButtonChecked(d, kGroup + 1);
    Click(d, kCheck + 1);
    Click(d, kFirstButton + 1); // refused
    EXPECT_TRUE(d.Exists());
    EXPECT_EQ(o.result, 0);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_FALSE(firstBoxEnabled);
  EXPECT_EQ(radioAfterMask, BST_CHECKED);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.checkBits, 0x1u);
  // On the screen the check moved to button 0, but without a store the option keeps its 1.
  EXPECT_EQ(o.radioIndex, 1);
}

} // namespace
