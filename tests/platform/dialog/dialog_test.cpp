#include "platform/dialog/recording_dialog.h"

#include "platform/application.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/list_box.h"
#include "platform/keyboard.h"
#include "support/key_input.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace test;

void Pump() {
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
}

TEST(Dialog, TemplateGivesSizeControlsAndProportions) {
  RecordingDialog dialog(nullptr, kAllControlsDialog);
  auto *name = new Edit(&dialog, kName); // attached before creation
  ASSERT_TRUE(dialog.Create());
  const DialogBaseUnits base = dialog.GetBaseUnits();
  EXPECT_GT(base.cx, 3);
  EXPECT_GT(base.cy, 8);
  const Rect client = dialog.GetClientRect();
  EXPECT_EQ(client.Width(), DialogUnitsToPixels(kAllControlsDialog.dlu, base).cx);
  EXPECT_EQ(client.Height(), DialogUnitsToPixels(kAllControlsDialog.dlu, base).cy);
  EXPECT_EQ(dialog.GetCaption(), "Darstellung einstellen");
  EXPECT_EQ(dialog.GetControl(kName), name);
  for (const ControlSpec &c : kAllControls) {
    if (c.id > 0) {
      EXPECT_NE(dialog.GetControl(c.id), nullptr) << c.id;
    }
  }
  EXPECT_NE(dialog.GetControlAs<ListBox>(kList), nullptr);
  EXPECT_EQ(dialog.GetControl(9999), nullptr);
  // Control rectangles follow the template's dialog units.
  Window *ok = dialog.GetControl(IDOK);
  const Rect expected = dialog.MapDialogRect(DluRect(77, 176, 50, 14));
  const Point origin = dialog.ScreenToClient({ok->GetWindowRect().left, ok->GetWindowRect().top});
  EXPECT_EQ(origin, (Point{expected.left, expected.top}));
  EXPECT_EQ(ok->GetWindowRect().Width(), expected.Width());
  EXPECT_EQ(dialog.GetDefaultId(), IDOK);
  // The first control with WS_TABSTOP has the focus.
  EXPECT_EQ(Window::GetFocus(), dialog.GetControl(kTabs));
  dialog.Destroy(0);
}

TEST(Dialog, MissingTemplateFails) {
  Dialog dialog(nullptr, ResourceId(12345));
  EXPECT_FALSE(dialog.HasTemplate());
  EXPECT_EQ(dialog.Execute(), -1);
  EXPECT_FALSE(dialog.Create());
}

TEST(Dialog, TemplateMadeAtRunTime) {
  DialogTemplate t("Optionen", {120, 60}, WS_CAPTION);
  for (int i = 0; i < 3; ++i) {
    t.Add(ControlKind::Static, 1211 + i, "Wert " + std::to_string(i + 1) + ":",
          DluRect(5, 5 + 14 * i, 40, 8));
    t.Add(ControlKind::Edit, 1221 + i, "", DluRect(50, 3 + 14 * i, 60, 12), WS_TABSTOP | WS_BORDER);
  }
  const DialogSpec spec = t.Spec();
  Dialog dialog(nullptr, spec);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(GetDlgItemText(dialog, 1212), "Wert 2:");
  EXPECT_TRUE(SetDlgItemText(dialog, 1223, "17"));
  EXPECT_EQ(GetDlgItemText(dialog, 1223), "17");
  dialog.Destroy(0);
}

// Ends the dialog from inside its loop with what the test posts.
constexpr std::uint32_t kAct = WM_USER + 300;

TEST(Dialog, ExecuteEndsWithItsCodeAndDisablesTheOwner) {
  TestWindow owner;
  ASSERT_TRUE(owner.Create());
  RecordingDialog dialog(&owner, kAllControlsDialog);
  bool ownerEnabledInside = true;
  bool executing = false;
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg != kAct)
      return std::nullopt;
    ownerEnabledInside = owner.IsEnabled();
    executing = dialog.IsExecuting();
    static_cast<Button *>(dialog.GetControl(IDOK))->Click(); // OK: close check, then IDOK
    return 0;
  };
  dialog.PostMessage(kAct);
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(executing);
  EXPECT_TRUE(owner.IsEnabled());
  EXPECT_FALSE(dialog.Exists());
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, IDOK, BN_CLICKED));
}

