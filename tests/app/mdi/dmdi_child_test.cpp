// Children of the client area: ids, state flags, layers, activation and closing notices, the
// wheel resize, tooltips and the recent-file commands, with a test kind registered as the real
// kinds will register.

#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_kinds.h"
#include "platform/command_enabler.h"
#include "platform/controls/tooltip.h"
#include "platform/drop.h"
#include "platform/frame/frame_fixture.h"
#include "ui/shell/child_messages.h"

#include <cstdlib>

namespace {

using namespace platform;
using platform::test::Recording;

using RecordingView = Recording<Window>;
using RecordingClient = Recording<MdiClient>;

// The kind that tests register: a data view over a recording view.
class TestChild : public DMDIChild {
public:
  TestChild(MdiClient *client, int32_t *counter)
      : DMDIChild(client, "Test", counter, new RecordingView(nullptr, 1)) {}
  TestChild(MdiClient *client, int32_t id)
      : DMDIChild(client, "Test", id, new RecordingView(nullptr, 1)) {}
  RecordingView &View() { return *static_cast<RecordingView *>(GetClientWindow()); }
};

class DMDIChildTest : public ::testing::Test {
protected:
  void SetUp() override {
    app_ = Application::Current();
    previousMain_ = app_->GetMainWindow();
    client = new RecordingClient;
    client->onMessage = [this](const Message &m) -> std::optional<LResult> {
      if (m.msg == kMsgLayer && m.wParam == 0 && m.lParam) {
        *reinterpret_cast<int32_t *>(m.lParam) = currentLayer;
        return 0;
      }
      return std::nullopt;
    };
    frame = new Recording<MdiFrame>("Orvalis", client);
    frame->MoveWindow({0, 0, 900, 700});
    app_->SetMainWindow(frame);
    ASSERT_TRUE(frame->Create());
    frame->Show(SW_SHOW);
    WindowKindEntry entry;
    entry.kind = WindowKind::DataView;
    entry.extensions = {"tst"};
    entry.create = [this](MdiClient &c) -> DMDIChild * {
      auto *child = new TestChild(&c, counters.For(WindowKind::DataView));
      child->CreateShown(300, 200, currentLayer);
      return child;
    };
    RegisterWindowKind(entry);
    Pump();
  }
  void TearDown() override {
    UnregisterWindowKind(WindowKind::DataView);
    DMDIChild::SetClock(nullptr);
    DMDIChild::SetRecentLists({});
    app_->SetMainWindow(previousMain_);
    delete frame;
    Pump();
  }
  void Pump() {
    for (int i = 0; i < 5; ++i)
      app_->PumpWaitingMessages();
  }
  TestChild *Open() {
    const WindowKindEntry *kind = FindWindowKindForExtension("tst");
    return kind ? static_cast<TestChild *>(kind->create(*client)) : nullptr;
  }
  void ClearRecords() {
    frame->received.clear();
    client->received.clear();
  }

