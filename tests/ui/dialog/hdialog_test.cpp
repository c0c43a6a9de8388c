/*
 * Takes dialogs through their life: running modal in either loop, placement on the screen,
 * applying, closing, telling the parent, and looking up controls. Because a modal run blocks the
 * test, its steps are posted as private messages beforehand and carried out by a handler inside
 * the loop. The test dialog counts its close checks, and these counts show whether OK, Apply or
 * auto-apply really went through the check. Parent windows record what they receive, which is how
 * the end of a dialog is observed.
 */
#include "ui/dialog/test_dialog.h"

#include "platform/controls/button.h"
#include "platform/dc.h"
#include "support/test_window.h"
#include "ui/support/ui_fixture.h"

namespace {

using namespace platform;
using namespace uitest;
using platform::test::TestWindow;

// Tells the onMessage handlers to act inside the modal loop; kAct + 1 is used as a second step.
constexpr std::uint32_t kAct = WM_USER + 500;

// Puts a main window in place for the test and takes it away again.
struct MainWindow {
  MainWindow(Rect r) {
    window.MoveWindow(r);
    window.Create();
    window.Show(SW_SHOW);
    Application::Current()->SetMainWindow(&window);
  }
  // The body runs before the member window is destroyed, so the application does not keep a
  // pointer to a dead window.
  ~MainWindow() { Application::Current()->SetMainWindow(nullptr); }
  TestWindow window;
};

TEST(HDialog, RunsModalInEitherLoopAndCentresOnTheMainWindow) {
  MainWindow main({100, 80, 700, 500});
  struct Case {
    int mode;
    bool ownLoop;
  } cases[] = {{kRunCentredOwnLoop, true}, {kRunCentred, false}};
  for (const Case &c : cases) {
    TestDialog dialog(&main.window, TestInfo());
    // The starting values are such that a handler that never ran fails the test: mainEnabled
    // begins as true and is expected to be false.
    bool ownLoop = false, executing = false, mainEnabled = true;
    Rect placed;
    dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
      if (m.msg != kAct)
        return std::nullopt;
      // The state is copied here because it ends with the loop; after RunModalMode returns, the
      // main window is enabled again and the dialog's window is gone.
      ownLoop = dialog.InOwnModalLoop();
      executing = dialog.IsExecuting();
      mainEnabled = main.window.IsEnabled();
      placed = dialog.GetWindowRect();
      static_cast<Button *>(dialog.GetControl(IDOK))->Click();
      return 0;
    };
    // Posted before the blocking call, so that the loop finds the message once it runs.
    dialog.PostMessage(kAct);
    EXPECT_EQ(dialog.RunModalMode(c.mode), IDOK) << c.mode;
    EXPECT_EQ(ownLoop, c.ownLoop);
    // IsExecuting stands for the system loop, and is therefore the opposite of InOwnModalLoop in
    // both cases.
    EXPECT_EQ(executing, !c.ownLoop);
    EXPECT_FALSE(mainEnabled);
    EXPECT_TRUE(main.window.IsEnabled());
    EXPECT_FALSE(dialog.Exists());
    EXPECT_EQ(dialog.closeChecks, 1);
    // Centred on the main window's rectangle.
    const Rect ref = main.window.GetWindowRect();
    // For a main window from 100 to 700 and a dialog 200 wide, the left edge is 400 - 100 = 300.
    // Both halves are rounded down separately, just as the code under test is expected to do.
    EXPECT_EQ(placed.left, (ref.left + ref.right) / 2 - placed.Width() / 2);
    EXPECT_EQ(placed.top, (ref.top + ref.bottom) / 2 - placed.Height() / 2);
  }
}

TEST(HDialog, OwnLoopKeepsRunningWhileTheCloseCheckRefuses) {
  TestDialog dialog(nullptr, TestInfo());
  dialog.allowClose = false;
  dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == kAct) {
      static_cast<Button *>(dialog.GetControl(IDOK))->Click(); // refused
      // Posted from within the first step, so the second one runs after the refused click and
      // proves that the loop is still alive.
      dialog.PostMessage(kAct + 1);
      return 0;
    }
    if (m.msg == kAct + 1) {
      EXPECT_TRUE(dialog.Exists());
      static_cast<Button *>(dialog.GetControl(IDCANCEL))->Click();
      return 0;
    }
    return std::nullopt;
  };
  dialog.PostMessage(kAct);
  EXPECT_EQ(dialog.RunModal(), IDCANCEL);
  // One check for the refused OK and none for Cancel, which closes although allowClose is still
  // false.
  EXPECT_EQ(dialog.closeChecks, 1);
}

