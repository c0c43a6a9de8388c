// Context-menu requests as the toolkit reports right clicks and the menu key: a plain window asks
// for its menu when the right button comes up (unless it takes the button itself), at the point
// on the screen, and what it leaves goes up to its parents; the menu key asks the focus window
// at (-1, -1); the client's background between the children asks the client.

#include "platform/controls/control.h"
#include "platform/frame/frame_fixture.h"
#include "platform/mouse.h"

namespace platform {
namespace {

using namespace test;

class ContextMenuTest : public ::testing::Test {
protected:
  void SetUp() override {
    app_ = Application::Current();
    previousMain_ = app_->GetMainWindow();
    client = new Recording<MdiClient>;
    frame = new RecordingFrame("Orvalis", client);
    frame->MoveWindow({0, 0, 700, 500});
    app_->SetMainWindow(frame);
    ASSERT_TRUE(frame->Create());
    frame->Show(SW_SHOW);
    child = new RecordingChild(client, "A", 0);
    view = new RecordingView(child, 1);
    child->SetClientWindow(view);
    child->MoveWindow({10, 10, 310, 210});
    ASSERT_TRUE(child->Create());
    Pump();
  }
  void TearDown() override {
    app_->SetMainWindow(previousMain_);
    delete frame;
    Pump();
  }
  void Pump() {
    for (int i = 0; i < 5; ++i)
      app_->PumpWaitingMessages();
  }
  static std::vector<std::pair<Handle, LParam>> Asked(const std::vector<Message> &list) {
    std::vector<std::pair<Handle, LParam>> asked;
    for (const Message &m : list)
      asked.emplace_back(static_cast<Handle>(m.wParam), m.lParam);
    return asked;
  }
  void RightClick(Point p) {
    SendMouseInput(*view, WM_RBUTTONDOWN, p);
    // The toolkit's own request comes with the press; the button's release asks.
    EXPECT_TRUE(SendContextMenuInput(*view, p));
    SendMouseInput(*view, WM_RBUTTONUP, p);
  }

  Application *app_ = nullptr;
  Window *previousMain_ = nullptr;
  Recording<MdiClient> *client = nullptr;
  RecordingFrame *frame = nullptr;
  RecordingChild *child = nullptr;
  RecordingView *view = nullptr;
};

TEST_F(ContextMenuTest, RightButtonAndMenuKeyAskThePlainWindowOnce) {
  const Point at{20, 30};
  const Point screen = view->ClientToScreen(at);
  const std::pair<Handle, LParam> byMouse{view->GetHandle(), MakeLParam(screen.x, screen.y)};
  RightClick(at);
  using Asks = std::vector<std::pair<Handle, LParam>>;
  EXPECT_EQ(Asked(view->Of(WM_CONTEXTMENU)), Asks{byMouse});
  // Left unanswered, the request goes to the child and the client, naming the view.
  EXPECT_EQ(Asked(child->Of(WM_CONTEXTMENU)), Asks{byMouse});
  EXPECT_EQ(Asked(client->Of(WM_CONTEXTMENU)), Asks{byMouse});

  // A window that takes the button's release itself is not asked.
  view->received.clear();
  view->onMessage = [](const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_RBUTTONUP || m.msg == WM_CONTEXTMENU)
      return 0;
    return std::nullopt;
  };
  RightClick(at);
  EXPECT_TRUE(view->Of(WM_CONTEXTMENU).empty());

  view->received.clear();
  view->SetFocus();
  Pump();
  EXPECT_TRUE(SendContextMenuInput(*view, {0, 0}, true));
  EXPECT_EQ(Asked(view->Of(WM_CONTEXTMENU)), (Asks{{view->GetHandle(), MakeLParam(-1, -1)}}));
}

TEST_F(ContextMenuTest, TheClientsBackgroundAsksTheClient) {
  const Point background{500, 350};
  ASSERT_FALSE(child->GetWindowRect().Contains(client->ClientToScreen(background)));
  client->received.clear();
  EXPECT_TRUE(SendContextMenuInput(*client, background));
  const Point screen = client->ClientToScreen(background);
  ASSERT_EQ(client->Of(WM_CONTEXTMENU).size(), 1u);
  EXPECT_EQ(client->Of(WM_CONTEXTMENU)[0].wParam, client->GetHandle());
  EXPECT_EQ(client->Of(WM_CONTEXTMENU)[0].lParam, MakeLParam(screen.x, screen.y));

  // Over a child the child's own window asks, when the button comes up: the toolkit's request
  // stops there.
  client->received.clear();
  EXPECT_TRUE(SendContextMenuInput(*client, {100, 100}));
  EXPECT_TRUE(client->Of(WM_CONTEXTMENU).empty());
}

} // namespace
} // namespace platform