TEST(Dialog, ModalHandlersHearOfTheSystemLoop) {
  RecordingDialog dialog(nullptr, kAllControlsDialog);
  bool acted = false;
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg != kAct)
      return std::nullopt;
    acted = true;
    static_cast<Button *>(dialog.GetControl(IDOK))->Click();
    return 0;
  };
  Application *app = Application::Current();
  int heard = 0;
  bool actedBefore = true;
  const int id = app->AddModalHandler([&](Window &w) {
    heard += &w == &dialog;
    actedBefore = acted;
  });
  dialog.PostMessage(kAct);
  EXPECT_EQ(dialog.Execute(), IDOK);
  app->RemoveModalHandler(id);
  EXPECT_EQ(heard, 1);
  EXPECT_FALSE(actedBefore);
}

// A dialog whose close check can refuse, and which ends the application's modal loop when it
// is destroyed (as a dialog run inside that loop does).
class LoopDialog : public RecordingDialog {
public:
  using RecordingDialog::RecordingDialog;
  bool allowClose = true;
  int asked = 0;
  bool inLoop = false;
  bool CanClose() override {
    ++asked;
    return allowClose && RecordingDialog::CanClose();
  }
  void Destroy(int code) override {
    const bool ending = inLoop && Exists();
    RecordingDialog::Destroy(code);
    if (ending) {
      inLoop = false;
      Application::Current()->EndModalLoop(code);
    }
  }
};

TEST(Dialog, ModelessInsideTheApplicationLoopEndsWithItsCode) {
  TestWindow frame;
  ASSERT_TRUE(frame.Create());
  Application::Current()->SetMainWindow(&frame);
  LoopDialog dialog(&frame, kAllControlsDialog);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  dialog.inLoop = true;
  dialog.allowClose = false;
  int filtered = 0;
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg != kAct)
      return std::nullopt;
    ++filtered;
    SendKeyInput(VK_RETURN, true, dialog.GetControl(kName)); // OK refused by the close check
    SendKeyInput(VK_RETURN, false, dialog.GetControl(kName));
    dialog.PostMessage(kAct + 1);
    return 0;
  };
  bool escaped = false;
  auto previous = dialog.onMessage;
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == kAct + 1) {
      EXPECT_TRUE(dialog.Exists());
      escaped = true;
      SendKeyInput(VK_ESCAPE, true, dialog.GetControl(kName)); // Cancel needs no check
      return 0;
    }
    return previous(m);
  };
  dialog.PostMessage(kAct);
  EXPECT_EQ(Application::Current()->RunModalLoop(&dialog), IDCANCEL);
  EXPECT_TRUE(escaped);
  EXPECT_EQ(filtered, 1);
  EXPECT_GE(dialog.asked, 1);
  EXPECT_FALSE(dialog.Exists());
  EXPECT_TRUE(frame.IsEnabled());
  Application::Current()->SetMainWindow(nullptr);
}

TEST(Dialog, KeysEnterMnemonicsTabAndHelp) {
  RecordingDialog dialog(nullptr, kAllControlsDialog);
  int helpFor = 0;
  bool ended = false;
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_HELP) {
      helpFor = reinterpret_cast<const HelpInfo *>(m.lParam)->ctrlId;
      return 1;
    }
    if (m.msg == WM_COMMAND && LowWord(m.wParam) == IDOK) {
      ended = true;
      return 0; // stays open
    }
    return std::nullopt;
  };
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  Window *name = dialog.GetControl(kName);
  name->SetFocus();
  // Enter in a single-line edit presses the default button.
  SendKeyInput(VK_RETURN, true);
  SendKeyInput(VK_RETURN, false);
  Pump();
  EXPECT_TRUE(ended);
  // Alt+E (a label) moves the focus to the list after it.
  SendKeyInput(VK_MENU, true);
  SendKeyInput('E', true);
  SendKeyInput('E', false);
  SendKeyInput(VK_MENU, false);
  Pump();
  EXPECT_EQ(Window::GetFocus(), dialog.GetControl(kList));
  // F1 asks for help on the focused control; the dialog hears it.
  SendKeyInput(VK_F1, true);
  SendKeyInput(VK_F1, false);
  Pump();
  EXPECT_EQ(helpFor, kList);
  // Tab moves on to the next control with WS_TABSTOP.
  name->SetFocus();
  SendKeyInput(VK_TAB, true);
  SendKeyInput(VK_TAB, false);
  Pump();
  EXPECT_EQ(Window::GetFocus(), dialog.GetControl(kNotes));
  dialog.Destroy(0);
}

void Key(int vk, bool shift = false) {
  uitest::TypeKey(vk, shift ? std::initializer_list<int>{VK_SHIFT} : std::initializer_list<int>{});
  Pump();
}