TEST(HDialog, PlacementBesideTheParentsParentFlipsAtTheScreenEdge) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_GT(screenW, 400);
  TestDialog probe(nullptr, TestInfo());
  ASSERT_TRUE(probe.Create());
  // The width is needed before the cases are set up, since the third reference starts at w / 2 to
  // leave too little room on its left.
  const int w = probe.GetWindowRect().Width();
  probe.Destroy(IDCANCEL);

  // Expected left edge from the reference's real rectangle.
  struct Case {
    int refLeft, refRight;
    int (*expect)(const Rect &ref, int w, int screenW);
  } cases[] = {
      // Room on the right: beside it.
      {100, 300, [](const Rect &ref, int, int) { return ref.right; }},
      // At the right edge: to the left of it.
      {screenW - 200, screenW, [](const Rect &ref, int w, int) { return ref.left - w; }},
      // No room on the left either: flush with the screen's right edge.
      {w / 2, screenW, [](const Rect &, int w, int sw) { return sw - w; }},
  };
  for (const Case &c : cases) {
    TestWindow grand;
    grand.MoveWindow({c.refLeft, 50, c.refRight, 250});
    ASSERT_TRUE(grand.Create());
    grand.Show(SW_SHOW);
    // The small parent stands between dialog and reference; the placement has to look past it to
    // its own parent.
    TestWindow parent(&grand, 1);
    parent.MoveWindow({0, 0, 20, 20});
    ASSERT_TRUE(parent.Create());
    TestDialog dialog(&parent, TestInfo());
    ASSERT_TRUE(dialog.Create());
    dialog.Show(SW_SHOW); // the frame is known once shown
    dialog.PlaceWindow(kRunBesideGrandParent);
    const Rect r = dialog.GetWindowRect();
    const Rect ref = grand.GetWindowRect();
    EXPECT_EQ(r.left, c.expect(ref, w, screenW)) << c.refLeft;
    EXPECT_EQ(r.top, ref.top) << c.refLeft; // tops aligned
    dialog.Destroy(IDCANCEL);
  }

  // A minimised parent counts as absent: centred on the screen.
  TestWindow parent;
  parent.MoveWindow({10, 10, 200, 200});
  ASSERT_TRUE(parent.Create());
  parent.Show(SW_SHOW);
  parent.Show(SW_MINIMIZE);
  TestDialog dialog(&parent, TestInfo());
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  const int centredOnParent = (1 << 10) | (1 << 2) | (1 << 4) | (1 << 6) | (1 << 8);
  dialog.PlaceWindow(centredOnParent);
  const Rect r = dialog.GetWindowRect();
  EXPECT_EQ(r.left, screenW / 2 - r.Width() / 2);
  EXPECT_EQ(r.top, screenH / 2 - r.Height() / 2);
  dialog.Destroy(IDCANCEL);
}

TEST(HDialog, AutoApplyDisablesApplyHidesCancelAndApplies) {
  TestWindow parent;
  ASSERT_TRUE(parent.Create());
  TestDialog dialog(&parent, TestInfo());
  ASSERT_TRUE(dialog.Create());
  Window *apply = dialog.GetControl(1111);
  Window *cancel = dialog.GetControl(IDCANCEL);
  dialog.Show(SW_SHOW);
  EXPECT_TRUE(apply->IsEnabled());
  EXPECT_TRUE(cancel->IsVisible());

  dialog.SendMessage(WM_COMMAND, CommandWParam(kCmdAutoApply), 0); // from the menu
  EXPECT_TRUE(dialog.IsAutoApply());
  EXPECT_FALSE(apply->IsEnabled());
  EXPECT_FALSE(cancel->IsVisible());
  EXPECT_EQ(dialog.closeChecks, 1); // applied at once
  // The dialog writes its answer into this object, so the check mark can be read from it once
  // SendMessage has returned.
  CommandEnabler checked(kCmdAutoApply);
  dialog.SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&checked));
  EXPECT_EQ(checked.GetCheck(), BST_CHECKED);

  dialog.ToggleAutoApply();
  EXPECT_TRUE(apply->IsEnabled());
  EXPECT_TRUE(cancel->IsVisible());
  EXPECT_EQ(dialog.closeChecks, 1); // switching off applies nothing

  // The button works again after auto-apply is off. The click runs the close check a second time
  // but leaves the dialog open.
  static_cast<Button *>(apply)->Click();
  EXPECT_EQ(dialog.closeChecks, 2);
  dialog.SendMessage(WM_COMMAND, CommandWParam(kCmdRestore), 0);
  EXPECT_EQ(dialog.restored, 1);
  dialog.Destroy(IDCANCEL);
}