  Application *app_ = nullptr;
  Window *previousMain_ = nullptr;
  RecordingClient *client = nullptr;
  Recording<MdiFrame> *frame = nullptr;
  WindowIdCounters counters;
  int currentLayer = -1;
};

TEST_F(DMDIChildTest, OpenAndCloseWithIdsAndNotices) {
  TestChild *a = Open();
  ASSERT_TRUE(a && a->Exists());
  TestChild *b = Open();
  EXPECT_EQ(a->GetWindowId(), 101);
  EXPECT_EQ(b->GetWindowId(), 102);
  EXPECT_EQ(counters.dataView, 102);
  EXPECT_EQ(a->GetState(), DMDIChild::Changed);
  EXPECT_EQ(a->SendMessage(kMsgGetWindowId), 101);
  EXPECT_EQ(a->GetWindowRect().Width(), 300);
  EXPECT_EQ(a->GetWindowRect().Height(), 200);
  EXPECT_TRUE(AcceptsFiles(*a));

  // Activation tells the frame (posted) and the client (sent).
  Pump();
  ClearRecords();
  a->SetStatusText("Ansicht A");
  client->ActivateChild(a);
  auto activated = client->Of(kMsgChildActivated);
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_EQ(activated[0].wParam, 101u);
  EXPECT_EQ(activated[0].lParam, reinterpret_cast<LParam>(a));
  Pump();
  auto ids = frame->Of(kMsgActiveChildId);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0].wParam, 101u);
  EXPECT_EQ(ids[0].lParam, 0);
  auto status = frame->Of(kMsgStatusText);
  ASSERT_FALSE(status.empty());
  EXPECT_STREQ(reinterpret_cast<const char *>(status.back().lParam), "Ansicht A");
  EXPECT_TRUE(Window::GetFocus() == &a->View());

  // Closing a window that was part of a project also marks the project as changed.
  ClearRecords();
  a->SendMessage(kMsgStateAccess, 2, 1);
  EXPECT_EQ(a->GetState(), DMDIChild::Saved | DMDIChild::SavedOnce);
  EXPECT_TRUE(a->CloseWindow());
  auto gone = frame->Of(kMsgActiveChildId);
  ASSERT_FALSE(gone.empty());
  EXPECT_EQ(gone[0].wParam, 101u);
  EXPECT_EQ(gone[0].lParam, -1);
  bool forgotten = false, projectChanged = false;
  for (const Message &m : client->received) {
    forgotten |= m.msg == kMsgChildActivated && m.wParam == 101u && m.lParam == 0;
    projectChanged |= m.msg == kMsgStateAccess && m.wParam == 1u && m.lParam == 1;
  }
  EXPECT_TRUE(forgotten);
  EXPECT_TRUE(projectChanged);
  Pump();
  ASSERT_EQ(client->GetMdiChildren().size(), 1u);
  // b was never in a project: no project notice.
  ClearRecords();
  EXPECT_TRUE(b->CloseWindow());
  EXPECT_TRUE(client->Of(kMsgStateAccess).empty());
  Pump();
  EXPECT_TRUE(client->GetMdiChildren().empty());
}

// A counter that wrapped passes over ids still held, so no two windows share one and a project
// saved from them opens again.
TEST_F(DMDIChildTest, WrappedCountersPassOverIdsStillHeld) {
  TestChild *a = Open();
  TestChild *b = Open();
  ASSERT_TRUE(a && b);
  counters.dataView = 5098; // the top: the next draw wraps to 101, held by a
  TestChild *c = Open();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetWindowId(), 103);
  EXPECT_EQ(counters.dataView, 103);
}

TEST_F(DMDIChildTest, StateQueriesAndStateAccess) {
  TestChild *w = Open();
  ASSERT_TRUE(w);
  using S = DMDIChild;
  EXPECT_FALSE(w->StateQuery(1)); // previous Modified
  EXPECT_EQ(w->GetState(), S::Changed | S::Modified);
  EXPECT_TRUE(w->StateQuery(-1));
  EXPECT_TRUE(w->StateQuery(-7));
  EXPECT_TRUE(w->StateQuery(-3));
  EXPECT_TRUE(w->StateQuery(-4));
  EXPECT_EQ(w->GetState(), S::Modified | S::Saved | S::SavedOnce);
  // Clearing Modified leaves Changed and Saved alone.
  w->SendMessage(kMsgStateAccess, 1, 1);
  EXPECT_TRUE(w->StateQuery(0));
  EXPECT_EQ(w->GetState(), S::Changed | S::Saved | S::SavedOnce);
  EXPECT_FALSE(w->StateQuery(0));
  // Reads through the message.
  EXPECT_EQ(w->SendMessage(kMsgStateAccess, 0, -1), 0);
  EXPECT_EQ(w->SendMessage(kMsgStateAccess, 1, -1), 1);
  EXPECT_EQ(w->SendMessage(kMsgStateAccess, 2, -1), 1);
  EXPECT_EQ(w->SendMessage(kMsgStateAccess, 5, -1), 0);
  w->SendMessage(kMsgStateAccess, 0, 3); // content changed: Modified, Changed, not Saved
  EXPECT_EQ(w->GetState(), S::Changed | S::Modified | S::SavedOnce);
  w->SendMessage(kMsgStateAccess, 1, 0);
  EXPECT_EQ(w->GetState(), S::Modified | S::SavedOnce);
  // A move marks the window as changed.
  w->MoveWindow({5, 5, 305, 205});
  EXPECT_TRUE(w->GetState() & S::Changed);
  // Saving: changed and modified (0x05) become saved, saved once and modified (0x0E).
  TestChild *fresh = Open();
  ASSERT_TRUE(fresh);
  fresh->StateQuery(1);
  ASSERT_EQ(fresh->GetState(), 0x05u);
  EXPECT_EQ(fresh->SendMessage(kMsgStateAccess, 2, 1), 0);
  EXPECT_EQ(fresh->GetState(), 0x0Eu);
  // Size and move notices answer 0 and mark the window changed.
  EXPECT_EQ(fresh->SendMessage(WM_SIZE, 0, MakeLParam(300, 200)), 0);
  EXPECT_EQ(fresh->GetState(), 0x0Fu);
}

