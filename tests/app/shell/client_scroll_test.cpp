#include "shell_fixture.h"

#include "app/about/about_dialog.h"
#include "platform/application.h"
#include "platform/keyboard.h"
#include "platform/mdi_child.h"
#include "platform/mouse.h"
#include "script/script_context.h"
#include "support/test_window.h"
#include "ui/shell/shell_ids.h"

using namespace platform;

namespace {

// A child that counts the frame redraws it is asked for.
class FrameCounter : public MdiChild {
public:
  FrameCounter(MdiClient *client) : MdiChild(client, "Kind") {}
  int frames = 0;
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_WINDOWPOSCHANGED &&
        (reinterpret_cast<const WindowPos *>(m.lParam)->flags & SWP_FRAMECHANGED))
      ++frames;
    return MdiChild::Respond(m);
  }
};

void Pump() {
  for (int i = 0; i < 5; ++i)
    Application::Current()->PumpWaitingMessages();
}

LParam At(int x, int y) { return MakeLParam(x, y); }
WParam Wheel(int delta, unsigned keys = 0) {
  return MakeWParam(keys, static_cast<std::uint16_t>(static_cast<std::int16_t>(delta)));
}

int Pos(Brelix &client, int bar) {
  MdiClient::ScrollInfo info;
  EXPECT_TRUE(client.GetScrollInfo(bar, info));
  return info.pos;
}

} // namespace

class ClientScrollTest : public ShellTest {
protected:
  // A shown frame with one child far beyond the client area, so both bars are there.
  void StartWithChild(bool farAway = true) {
    Start();
    Frame()->SetWindowPos(HWND_TOP, 0, 0, 640, 480, SWP_NOZORDER);
    Frame()->Show(SW_SHOWNORMAL);
    child_ = new FrameCounter(Client());
    ASSERT_TRUE(child_->Create());
    const int at = farAway ? 3000 : 10;
    child_->SetWindowPos(HWND_TOP, at, at, 200, 150, SWP_NOZORDER);
    Pump();
    child_->frames = 0;
  }
  FrameCounter *child_ = nullptr;
};

TEST_F(ClientScrollTest, WheelScrollsByLinesOrPagesAndRedrawsFrames) {
  StartWithChild();
  Brelix &c = *Client();
  ASSERT_TRUE(c.HasScrollBar(SB_VERT));
  ASSERT_TRUE(c.HasScrollBar(SB_HORZ));
  const int start = Pos(c, SB_VERT);
  c.SendMessage(WM_MOUSEWHEEL, Wheel(-WHEEL_DELTA), At(5, 5));
  const int line = Pos(c, SB_VERT) - start;
  EXPECT_GT(line, 0); // down
  EXPECT_EQ(child_->frames, 1);
  c.SendMessage(WM_MOUSEWHEEL, Wheel(-WHEEL_DELTA, MK_SHIFT), At(5, 5));
  const int page = Pos(c, SB_VERT) - start - line;
  EXPECT_GT(page, line);
  c.SendMessage(WM_MOUSEWHEEL, Wheel(WHEEL_DELTA), At(5, 5));
  EXPECT_EQ(Pos(c, SB_VERT), start + page); // up by one line
  EXPECT_EQ(child_->frames, 3);

  // Sideways: posted, so it arrives with the next messages.
  const int h = Pos(c, SB_HORZ);
  c.SendMessage(WM_MOUSEHWHEEL, Wheel(WHEEL_DELTA), At(5, 5));
  Pump();
  EXPECT_GT(Pos(c, SB_HORZ), h);
  c.SendMessage(WM_MOUSEHWHEEL, Wheel(-WHEEL_DELTA), At(5, 5));
  Pump();
  EXPECT_EQ(Pos(c, SB_HORZ), h);

  // The thumb dragged on the bar moves the area at once.
  c.SendMessage(WM_VSCROLL, MakeWParam(SB_THUMBTRACK, 40), 0);
  EXPECT_EQ(Pos(c, SB_VERT), 40);
}

