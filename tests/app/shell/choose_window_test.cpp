// "&Weitere Fenster" of the window list: the list-selection dialog offers every listed window,
// the active one preselected, and activates the one chosen.

#include "shell_fixture.h"

#include "app/mdi/dmdi_child.h"
#include "platform/application.h"
#include "platform/controls/button.h"
#include "platform/dc.h"
#include "platform/menu.h"
#include "support/test_window.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/shell/shell_ids.h"

#include <cstdlib>
#include <functional>

using namespace platform;

namespace {

constexpr std::uint32_t kAct = WM_USER + 700;

// What the chooser showed.
struct Seen {
  std::string caption;
  std::vector<std::string> items;
  int selected = -2;
  bool single = false;
};

} // namespace

class ChooseWindowTest : public ShellTest {
protected:
  // Opens 17 windows (the last one active), lists them in a popup as the window menu does and
  // sends "&Weitere Fenster"; step runs inside the chooser.
  void Choose(const std::function<void(ListSelDialog &)> &step) {
    Menu popup;
    Frame()->SendMessage(WM_APPEND_WINDOW_LIST, 0, reinterpret_cast<LParam>(&popup));
    ASSERT_EQ(popup.GetItemId(16), kWindowListMore);
    test::TestWindow helper;
    ASSERT_TRUE(helper.Create());
    helper.onMessage = [&](test::TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != kAct)
        return std::nullopt;
      for (Window *w : Frame()->GetChildren())
        if (auto *d = dynamic_cast<ListSelDialog *>(w); d && d->Exists()) {
          seen.caption = d->GetCaption();
          for (int i = 0; i < d->GetList()->GetCount(); ++i)
            seen.items.push_back(d->GetList()->GetString(i));
          seen.selected = d->GetList()->GetSelIndex();
          seen.single = (d->GetFlags() & (kListSelSingle | kListSelLarge)) ==
                        (kListSelSingle | kListSelLarge);
          step(*d);
          return 0;
        }
      ADD_FAILURE() << "no chooser open";
      return 0;
    };
    // The command runs the chooser's modal loop, which then takes the posted step.
    Frame()->PostMessage(WM_COMMAND, CommandWParam(kWindowListMore), 0);
    helper.PostMessage(kAct);
    for (int i = 0; i < 20 && seen.selected == -2; ++i)
      Application::Current()->PumpWaitingMessages();
  }
  void OpenWindows() {
    Frame()->Show(SW_SHOWNORMAL);
    for (int i = 0; i < 17; ++i) {
      const std::string title = i == 0   ? std::string("A & B")
                                : i == 1 ? std::string(300, 'x')
                                         : "Fenster " + std::to_string(i + 1);
      auto *w = new DMDIChild(Client(), title, 20302 + i, nullptr);
      ASSERT_TRUE(w->Create());
      windows.push_back(w);
    }
  }
  Seen seen;
  std::vector<DMDIChild *> windows;
};

TEST_F(ChooseWindowTest, ListsEveryWindowAndActivatesTheChosenOne) {
  Start();
  OpenWindows();
  ASSERT_EQ(Client()->GetActiveChild(), windows[16]);
  Choose([](ListSelDialog &d) {
    d.GetList()->SetSelIndex(3);
    d.GetControlAs<Button>(IDOK)->Click();
  });
  EXPECT_EQ(seen.caption, "Fenster-Liste");
  EXPECT_TRUE(seen.single);
  ASSERT_EQ(seen.items.size(), 17u);
  EXPECT_EQ(seen.items[0], "1: A & B");
  EXPECT_EQ(seen.items[1], "2: " + std::string(254, 'x')); // captions cut at 254
  EXPECT_EQ(seen.items[16], "17: Fenster 17");
  EXPECT_EQ(seen.selected, 16); // the active window
  EXPECT_EQ(Client()->GetActiveChild(), windows[3]);
}

TEST_F(ChooseWindowTest, CancelLeavesTheActiveWindow) {
  Start();
  OpenWindows();
  Choose([](ListSelDialog &d) {
    d.GetList()->SetSelIndex(5);
    d.GetControlAs<Button>(IDCANCEL)->Click();
  });
  EXPECT_EQ(seen.items.size(), 17u);
  EXPECT_EQ(Client()->GetActiveChild(), windows[16]);
}

// The picture check: run with --gtest_also_run_disabled_tests (under xvfb-run for the real
// look); writes the chooser over 17 windows to ORV_WINDOW_LIST_PNG.
TEST_F(ChooseWindowTest, DISABLED_WritesTheChooser) {
  Start();
  OpenWindows();
  Choose([](ListSelDialog &d) {
    for (int i = 0; i < 20; ++i)
      Application::Current()->PumpWaitingMessages();
    const Rect r = d.GetClientRect();
    MemoryDC dc({r.Width(), r.Height()});
    ASSERT_TRUE(RenderWindow(d, dc));
    const char *path = std::getenv("ORV_WINDOW_LIST_PNG");
    EXPECT_TRUE(dc.SavePng(path ? path : "window_list.png"));
    d.GetControlAs<Button>(IDCANCEL)->Click();
  });
}