TEST(HDialog, ParentHearsOfTheEndWithItsCode) {
  TestWindow parent;
  ASSERT_TRUE(parent.Create());
  struct Case {
    int code;
    WParam expect;
  } cases[] = {{0, 3}, {IDOK, 1}, {IDCANCEL, 1}};
  // Code 0 is reported as 3, while IDOK and IDCANCEL are both reported as 1. The parent serves all
  // three cases, so its record is cleared for each.
  for (const Case &c : cases) {
    parent.received.clear();
    TestDialog dialog(&parent, TestInfo());
    ASSERT_TRUE(dialog.Create());
    dialog.Destroy(c.code);
    ASSERT_EQ(parent.Count(kMsgDialogGone), 1) << c.code;
    for (const Message &m : parent.received)
      if (m.msg == kMsgDialogGone) {
        EXPECT_EQ(m.wParam, c.expect);
        EXPECT_EQ(m.lParam, reinterpret_cast<LParam>(&dialog));
      }
  }
}

TEST(HDialog, ModelessDialogMarkedSoIsDeletedAfterClosing) {
  // Static, because the destructor of a local class cannot use the automatic variables of the
  // function around it.
  static bool deleted = false;
  struct Owned : TestDialog {
    using TestDialog::TestDialog;
    ~Owned() override { deleted = true; }
  };
  TestWindow parent;
  ASSERT_TRUE(parent.Create());
  // Must come from the heap, as the dialog deletes itself after closing. The pointer is not valid
  // once the pump below has seen the deletion.
  auto *dialog = new Owned(&parent, TestInfo());
  dialog->SetDeleteOnClose(true);
  ASSERT_TRUE(dialog->CreateWithIcon(ApplicationModule(), 777)); // no such icon: still created
  dialog->PostMessage(WM_COMMAND, CommandWParam(IDOK), 0);
  EXPECT_TRUE(PumpUntil([] { return deleted; }));
  EXPECT_EQ(parent.Count(kMsgDialogGone), 1);
}

TEST(HDialog, ControlsByIdAndTheFocusMessage) {
  TestDialog dialog(nullptr, TestInfo());
  ASSERT_TRUE(dialog.Create());
  dialog.Show(SW_SHOW);
  EXPECT_NE(dynamic_cast<TRepaintingControl *>(dialog.GetControl(kFrame)), nullptr);
  ASSERT_NE(dialog.GetControl(kList), nullptr);
  EXPECT_EQ(dynamic_cast<TRepaintingControl *>(dialog.GetControl(kList)), nullptr);
  EXPECT_EQ(dialog.GetControl(4242), nullptr);

  dialog.PostMessage(kMsgSetFocusTo, kEdit, 0);
  Pump();
  EXPECT_EQ(Window::GetFocus(), dialog.GetControl(kEdit));
  // With 0 as the id, the message takes the window handle from lParam instead.
  dialog.PostMessage(kMsgSetFocusTo, 0, static_cast<LParam>(dialog.GetControl(kList)->GetHandle()));
  Pump();
  EXPECT_EQ(Window::GetFocus(), dialog.GetControl(kList));

  const uint16_t ids[] = {kEdit, kList, 4242};
  EXPECT_EQ(GetFocusedCtrlOf(dialog, ids, 3), dialog.GetControl(kList));
  // The count limits the search to kEdit, so the focused list is not found although its id is in
  // the array.
  EXPECT_EQ(GetFocusedCtrlOf(dialog, ids, 1), nullptr);
  // Returns the earlier state in the manner of EnableWindow, true meaning it was disabled.
  // ShowDlgItem likewise returns whether the control was visible before.
  EXPECT_FALSE(EnableDlgItem(dialog, kEdit, false)); // was enabled
  EXPECT_TRUE(EnableDlgItem(dialog, kEdit, true));   // was disabled
  EXPECT_TRUE(ShowDlgItem(dialog, kEdit, false));    // was visible
  EXPECT_FALSE(ShowDlgItem(dialog, kEdit, true));
  ShowDlgItems(dialog, ids, 3, false); // the missing id is skipped
  EXPECT_FALSE(dialog.GetControl(kList)->IsVisible());
  dialog.Destroy(IDCANCEL);
}

} // namespace