TEST_F(DMDIChildTest, SavedWindowClosesWithoutAskingItsView) {
  TestChild *w = Open();
  ASSERT_TRUE(w);
  int asked = 0;
  struct Refusing : RecordingView {
    using RecordingView::RecordingView;
    bool CanClose() override {
      ++*asked;
      return false;
    }
    int *asked = nullptr;
  };
  auto *view = new Refusing(w, 2);
  view->asked = &asked;
  ASSERT_TRUE(view->Create());
  EXPECT_FALSE(w->CanClose());
  EXPECT_FALSE(w->StateQuery(-2));
  EXPECT_EQ(asked, 2);
  w->StateQuery(-4);
  EXPECT_TRUE(w->StateQuery(-2));
  EXPECT_TRUE(w->CloseWindow());
  EXPECT_EQ(asked, 2);
}

TEST_F(DMDIChildTest, LayersHiddenAndRank) {
  currentLayer = 2;
  TestChild *w = Open();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->GetLayerMask(), 1u << 2);
  EXPECT_TRUE(w->IsVisibleInLayer());
  EXPECT_FALSE(w->ShowInLayer(0));
  EXPECT_FALSE(w->IsVisible());
  EXPECT_TRUE(w->ShowInLayer(-1));
  EXPECT_TRUE(w->IsVisible());
  // Layer requests.
  EXPECT_EQ(w->SendMessage(kMsgLayer, 6, 2), 2);
  EXPECT_EQ(w->SendMessage(kMsgLayer, 6, 3), 1);
  EXPECT_EQ(w->SendMessage(kMsgLayer, 7, 3), 1);
  EXPECT_FALSE(w->IsVisible());
  EXPECT_EQ(w->SendMessage(kMsgLayer, 8, 2), 2);
  EXPECT_TRUE(w->IsVisible());
  w->View().received.clear();
  EXPECT_EQ(w->SendMessage(kMsgLayer, 9, 4), 1);
  EXPECT_FALSE(w->IsVisible());
  ASSERT_EQ(w->View().Of(kMsgNotifyShow).size(), 1u);
  EXPECT_EQ(w->View().Of(kMsgNotifyShow)[0].wParam, static_cast<WParam>(SW_HIDE));
  EXPECT_EQ(w->SendMessage(kMsgLayer, 9, -1), 2);
  EXPECT_TRUE(w->IsVisible());
  EXPECT_EQ(w->SendMessage(kMsgLayer, 5, -1), 0);

  // A hidden window stays hidden for every layer until 1219 with wParam 0.
  EXPECT_EQ(w->SendMessage(kMsgHideShow, 1, 0), 0);
  EXPECT_FALSE(w->IsVisible());
  EXPECT_FALSE(w->ShowInLayer(-1));
  EXPECT_FALSE(w->ShowWindow(SW_SHOW));
  EXPECT_EQ(w->SendMessage(kMsgLayer, 6, -1), 1);
  EXPECT_FALSE(w->IsVisibleInLayer());
  EXPECT_FALSE(w->IsVisible());
  // -2 puts the window into the current layer as well and shows it.
  currentLayer = 5;
  EXPECT_EQ(w->SendMessage(kMsgHideShow, 0, -2), 1);
  EXPECT_TRUE(w->IsVisible());
  EXPECT_EQ(w->GetLayerMask(), (1u << 2) | (1u << 5));
  EXPECT_FALSE(w->GetState() & DMDIChild::Hidden);

  // Stacking rank in the high word.
  int32_t rank = -1;
  w->SendMessage(kMsgStackRank, 3, 0);
  w->SendMessage(kMsgStackRank, 0, reinterpret_cast<LParam>(&rank));
  EXPECT_EQ(rank, 3);
  EXPECT_EQ(w->GetLayerWord(), (3u << 16) | (1u << 2) | (1u << 5));
  // Destroy clears the mask but keeps the rank (seen through a restored child).
  auto *restored = new TestChild(client, int32_t{5101});
  ASSERT_TRUE(restored->CreateFromRecord({20, 30, 220, 130}, WS_VISIBLE, (7u << 16) | 0x11));
  EXPECT_EQ(restored->GetWindowId(), 5101);
  EXPECT_EQ(restored->GetLayerWord(), (7u << 16) | 0x11);
  EXPECT_EQ(restored->GetWindowRect().Height(), 100);
  restored->SetDeleteOnDestroy(false);
  restored->Destroy();
  EXPECT_EQ(restored->GetLayerWord(), 7u << 16);
  delete restored;
}