// As in the window system's dialogs: a radio group is one tab stop, its checked button; the
// arrow keys move through a group and choose the radio button they reach.
TEST(Dialog, ArrowsMoveThroughAGroupAndTabStopsOnceInARadioGroup) {
  RecordingDialog dialog(nullptr, kAllControlsDialog);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  CheckRadioButton(dialog, kRadio1, kRadio3, kRadio2);
  auto focused = [] { return Window::GetFocus() ? Window::GetFocus()->GetId() : 0; };
  dialog.GetControl(kTriState)->SetFocus();
  Key(VK_TAB);
  EXPECT_EQ(focused(), kRadio2);
  struct Step {
    int vk;
    int focus; // and the one checked
  };
  dialog.seen.clear();
  for (const Step s : {Step{VK_DOWN, kRadio3}, Step{VK_RIGHT, kRadio1}, Step{VK_UP, kRadio3},
                       Step{VK_LEFT, kRadio2}}) {
    Key(s.vk);
    EXPECT_EQ(focused(), s.focus);
    for (int id : {kRadio1, kRadio2, kRadio3})
      EXPECT_EQ(IsDlgButtonChecked(dialog, id), id == s.focus ? BST_CHECKED : BST_UNCHECKED) << id;
    EXPECT_TRUE(dialog.Saw(WM_COMMAND, s.focus, BN_CLICKED));
  }
  // A disabled button is passed over; Tab leaves the group, Shift+Tab comes back to the choice.
  dialog.GetControl(kRadio3)->Enable(false);
  Key(VK_DOWN);
  EXPECT_EQ(focused(), kRadio1);
  Key(VK_TAB);
  EXPECT_EQ(focused(), kTrack);
  Key(VK_TAB, true);
  EXPECT_EQ(focused(), kRadio1);
  // A check box: the arrows move the focus through its group and change no state.
  dialog.GetControl(kCheck)->SetFocus();
  const int check = IsDlgButtonChecked(dialog, kCheck);
  Key(VK_DOWN);
  EXPECT_EQ(focused(), kTriState);
  Key(VK_UP);
  EXPECT_EQ(focused(), kCheck);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), check);
  dialog.Destroy(0);
}

void AltKey(int vk, Window *target = nullptr) {
  SendKeyInput(VK_MENU, true, target);
  SendKeyInput(vk, true, target);
  SendKeyInput(vk, false, target);
  SendKeyInput(VK_MENU, false, target);
}

TEST(Dialog, MnemonicsOfButtonsActAtOnce) {
  RecordingDialog dialog(nullptr, kAllControlsDialog);
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_COMMAND && LowWord(m.wParam) == IDOK)
      return 0; // stays open
    return std::nullopt;
  };
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  CheckRadioButton(dialog, kRadio1, kRadio3, kRadio1);
  // From a text field and from a list: Alt+letter belongs to the dialog, not to the control.
  for (int from : {kName, kList}) {
    SCOPED_TRACE(from);
    dialog.GetControl(from)->SetFocus();
    dialog.seen.clear();
    const int before = IsDlgButtonChecked(dialog, kCheck);
    AltKey('G'); // check box: toggles, tells the dialog, takes the focus
    Pump();
    EXPECT_NE(IsDlgButtonChecked(dialog, kCheck), before);
    EXPECT_TRUE(dialog.Saw(WM_COMMAND, kCheck, BN_CLICKED));
    EXPECT_EQ(Window::GetFocus(), dialog.GetControl(kCheck));
  }
  dialog.GetControl(kName)->SetFocus();
  AltKey('Z'); // radio button: checked, the others of its group unchecked
  Pump();
  EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio2), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio1), BST_UNCHECKED);
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, kRadio2, BN_CLICKED));
  EXPECT_EQ(Window::GetFocus(), dialog.GetControl(kRadio2));
  dialog.GetControl(kName)->SetFocus();
  dialog.seen.clear();
  AltKey('O'); // push button: its command, the focus stays
  Pump();
  EXPECT_TRUE(dialog.Saw(WM_COMMAND, IDOK, BN_CLICKED));
  EXPECT_EQ(Window::GetFocus(), dialog.GetControl(kName));
  // A disabled button does not react; a letter nobody marks does nothing.
  dialog.GetControl(IDHELP)->Enable(false);
  dialog.seen.clear();
  AltKey('H');
  AltKey('Q');
  Pump();
  EXPECT_TRUE(dialog.seen.empty());
  dialog.Destroy(0);
}

