// What a modal dialog leaves behind in the frame: the child that was active before it keeps the
// activation and gets the keyboard focus back, and the commands and enablers of the frame's menu
// reach the active child even while the focus is nowhere.

#include "platform/command_enabler.h"
#include "platform/dialog/recording_dialog.h"
#include "platform/frame/frame_fixture.h"
#include "platform/frame_popups.h"
#include "platform/keyboard.h"
#include "support/ok_dialog.h"

namespace platform {
namespace {

using namespace test;

using ModalFocusTest = FrameTest;

constexpr std::uint32_t kEnd = WM_USER + 310;
constexpr int kCmSmooth = 18283; // no gadget of the other tests has it

// Keys typed now reach this window (and no other of the frame's).
bool TakesTheKeys(RecordingView &view) {
  view.received.clear();
  SendKeyInput('A', true);
  SendKeyInput('A', false);
  Application::Current()->PumpWaitingMessages();
  return !view.Of(WM_KEYDOWN).empty();
}

TEST_F(ModalFocusTest, TheChildActiveBeforeAModalDialogHasTheActivationAndTheKeysAfterIt) {
  // The system's dialog loop and the application's modal loop with a modeless dialog.
  for (const bool ownLoop : {false, true}) {
    SCOPED_TRACE(ownLoop ? "application's modal loop" : "system's dialog loop");
    RecordingChild *first = MakeChild("Bild 1");
    RecordingChild *grid = MakeChild("Dateneingabe");
    Pump();
    ASSERT_EQ(Client().GetActiveChild(), grid);
    ViewOf(grid)->SetFocus();
    ASSERT_TRUE(TakesTheKeys(*ViewOf(grid)));

    // The grid owns its dialog object.
    auto &dialog = *new RecordingDialog(grid, OkDialogSpec());
    dialog.onMessage = [&](const Message &m) -> std::optional<LResult> {
      if (m.msg != kEnd)
        return std::nullopt;
      // The dialog has the focus while it runs.
      EXPECT_TRUE(Window::GetFocus() && Window::GetFocus()->IsWithin(&dialog));
      dialog.EndDialog(IDOK);
      if (ownLoop)
        app_->EndModalLoop(IDOK);
      return 0;
    };
    if (ownLoop) {
      ASSERT_TRUE(dialog.Create());
      dialog.Show(SW_SHOW);
      dialog.GetControl(101)->SetFocus();
      dialog.PostMessage(kEnd);
      EXPECT_EQ(app_->RunModalLoop(&dialog), IDOK);
    } else {
      dialog.PostMessage(kEnd);
      EXPECT_EQ(dialog.Execute(), IDOK);
    }
    Pump();
    EXPECT_EQ(Client().GetActiveChild(), grid);
    Window *focus = Window::GetFocus();
    EXPECT_TRUE(focus && focus->IsWithin(grid)) << (focus ? focus->GetCaption() : "no focus");
    EXPECT_TRUE(TakesTheKeys(*ViewOf(grid)));
    EXPECT_TRUE(ViewOf(first)->Of(WM_KEYDOWN).empty());
    Client().SendMessage(WM_MDIDESTROY, grid->GetHandle());
    Client().SendMessage(WM_MDIDESTROY, first->GetHandle());
    Pump();
  }
}

TEST_F(ModalFocusTest, MenuToolbarAndCommandsReachTheActiveChildWhileTheFocusIsNowhere) {
  GadgetRegistry::Get().Add({GadgetKind::TextButton, kCmSmooth, 0, "Mittelwert", "Glätten", 0, {}});
  general->SetLayout({kCmSmooth});
  RecordingChild *a = MakeChild("Bild 1");
  RecordingChild *b = MakeChild("Bild 2");
  int enablerRuns = 0;
  ViewOf(b)->onMessage = [&](const Message &m) -> std::optional<LResult> {
    if (m.msg == MSG_COMMAND_ENABLE && m.wParam == kCmSmooth) {
      reinterpret_cast<CommandEnabler *>(m.lParam)->SetCheck(BST_CHECKED);
      ++enablerRuns;
      return 1;
    }
    if (m.msg == WM_COMMAND && LowWord(m.wParam) == kCmSmooth)
      return 0;
    return std::nullopt;
  };
  Menu bar;
  auto edit = std::make_unique<Menu>();
  edit->AppendItem(0, kCmSmooth, "&Mittelwert...");
  bar.AppendPopup(std::move(edit), "&Bearbeiten");
  b->SetMenuDescr(MenuDescr(bar, {1, 0, 0, 0, 0, 0}));
  Pump();
  ASSERT_EQ(Client().GetActiveChild(), b);

  // The focus goes with a window that had it (a message box's control, say).
  {
    RecordingDialog box(nullptr, OkDialogSpec());
    ASSERT_TRUE(box.Create());
    box.GetControl(101)->SetFocus();
    box.Destroy(IDOK);
  }
  ASSERT_EQ(Window::GetFocus(), nullptr);
  (void)a;

  const auto items = ShowBarPopup(*frame, 0);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, kCmSmooth);
  EXPECT_TRUE(items[0].enabled);
  EXPECT_TRUE(items[0].checked);
  EXPECT_GE(enablerRuns, 1);
  ViewOf(b)->received.clear();
  EXPECT_TRUE(ClickShownItem(*frame, kCmSmooth));
  Pump();
  bool reached = false;
  for (const Message &m : ViewOf(b)->Of(WM_COMMAND))
    reached |= LowWord(m.wParam) == kCmSmooth;
  EXPECT_TRUE(reached);
  CloseBarPopups(*frame);
  // The toolbar's enablers, as the idle time runs them.
  frame->UpdateToolbarButtons();
  EXPECT_TRUE(general->IsButtonEnabled(kCmSmooth));
  EXPECT_TRUE(general->IsButtonChecked(kCmSmooth));
}

} // namespace
} // namespace platform
