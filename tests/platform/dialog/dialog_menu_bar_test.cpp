// A dialog with a menu bar: the bar lies outside the client area, whose size and coordinates
// stay the template's; its popups ask the dialog's enablers and post the chosen command to the
// dialog; a click into an inactive dialog asks WM_MOUSEACTIVATE first.

#include "platform/application.h"
#include "platform/controls/control.h"
#include "platform/dialog.h"
#include "platform/dialog_menu.h"
#include "platform/frame_popups.h"
#include "platform/menu.h"
#include "platform/mouse.h"
#include "platform/response_table.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace platform {
namespace {

void Pump() {
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
}

constexpr int kEdit = 301, kButton = 302, kModel = 9610, kDifference = 9613, kHelp = 11707;

// The edit sits at 0, 0 so that its screen position shows directly where the client area begins.
const ControlSpec kControls[] = {
    {ControlKind::Edit, kEdit, "", DluRect(0, 0, 60, 12), WS_BORDER | WS_TABSTOP},
    {ControlKind::Button, kButton, "&Rechnen", DluRect(0, 20, 50, 14), BS_PUSHBUTTON},
};
const DialogSpec kSpec{4711, "Parameter", {}, {120, 80}, WS_POPUP | WS_CAPTION, kControls};

// A flat list that describes a tree: MF_POPUP opens a popup and kEndPopup closes it. The last
// entry stands outside any popup and is a command on the bar itself.
constexpr MenuItemSpec kBar[] = {
    {MF_POPUP, 0, "&Modell"},  {0, kModel, "&Fitmodell wählen"}, {kEndPopup},
    {MF_POPUP, 0, "&Anzeige"}, {0, kDifference, "&Differenz"},   {kEndPopup},
    {0, kHelp, "&?"},
};

// Records what the menu bar and the mouse bring about: chosen commands, popup openings and
// activation queries. The tests steer it through withBar, which must be set before Create because
// SetupWindow reads it, and activateAnswer, which is read at each query.
class BarDialog : public Dialog {
public:
  explicit BarDialog(Window *parent = nullptr) : Dialog(parent, kSpec) {}
  bool withBar = true;
  bool difference = false;
  std::vector<int> commands;
  int initPopups = 0;
  std::vector<LParam> activations;
  LResult activateAnswer = MA_ACTIVATE;

  std::optional<LResult> Respond(const Message &m) override {
    // Static, so the table is built once and shared by all instances; it holds member pointers,
    // and Find gets the object to call them on. Messages without an entry go on to Dialog.
    static const ResponseTable<BarDialog> table{
        OnCommand(kModel, &BarDialog::CmModel),
        OnCommand(kDifference, &BarDialog::CmDifference),
        OnCommand(kButton, &BarDialog::CmButton),
        OnCommandEnable(kModel, &BarDialog::CeModel),
        OnCommandEnable(kDifference, &BarDialog::CeDifference),
        OnMessage(WM_INITMENUPOPUP, &BarDialog::EvInitPopup),
        OnMessage(WM_MOUSEACTIVATE, &BarDialog::EvMouseActivate),
    };
    if (auto r = table.Find(*this, m))
      return r;
    return Dialog::Respond(m);
  }

protected:
  void SetupWindow() override {
    if (withBar)
      SetDialogMenuBar(*this, Menu::FromSpec(kBar));
    Dialog::SetupWindow();
  }

private:
  void CmModel() { commands.push_back(kModel); }
  void CmButton() { commands.push_back(kButton); }
  // Flips the state that CeDifference turns into a check mark, so choosing the command shows at
  // the next opening of the popup.
  void CmDifference() {
    commands.push_back(kDifference);
    difference = !difference;
  }
  void CeModel(CommandEnabler &e) { e.Enable(false); }
  void CeDifference(CommandEnabler &e) { e.SetCheck(difference ? BST_CHECKED : BST_UNCHECKED); }
  // Counts and answers 0. The enablers still run, as the greyed item in the popup test shows.
  LResult EvInitPopup(WParam, LParam) {
    ++initPopups;
    return 0;
  }
  // The recorded lParam carries the hit-test code in its low word and the mouse message in its
  // high word; the answer decides what becomes of the click.
  LResult EvMouseActivate(WParam, LParam lParam) {
    activations.push_back(lParam);
    return activateAnswer;
  }
};

TEST(DialogMenuBar, LiesOutsideTheClientAreaOfTheTemplatesSize) {
  BarDialog plain;
  plain.withBar = false;
  ASSERT_TRUE(plain.Create());
  BarDialog barred;
  ASSERT_TRUE(barred.Create());
  ASSERT_NE(GetDialogMenuBar(barred), nullptr);
  EXPECT_EQ(GetDialogMenuBar(plain), nullptr);
  const Rect a = plain.GetClientRect(), b = barred.GetClientRect();
  EXPECT_EQ(a, b);
  // The window is taller by the bar, the client area starts below it.
  const int bar = barred.GetWindowRect().Height() - plain.GetWindowRect().Height();
  EXPECT_GT(bar, 10);
  const Point top = barred.ClientToScreen({0, 0});
  // At least the bar's height, as the caption may take up room above the client area too.
  EXPECT_GE(top.y - barred.GetWindowRect().top, bar);
  EXPECT_EQ(barred.ScreenToClient(top), (Point{0, 0}));
  // Controls keep their template places in client coordinates.
  Window *edit = barred.GetControl(kEdit);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(barred.ScreenToClient({edit->GetWindowRect().left, edit->GetWindowRect().top}),
            (Point{0, 0}));
  EXPECT_EQ(edit->GetWindowRect().top, top.y);
  plain.Destroy(0);
  barred.Destroy(0);
}

TEST(DialogMenuBar, PopupsRunTheDialogsEnablersAndPostItsCommands) {
  BarDialog d;
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  auto items = ShowBarPopup(d, 0);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, kModel);
  EXPECT_EQ(items[0].text, "&Fitmodell wählen");
  EXPECT_FALSE(items[0].enabled); // its enabler greys it
  EXPECT_EQ(d.initPopups, 1);
  // The click on the greyed item gives no command. Its result is left unchecked; the empty command
  // list after pumping is what counts.
  ClickShownItem(d, kModel);
  Pump();
  EXPECT_TRUE(d.commands.empty());
  CloseBarPopups(d);
  items = ShowBarPopup(d, 1);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FALSE(items[0].checked);
  ASSERT_TRUE(ClickShownItem(d, kDifference));
  // The command is posted, so it reaches the dialog only when messages are pumped.
  Pump();
  EXPECT_EQ(d.commands, (std::vector<int>{kDifference}));
  CloseBarPopups(d);
  // The enabler's check shows the next time.
  items = ShowBarPopup(d, 1);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].checked);
  CloseBarPopups(d);
  EXPECT_TRUE(ShowBarPopup(d, 2).empty()); // a command on the bar has no popup
  d.Destroy(0);
}

