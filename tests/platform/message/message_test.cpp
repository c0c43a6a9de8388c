/*
 * Checks how messages reach a window and who answers them. Sent messages run at once and may nest,
 * while posted ones wait in order until the loop is pumped and vanish with their window. Response
 * tables are searched from the derived class to its bases, and for the main window the application
 * comes last. The tests record calls in lists and compare these as well as the results, because an
 * unanswered message also yields 0.
 */
#include "platform/application.h"
#include "platform/response_table.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

using test::TestWindow;

Application &App() { return *Application::Current(); }

TEST(SendMessage, IsSynchronousAndReentrant) {
  TestWindow w;
  int depth = 0, deepest = 0;
  w.onMessage = [&](TestWindow &self, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_USER)
      return std::nullopt;
    // Raised before the nested send and lowered after it, so the peak shows how many calls were
    // open together: wParam 4, 3, 2, 1 and 0 make five.
    ++depth;
    deepest = std::max(deepest, depth);
    // Counts down by sending itself the rest, and adds up the answers on the way back.
    const LResult below = m.wParam > 0 ? self.SendMessage(WM_USER, m.wParam - 1, 0) : 0;
    --depth;
    return below + static_cast<LResult>(m.wParam);
  };
  EXPECT_EQ(w.SendMessage(WM_USER, 4, 0), 4 + 3 + 2 + 1);
  EXPECT_EQ(deepest, 5);
  EXPECT_EQ(SendMessage(w.GetHandle(), WM_USER, 2, 0), 3);
}

TEST(PostMessage, DeliversInPostingOrderAcrossWindows) {
  TestWindow a, b;
  std::vector<std::pair<char, WParam>> log;
  auto record = [&log](char name) {
    // The name is captured by value because the parameter of the outer lambda is gone when
    // messages arrive; the log is shared by reference.
    return [&log, name](TestWindow &self, const Message &m) -> std::optional<LResult> {
      if (m.msg != WM_USER + 1)
        return std::nullopt;
      log.emplace_back(name, m.wParam);
      // Posted while handling: behind everything already waiting.
      if (m.wParam == 1)
        self.PostMessage(WM_USER + 1, 100, 0);
      return 0;
    };
  };
  a.onMessage = record('a');
  b.onMessage = record('b');
  a.PostMessage(WM_USER + 1, 1, 0);
  b.PostMessage(WM_USER + 1, 2, 0);
  a.PostMessage(WM_USER + 1, 3, 0);
  b.PostMessage(WM_USER + 1, 4, 0);
  EXPECT_TRUE(log.empty()); // nothing before the loop runs
  // One pump handles only what was waiting when it started. The 100 posted while handling 1 is
  // left for the next pump, so four entries are expected here.
  EXPECT_TRUE(App().PumpWaitingMessages());
  const std::vector<std::pair<char, WParam>> waiting{{'a', 1}, {'b', 2}, {'a', 3}, {'b', 4}};
  EXPECT_EQ(log, waiting);
  App().PumpWaitingMessages();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log.back(), (std::pair<char, WParam>{'a', 100}));
}

TEST(PostMessage, MessagesOfAWindowThatWentAwayAreDropped) {
  auto gone = std::make_unique<TestWindow>();
  TestWindow stays;
  ASSERT_TRUE(gone->Create());
  gone->PostMessage(WM_USER, 1, 0);
  stays.PostMessage(WM_USER, 2, 0);
  // Kept before Destroy so that the stale value can be tried afterwards.
  const Handle h = gone->GetHandle();
  gone->Destroy();
  EXPECT_FALSE(PostMessage(h, WM_USER)); // a stale handle takes nothing
  gone.reset();
  App().PumpWaitingMessages();
  ASSERT_EQ(stays.Count(WM_USER), 1);
}

// A small family with tables at two levels.
class BaseView : public Window {
public:
  using Window::Window;
  std::vector<std::string> calls;

  // Returning an empty optional from Find means that no entry matched, and only then is the base
  // class asked. A result of 0 is an answer and stops the search.
  std::optional<LResult> Respond(const Message &m) override {
    static const ResponseTable<BaseView> table{
        OnMessage(WM_USER + 5, &BaseView::OnFive),
        OnMessage(WM_USER + 6, &BaseView::OnSix),
        OnCommand(100, &BaseView::CmHundred),
        OnCommandRange(200, 209, &BaseView::CmRange),
    };
    if (auto r = table.Find(*this, m))
      return r;
    return Window::Respond(m);
  }
  LResult OnFive(WParam, LParam) {
    calls.push_back("base five");
    return 5;
  }
  // Takes the whole message, where OnFive takes its two parameters; the table accepts either
  // shape.
  LResult OnSix(const Message &m) {
    calls.push_back("base six");
    return static_cast<LResult>(m.wParam) * 6;
  }
  void CmHundred() { calls.push_back("base 100"); }
  void CmRange(int id) { calls.push_back("base range " + std::to_string(id)); }
};