TEST_F(ClientScrollTest, WithoutBarsTheWheelIsLeftAlone) {
  StartWithChild(false);
  Brelix &c = *Client();
  EXPECT_FALSE(c.HasScrollBar(SB_VERT));
  EXPECT_FALSE(c.HasScrollBar(SB_HORZ));
  c.SendMessage(WM_MOUSEWHEEL, Wheel(-WHEEL_DELTA), At(5, 5));
  c.SendMessage(WM_MOUSEHWHEEL, Wheel(WHEEL_DELTA), At(5, 5));
  Pump();
  EXPECT_EQ(child_->frames, 0);
  // A drag moves nothing either.
  const Rect before = child_->GetWindowRect();
  c.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(100, 100));
  c.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(80, 70));
  EXPECT_EQ(child_->GetWindowRect(), before);
  c.SendMessage(WM_LBUTTONUP, 0, At(80, 70));
}

TEST_F(ClientScrollTest, DraggingTheBackgroundMovesTheChildren) {
  StartWithChild();
  Brelix &c = *Client();
  const Rect before = child_->GetWindowRect();
  // Moves without the capture do nothing.
  c.SendMessage(WM_MOUSEMOVE, 0, At(50, 50));
  EXPECT_EQ(child_->GetWindowRect(), before);
  c.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(100, 100));
  EXPECT_EQ(GetCapture(), &c);
  c.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(90, 80));
  c.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(70, 50));
  const Rect after = child_->GetWindowRect();
  EXPECT_EQ(after.left - before.left, -30);
  EXPECT_EQ(after.top - before.top, -50);
  c.SendMessage(WM_LBUTTONUP, 0, At(70, 50));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(child_->frames, 1);
}

TEST_F(ClientScrollTest, AltWheelTurnsSideways) {
  StartWithChild();
  Brelix &c = *Client();
  c.SendMessage(WM_HSCROLL, MakeWParam(SB_THUMBPOSITION, 100), 0);
  const int h = Pos(c, SB_HORZ);
  ASSERT_EQ(h, 100);
  const int v = Pos(c, SB_VERT);
  ASSERT_TRUE(SendKeyInput(VK_MENU, true, Frame()));
  Pump();
  ASSERT_TRUE(IsKeyDown(VK_MENU));
  c.SendMessage(WM_MOUSEWHEEL, Wheel(-WHEEL_DELTA), At(5, 5));
  Pump();
  EXPECT_EQ(Pos(c, SB_VERT), v);
  EXPECT_LT(Pos(c, SB_HORZ), h); // a negative delta turns left
  SendKeyInput(VK_MENU, false, Frame());
  // A modifier's own release reports the state before it, which offscreen Qt keeps as the
  // current modifiers: a key of no table shows Alt up again for the tests after this one.
  SendKeyInput(VK_F1 + 11, true, Frame());
  SendKeyInput(VK_F1 + 11, false, Frame());
  Pump();
}

TEST_F(ShellTest, CommandLanguageWorksOnTheClientsDataSets) {
  Start();
  EXPECT_EQ(ScriptEnv::Default().dataList, &Client()->dataSets);
  EXPECT_TRUE(ScriptEnv::Default().HasDataSet(2));
  EXPECT_EQ(ScriptEnv::Default().DataSet(0), Client()->DataSet(0));
  app_.reset();
  EXPECT_EQ(ScriptEnv::Default().dataList, nullptr);
}

TEST_F(ShellTest, InfoCommandShowsTheAboutDialog) {
  Start();
  Frame()->Show(SW_SHOWNORMAL);
  // A helper's timer presses Esc in the frame's modal dialog once it is up.
  test::TestWindow helper;
  ASSERT_TRUE(helper.Create());
  int closed = 0;
  helper.onMessage = [&](test::TestWindow &self, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_TIMER)
      return std::nullopt;
    for (Window *w : Frame()->GetChildren())
      if (auto *d = dynamic_cast<AboutDialog *>(w); d && d->Exists()) {
        closed += d->HandleDialogKey(VK_ESCAPE, 0, false);
        self.KillTimer(1);
      }
    return 0;
  };
  helper.SetTimer(1, 200);
  EXPECT_EQ(Frame()->SendMessage(WM_ABOUT_BOX, 0, 0), 0);
  EXPECT_EQ(closed, 1);
  helper.Destroy();
}