TEST(DialogMenuBar, PopupsFilledAndBarsBuiltAgainLeaveNoMenusBehind) {
  // The first popup holds another one, so the path {0} given to ShowBarPopup below leads through
  // its first entry to the inner popup with one item.
  constexpr MenuItemSpec nested[] = {
      {MF_POPUP, 0, "&Modell"},
      {MF_POPUP, 0, "&Form"},
      {0, kModel, "&Fitmodell wählen"},
      {kEndPopup},
      {kEndPopup},
      {MF_POPUP, 0, "&Anzeige"},
      {0, kDifference, "&Differenz"},
      {kEndPopup},
  };
  BarDialog d;
  d.withBar = false;
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  ASSERT_TRUE(SetDialogMenuBar(d, Menu::FromSpec(nested)));
  ASSERT_EQ(ShowBarPopup(d, 0, {0}).size(), 1u);
  CloseBarPopups(d);
  // Taken after the first showing, so that menus made on demand are already in the number and do
  // not look like a leak later.
  const int kept = BarMenusKept(d);
  EXPECT_GE(kept, 3); // the two popups of the bar and the one inside, and what Qt's bar keeps
  // Each round fills the popups and then replaces the bar. Menus left over from an old bar would
  // add up over the four rounds and show in the final count.
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(ShowBarPopup(d, 0, {0}).size(), 1u);
    CloseBarPopups(d);
    ASSERT_TRUE(SetDialogMenuBar(d, Menu::FromSpec(nested)));
  }
  // Brings the new bar to the state the first count was taken in, shown once and closed; pumping
  // then lets pending clean-up finish before the two counts are compared.
  ASSERT_EQ(ShowBarPopup(d, 0, {0}).size(), 1u);
  CloseBarPopups(d);
  Pump();
  EXPECT_EQ(BarMenusKept(d), kept);
  d.Destroy(0);
}

TEST(DialogMenuBar, AClickIntoAnInactiveDialogAsksMouseActivateFirst) {
  test::TestWindow owner;
  ASSERT_TRUE(owner.Create());
  owner.Show(SW_SHOW);
  BarDialog d(&owner);
  ASSERT_TRUE(d.Create());
  d.Show(SW_SHOW);
  Pump();
  // The owner active, a click into the dialog's edit.
  owner.SetFocus();
  Pump();
  ASSERT_TRUE(SendMouseInput(*d.GetControl(kEdit), WM_LBUTTONDOWN, {3, 3}, MK_LBUTTON));
  SendMouseInput(*d.GetControl(kEdit), WM_LBUTTONUP, {3, 3});
  Pump();
  ASSERT_EQ(d.activations.size(), 1u);
  EXPECT_EQ(LowWord(static_cast<WParam>(d.activations[0])), static_cast<unsigned>(HTCLIENT));
  EXPECT_EQ(HighWord(static_cast<WParam>(d.activations[0])), WM_LBUTTONDOWN);
  // An answer that eats the click keeps it from the button; the plain answer lets it through.
  const auto click = [&](LResult answer) {
    owner.SetFocus();
    Pump();
    d.activateAnswer = answer;
    Window &button = *d.GetControl(kButton);
    SendMouseInput(button, WM_LBUTTONDOWN, {3, 3}, MK_LBUTTON);
    SendMouseInput(button, WM_LBUTTONUP, {3, 3});
    Pump();
  };
  click(MA_ACTIVATEANDEAT);
  EXPECT_EQ(d.activations.size(), 2u);
  // The dialog was asked, yet the button saw no click. The same click answered with MA_ACTIVATE
  // then gives exactly one command, so the answer makes the difference.
  EXPECT_TRUE(d.commands.empty());
  click(MA_ACTIVATE);
  EXPECT_EQ(d.activations.size(), 3u);
  EXPECT_EQ(d.commands, (std::vector<int>{kButton}));
  d.Destroy(0);
}

} // namespace
} // namespace platform