class DerivedView : public BaseView {
public:
  using BaseView::BaseView;
  std::optional<LResult> Respond(const Message &m) override {
    // Asked before the base table, so 205 and 201 win over the base range 200 to 209, while 207
    // still falls through to it. The id 300 has two entries, told apart by the code in the high
    // word.
    static const ResponseTable<DerivedView> table{
        OnMessage(WM_USER + 5, &DerivedView::OnFiveToo),
        OnCommand(205, &DerivedView::CmTwoHundredFive),
        OnCommand(201, &BaseView::CmHundred), // an entry made for the base class
        OnNotify(300, 1, &DerivedView::SelChange),
        OnCommand(300, &DerivedView::Clicked),
    };
    if (auto r = table.Find(*this, m))
      return r;
    return BaseView::Respond(m);
  }
  // A handler without a return value counts as answering 0, so the 5 of the base version is not
  // seen.
  void OnFiveToo(WParam, LParam) { calls.push_back("derived five"); }
  void CmTwoHundredFive() { calls.push_back("derived 205"); }
  void SelChange() { calls.push_back("derived selchange"); }
  void Clicked() { calls.push_back("derived clicked"); }
};

TEST(ResponseTable, OwnTableFirstThenTheBases) {
  DerivedView v;
  // Any nonzero value will do: lParam is what separates a control's notification from a menu or
  // accelerator command. Code 1 with lParam 0 runs 201, but code 1 from a control does not run
  // 100.
  const Handle control = 77;
  struct Case {
    Message m;
    LResult result;
    std::string call; // empty: no table handles it
  };
  const std::vector<Case> cases = {
      {{WM_USER + 5, 0, 0}, 0, "derived five"},
      {{WM_USER + 6, 3, 0}, 18, "base six"},
      {{WM_COMMAND, CommandWParam(100), 0}, 0, "base 100"},
      {{WM_COMMAND, CommandWParam(205), 0}, 0, "derived 205"},
      {{WM_COMMAND, CommandWParam(207), 0}, 0, "base range 207"},
      {{WM_COMMAND, CommandWParam(201, 1), 0}, 0, "base 100"}, // accelerator
      {{WM_COMMAND, CommandWParam(300, 0), control}, 0, "derived clicked"},
      {{WM_COMMAND, CommandWParam(300, 1), control}, 0, "derived selchange"},
      {{WM_COMMAND, CommandWParam(100, 1), control}, 0, ""}, // a control's code 1 is no command
      {{WM_COMMAND, CommandWParam(300, 5), control}, 0, ""},
      {{WM_USER + 7, 0, 0}, 0, ""},
  };
  for (const Case &c : cases) {
    v.calls.clear();
    EXPECT_EQ(v.Dispatch(c.m), c.result) << c.call;
    if (c.call.empty())
      EXPECT_TRUE(v.calls.empty()) << v.calls.front();
    else
      EXPECT_EQ(v.calls, std::vector<std::string>{c.call});
  }
}

TEST(ResponseTable, TheMainWindowLeavesTheRestToTheApplication) {
  struct App2 : Application {
    std::vector<std::uint32_t> seen;
    // Records only WM_USER and above, so that ordinary window messages do not disturb the
    // comparison.
    std::optional<LResult> Respond(const Message &m) override {
      if (m.msg >= WM_USER)
        seen.push_back(m.msg);
      if (m.msg == WM_USER + 101)
        return 1125;
      return std::nullopt;
    }
  } app;
  DerivedView frame;
  app.SetMainWindow(&frame);
  EXPECT_EQ(frame.SendMessage(WM_USER + 5), 0); // the frame's own table answers
  EXPECT_EQ(frame.SendMessage(WM_USER + 101), 1125);
  EXPECT_EQ(app.seen, std::vector<std::uint32_t>{WM_USER + 101});
  DerivedView other;
  other.SendMessage(WM_USER + 101); // other windows do not reach the application
  EXPECT_EQ(app.seen.size(), 1u);
  // frame is destroyed before app, so the pointer to it is withdrawn first.
  app.SetMainWindow(nullptr);
}

} // namespace
} // namespace platform
