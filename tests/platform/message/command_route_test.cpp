/*
 * Checks which window or application object answers a command when it is routed from the focus
 * upwards. A small tree of windows, each with its own list of commands and enablers, logs what it
 * runs into one shared list. The same route is used to run a command and to ask for its menu
 * state, and asking must leave the log empty.
 */
#include "platform/application.h"
#include "platform/command_enabler.h"
#include "platform/response_table.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Shared by all nodes and the application, so it has to be cleared before each step that compares
// it.
std::vector<std::string> handled;

// A window that handles the commands it is given, and has enablers for some of them.
class Node : public Window {
public:
  Node(Window *parent, std::string name, std::vector<int> commands, std::vector<int> enablers = {})
      : Window(parent), name_(std::move(name)), commands_(std::move(commands)),
        enablers_(std::move(enablers)) {}

  // Plays three parts: it runs a command, says whether it could run one, and fills in an enabler.
  // Only commands with a high word of 0 are run here.
  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_COMMAND && HighWord(m.wParam) == 0 && Has(commands_, LowWord(m.wParam))) {
      handled.push_back(name_ + " " + std::to_string(LowWord(m.wParam)));
      return 0;
    }
    // Answers yes without logging, so a probe can be told apart from a real run.
    if (m.msg == MSG_COMMAND_PROBE && Has(commands_, static_cast<int>(m.wParam)))
      return 1;
    if (m.msg == MSG_COMMAND_ENABLE) {
      // lParam carries the address of the caller's enabler, which is changed in place; returning 1
      // reports that it was answered.
      auto &ce = *reinterpret_cast<CommandEnabler *>(m.lParam);
      if (Has(enablers_, ce.GetId())) {
        ce.Enable(false);
        ce.SetCheck(BST_CHECKED);
        ce.SetText(name_);
        return 1;
      }
    }
    return Window::Respond(m);
  }

private:
  static bool Has(const std::vector<int> &v, int id) {
    return std::find(v.begin(), v.end(), id) != v.end();
  }
  std::string name_;
  std::vector<int> commands_;
  std::vector<int> enablers_;
};

class RoutingApp : public Application {
public:
  std::optional<LResult> Respond(const Message &m) override {
    static const ResponseTable<RoutingApp> table{
        OnCommand(11707, &RoutingApp::CmContextHelp),
        OnCommandEnable(7481, &RoutingApp::CeToolbar),
    };
    return table.Find(*this, m);
  }
  void CmContextHelp() { handled.push_back("app 11707"); }
  void CeToolbar(CommandEnabler &ce) { ce.SetCheck(BST_CHECKED); }
};

class CommandRoute : public ::testing::Test {
protected:
  // Builds frame > view > field with side as a second child of frame. With the focus on field the
  // route is field, view, frame, application, and side is not on it.
  void SetUp() override {
    handled.clear();
    app.SetMainWindow(&frame);
    view = new Node(&frame, "view", {30, 40}, {40});
    field = new Node(view, "field", {10}, {10});
    side = new Node(&frame, "side", {50, 60}, {60});
    field->SetFocus();
  }
  // frame is declared after app and so is destroyed first; without this, app would still point to
  // it.
  void TearDown() override { app.SetMainWindow(nullptr); }

  RoutingApp app;
  Node frame{nullptr, "frame", {20, 30}, {50}};
  Node *view = nullptr;
  Node *field = nullptr;
  Node *side = nullptr;
};

TEST_F(CommandRoute, FromTheFocusUpToTheApplication) {
  struct Case {
    int id;
    std::string by; // empty: nobody
  };
  // Both view and frame handle 30, and the nearer one wins. 50 is handled by side alone, and
  // frame's enabler for 50 does not count as a handler.
  const std::vector<Case> cases = {
      {10, "field 10"}, {30, "view 30"}, {20, "frame 20"}, {11707, "app 11707"}, {50, ""}, {99, ""},
  };
  for (const Case &c : cases) {
    handled.clear();
    EXPECT_EQ(RouteCommand(frame, c.id), !c.by.empty()) << c.id;
    if (c.by.empty())
      EXPECT_TRUE(handled.empty()) << c.id;
    else
      EXPECT_EQ(handled, std::vector<std::string>{c.by});
  }
  // With the focus elsewhere in the frame the route starts there.
  side->SetFocus();
  handled.clear();
  EXPECT_TRUE(RouteCommand(frame, 50));
  EXPECT_FALSE(RouteCommand(frame, 10));
  // The refused 10 added nothing: field is no longer on the route.
  EXPECT_EQ(handled, std::vector<std::string>{"side 50"});
}

TEST_F(CommandRoute, AMenuCommandAtTheMainWindowGoesTheRoute) {
  frame.SendMessage(WM_COMMAND, CommandWParam(10), 0);
  // Nothing is logged for this one, as a Node runs only commands with a high word of 0.
  frame.SendMessage(WM_COMMAND, CommandWParam(30, 1), 0); // accelerator
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0], "field 10");
  // Notifications of controls (lParam = the control) are the frame's own business.
  handled.clear();
  frame.SendMessage(WM_COMMAND, CommandWParam(10), view->GetHandle());
  EXPECT_TRUE(handled.empty());
  // So is a command sent to another window.
  view->SendMessage(WM_COMMAND, CommandWParam(10), 0);
  EXPECT_TRUE(handled.empty());
}

TEST_F(CommandRoute, EnablersGoTheSameRoute) {
  CommandEnabler near(10);
  EXPECT_TRUE(RouteCommandEnable(frame, near));
  EXPECT_TRUE(near.WasHandled());
  EXPECT_FALSE(near.IsEnabled());
  EXPECT_EQ(near.GetCheck(), BST_CHECKED);
  EXPECT_EQ(near.GetText(), "field");

  CommandEnabler viaApp(7481);
  EXPECT_TRUE(RouteCommandEnable(frame, viaApp));
  EXPECT_EQ(viaApp.GetCheck(), BST_CHECKED);

  // Without an enabler a command is available exactly when someone on the route handles it.
  CommandEnabler handledOnly(20), offRoute(60), nobody(99);
  // The result tells whether an enabler answered, not whether the command is available; that has
  // to be read from IsEnabled.
  EXPECT_FALSE(RouteCommandEnable(frame, handledOnly));
  EXPECT_FALSE(handledOnly.WasHandled());
  EXPECT_TRUE(handledOnly.IsEnabled());
  EXPECT_FALSE(handledOnly.GetCheck().has_value());
  // side has both a handler and an enabler for 60, but it is off the route, so neither is asked.
  EXPECT_FALSE(RouteCommandEnable(frame, offRoute));
  EXPECT_FALSE(offRoute.IsEnabled());
  EXPECT_FALSE(RouteCommandEnable(frame, nobody));
  EXPECT_FALSE(nobody.IsEnabled());
  EXPECT_TRUE(handled.empty()); // asking never runs a command
}

} // namespace
} // namespace platform