TEST_F(DMDIChildTest, CtrlWheelResizesKeepingTheAspect) {
  TestChild *w = Open();
  ASSERT_TRUE(w);
  struct Case {
    int height;
    int delta;
    unsigned keys;
    int newWidth;
    int newHeight;
  };
  const Case cases[] = {
      {50, 120, MK_CONTROL, 110, 55}, // step limited to h / 10
      {50, -120, MK_CONTROL, 90, 45},     {400, 120, MK_CONTROL, 110, 440},
      {1500, 120, MK_CONTROL, 108, 1620},                          // a full notch
      {400, -30, MK_CONTROL, 93, 370},    {400, 120, 0, 100, 400}, // without Ctrl nothing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.height);
    w->MoveWindow({0, 0, 100, c.height});
    w->SendMessage(WM_MOUSEWHEEL, MakeWParam(c.keys, static_cast<uint16_t>(c.delta)), 0);
    EXPECT_EQ(w->GetWindowRect().Width(), c.newWidth);
    EXPECT_EQ(w->GetWindowRect().Height(), c.newHeight);
  }
  EXPECT_EQ(w->SendMessage(WM_MOUSEHWHEEL, MakeWParam(MK_CONTROL, 120), 0), 0);
}

TEST_F(DMDIChildTest, ForcedTooltipHoldsOffUnforcedOnesForHalfASecond) {
  TestChild *w = Open();
  ASSERT_TRUE(w);
  int64_t now = 1000;
  DMDIChild::SetClock([&now] { return now; });
  EXPECT_TRUE(w->ShowTooltip("erzwungen", 200, true));
  now += 300;
  EXPECT_FALSE(w->ShowTooltip("zu früh", 0, false));
  now += 300;
  EXPECT_TRUE(w->ShowTooltip("später", 0, false));
  now += 100; // the forced time was forgotten
  EXPECT_TRUE(w->ShowTooltip("wieder", 0, false));
  EXPECT_FALSE(w->ShowTooltip("", 0, false));
}

// The window tips are pale yellow, come after 200 ms of rest and stay ten seconds.
TEST_F(DMDIChildTest, TooltipColourAndTimes) {
  TestChild *w = Open();
  ASSERT_TRUE(w);
  EXPECT_EQ(w->Tooltip(), nullptr);
  ASSERT_TRUE(w->ShowTooltip("Spitze", 300, true));
  ToolTip *tip = w->Tooltip();
  ASSERT_TRUE(tip);
  Window &client = *w->GetClientWindow();
  EXPECT_EQ(tip->GetTipBkColor(), MakeColour(255, 255, 235));
  EXPECT_EQ(tip->GetDelayTime(TipDelay::Initial), 200);
  EXPECT_EQ(tip->GetDelayTime(TipDelay::AutoPop), 10000);
  EXPECT_EQ(tip->AppliedInitialDelay(client), 200);
  EXPECT_EQ(tip->GetMaxTipWidth(), 300);
  ASSERT_TRUE(tip->ShowAt(client, {2, 2}));
  EXPECT_EQ(tip->ShownText(), "Spitze");
  EXPECT_EQ(tip->ShownColour(), MakeColour(255, 255, 235));
  EXPECT_EQ(tip->ShownTime(), 10000);
  // An empty text puts the tip away.
  EXPECT_FALSE(w->ShowTooltip("", 0, true));
  EXPECT_FALSE(tip->IsShown());
}