TEST(Dialog, HiddenButtonsReactToTheirMnemonicButTakeNoFocus) {
  RecordingDialog dialog(nullptr, kAllControlsDialog);
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  // Hidden 2x2 buttons as a dialog's own shortcuts.
  auto *x = new Button(&dialog, 1160, "&X", {22, 22, 24, 24}, BS_PUSHBUTTON | kHidden);
  auto *y = new Button(&dialog, 1161, "&Y", {22, 22, 24, 24}, BS_PUSHBUTTON | kHidden);
  ASSERT_TRUE(x->Create());
  ASSERT_TRUE(y->Create());
  EXPECT_FALSE(x->IsVisible());
  dialog.GetControl(kName)->SetFocus();
  dialog.seen.clear();
  AltKey('X');
  AltKey('Y');
  Pump();
  EXPECT_EQ(dialog.seen,
            (std::vector<Seen>{{WM_COMMAND, 1160, BN_CLICKED}, {WM_COMMAND, 1161, BN_CLICKED}}));
  EXPECT_EQ(Window::GetFocus(), dialog.GetControl(kName));
  // Tab goes round all controls without stopping on them.
  dialog.GetControl(IDHELP)->SetFocus();
  for (int i = 0; i < 3; ++i) {
    SendKeyInput(VK_TAB, true);
    SendKeyInput(VK_TAB, false);
    Pump();
    EXPECT_NE(Window::GetFocus(), x);
    EXPECT_NE(Window::GetFocus(), y);
  }
  dialog.Destroy(0);
}

// In the system's dialog loop the application's pre-translation does not run: mnemonics of
// hidden buttons are how such a dialog gets shortcuts.
TEST(Dialog, HiddenMnemonicButtonWorksInTheSystemLoop) {
  RecordingDialog dialog(nullptr, kAllControlsDialog);
  bool pressed = false;
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == kAct) {
      auto *b = new Button(&dialog, 1162, "&K", {22, 22, 24, 24}, BS_PUSHBUTTON | kHidden);
      b->Create();
      AltKey('K', dialog.GetControl(kName));
      dialog.PostMessage(kAct + 1);
      return 0;
    }
    if (m.msg == kAct + 1) { // the key did nothing: end the loop all the same
      if (!pressed)
        dialog.EndDialog(0);
      return 0;
    }
    if (m.msg == WM_COMMAND && LowWord(m.wParam) == 1162) {
      pressed = true;
      dialog.EndDialog(1162);
      return 0;
    }
    return std::nullopt;
  };
  dialog.PostMessage(kAct);
  EXPECT_EQ(dialog.Execute(), 1162);
}

// Esc cancels also where the Cancel button is hidden (auto-apply) or missing.
TEST(Dialog, EscapeCancelsWithoutAVisibleCancelButton) {
  DialogTemplate t("Ohne Abbrechen", {120, 60}, WS_CAPTION);
  t.Add(ControlKind::Edit, 1221, "", DluRect(5, 5, 60, 12), WS_TABSTOP | WS_BORDER);
  t.Add(ControlKind::Button, IDOK, "OK", DluRect(5, 40, 50, 14), WS_TABSTOP | BS_DEFPUSHBUTTON);
  const DialogSpec without = t.Spec();
  for (bool hidden : {true, false}) {
    SCOPED_TRACE(hidden);
    RecordingDialog dialog(nullptr, hidden ? kAllControlsDialog : without);
    dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
      if (m.msg == kAct + 1) { // Esc did nothing: end the loop all the same
        if (!dialog.Saw(WM_COMMAND, IDCANCEL, BN_CLICKED))
          dialog.EndDialog(0);
        return 0;
      }
      if (m.msg != kAct)
        return std::nullopt;
      dialog.PostMessage(kAct + 1);
      if (hidden)
        dialog.GetControl(IDCANCEL)->Show(SW_HIDE);
      SendKeyInput(VK_ESCAPE, true, dialog.GetControl(hidden ? kName : 1221));
      SendKeyInput(VK_ESCAPE, false, dialog.GetControl(hidden ? kName : 1221));
      return 0;
    };
    dialog.PostMessage(kAct);
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
    EXPECT_TRUE(dialog.Saw(WM_COMMAND, IDCANCEL, BN_CLICKED));
  }
}

TEST(Dialog, MinimumTrackingSizeComesFromTheDialog) {
  DialogTemplate t("Liste", {100, 80}, WS_CAPTION | WS_THICKFRAME);
  const DialogSpec spec = t.Spec();
  RecordingDialog dialog(nullptr, spec);
  int asked = 0;
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_GETMINMAXINFO)
      return std::nullopt;
    ++asked;
    reinterpret_cast<MinMaxInfo *>(m.lParam)->minTrackSize = {150, 120};
    return 0;
  };
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  Pump();
  EXPECT_GT(asked, 0);
  dialog.MoveWindow({10, 10, 400, 300});
  EXPECT_EQ(dialog.GetWindowRect().Width(), 390);
  dialog.Destroy(0);
}

} // namespace
} // namespace platform