// The picture check: run with --gtest_also_run_disabled_tests under xvfb-run; the window tip is
// written to ORV_TIP_PNG (default window_tip.png in the current folder).
TEST_F(DMDIChildTest, DISABLED_WritesTheWindowTip) {
  TestChild *w = Open();
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->ShowTooltip("Maximum: 1532,7 bei x = 412 (Ausschnitt 2)", 0, true));
  ASSERT_TRUE(w->Tooltip()->ShowAt(*w->GetClientWindow(), {10, 10}));
  const char *path = std::getenv("ORV_TIP_PNG");
  EXPECT_TRUE(w->Tooltip()->SaveShownPng(path ? path : "window_tip.png"));
}

TEST_F(DMDIChildTest, RecentCommandsAndSelection) {
  TestChild *w = Open(); // a data view: group 0
  ASSERT_TRUE(w);
  int set = 0;
  std::vector<int> filled;
  DMDIChild::SetRecentLists({&set, [&](int group, CommandEnabler &) { filled.push_back(group); }});
  // The view does not open the entry: the main client does.
  w->SendMessage(WM_COMMAND, 15905, 0);
  ASSERT_EQ(w->View().Of(kMsgOpenRecent).size(), 1u);
  EXPECT_EQ(w->View().Of(kMsgOpenRecent)[0].wParam, 5u);
  EXPECT_EQ(w->View().Of(kMsgOpenRecent)[0].lParam, reinterpret_cast<LParam>(&set));
  ASSERT_EQ(client->Of(kMsgOpenRecent).size(), 1u);
  // A view that opens it itself.
  w->View().onMessage = [](const Message &m) -> std::optional<LResult> {
    return m.msg == kMsgOpenRecent ? std::optional<LResult>(1) : std::nullopt;
  };
  w->SendMessage(WM_COMMAND, 15921, 0);
  EXPECT_EQ(w->View().Of(kMsgOpenRecent).back().wParam, 21u);
  EXPECT_EQ(client->Of(kMsgOpenRecent).size(), 1u);
  // Project entries go to the main client as commands.
  w->OpenRecentFile(15951);
  Pump();
  bool posted = false;
  for (const Message &m : client->Of(WM_COMMAND))
    posted |= m.wParam == 15951u;
  EXPECT_TRUE(posted);

  CommandEnabler exit(kCmExit);
  exit.Enable(false);
  w->SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&exit));
  EXPECT_TRUE(exit.IsEnabled());
  // The project description (5101) has no document type of its own: the projects' lists only.
  auto *description = new TestChild(client, int32_t{5101});
  ASSERT_TRUE(description->Create());
  description->SendMessage(MSG_COMMAND_ENABLE, 0, reinterpret_cast<LParam>(&exit));
  EXPECT_EQ(filled, (std::vector<int>{0, -1}));
  description->CloseWindow();

  // 11711 makes the window the client's current one.
  client->received.clear();
  w->SendMessage(WM_COMMAND, kCmSelectWindow, 0);
  auto cmds = client->Of(WM_COMMAND);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].wParam, MakeWParam(kCmCurrentWindow, 101));
  EXPECT_EQ(cmds[0].lParam, static_cast<LParam>(w->GetHandle()));

  // Dropped files and the drop-target query go to the view.
  DroppedFiles files{{"/tmp/a.tst"}, {1, 1}, true};
  w->SendMessage(WM_DROPFILES, reinterpret_cast<WParam>(&files), 0);
  ASSERT_EQ(w->View().Of(WM_DROPFILES).size(), 1u);
  EXPECT_TRUE(AcceptsFiles(*w));
  EXPECT_EQ(w->SendMessage(kMsgDropTargetQuery, 0, 0), 8);
}

} // namespace
