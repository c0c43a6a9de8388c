/*
 * Exercises the window base layer from its handles up: how they go stale, how parents own, create
 * and destroy their children, and which messages moving, focusing and closing lead to. The window
 * tests build TestWindow objects, call Create, and compare return values with the messages
 * collected in received. That list grows until it is cleared, so a count covers whatever came
 * since then. Children made with new are deleted by their parent; those on the stack are declared
 * after it, so that they go first. The last two tests cover the number locale and the current
 * Application.
 */
#include "platform/application.h"
#include "platform/handle_table.h"
#include "support/test_window.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

namespace platform {
namespace {

using test::TestWindow;

// The low 16 bits of a handle pick a slot, the high 16 carry the generation of its use. Find must
// match both: for a handle 0x00010005, neither 0x00000005 nor 0x00020005 may find the object.
TEST(HandleTable, StaleForgedAndReusedHandlesFindNothing) {
  HandleTable<int> table;
  int a = 1, b = 2;
  const std::uint32_t ha = table.Acquire(&a);
  const std::uint32_t hb = table.Acquire(&b);
  ASSERT_NE(ha, 0u);
  EXPECT_EQ(table.Find(ha), &a);
  EXPECT_EQ(table.Find(hb), &b);
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ(table.Find(ha & 0xFFFF), nullptr);                 // bare index, generation 0
  EXPECT_EQ(table.Find(ha + (1u << 16)), nullptr);             // another generation
  EXPECT_EQ(table.Find((hb & 0xFFFF0000u) | 0xFFFE), nullptr); // an index never given out

  table.Release(ha);
  EXPECT_EQ(table.Find(ha), nullptr);
  // Even when the slot is used again, the old handle stays dead.
  std::vector<int> many(200);
  std::vector<std::uint32_t> handles;
  // Releasing before the next Acquire leaves the table free to hand out the same slot again and
  // again. The old handles must miss even while c is alive, possibly in that very slot.
  for (int &x : many) {
    handles.push_back(table.Acquire(&x));
    table.Release(handles.back());
  }
  int c = 3;
  const std::uint32_t hc = table.Acquire(&c);
  EXPECT_EQ(table.Find(ha), nullptr);
  EXPECT_EQ(table.Find(hc), &c);
  for (std::uint32_t h : handles)
    EXPECT_EQ(table.Find(h), nullptr);
}

TEST(Window, HandlesOfDestroyedWindowsFindNothing) {
  auto w = std::make_unique<TestWindow>();
  const Handle before = w->GetHandle();
  ASSERT_NE(before, 0u);
  EXPECT_EQ(Window::FromHandle(before), w.get());

  ASSERT_TRUE(w->Create());
  EXPECT_EQ(w->GetHandle(), before); // the same window from construction on
  w->Destroy();
  EXPECT_FALSE(w->Exists());
  EXPECT_EQ(Window::FromHandle(before), nullptr);
  EXPECT_EQ(SendMessage(before, WM_USER, 1, 2), 0);
  EXPECT_FALSE(PostMessage(before, WM_USER));

  ASSERT_TRUE(w->Create()); // a new window of the same object gets a new handle
  const Handle again = w->GetHandle();
  EXPECT_NE(again, before);
  EXPECT_EQ(Window::FromHandle(again), w.get());

  // Deleting the object without a call to Destroy must retire the handle too.
  w.reset();
  EXPECT_EQ(Window::FromHandle(again), nullptr);
}

TEST(Window, ParentOwnsChildrenInCreationOrder) {
  int deleted = 0;
  struct Counted : TestWindow {
    Counted(Window *p, int id, int &n) : TestWindow(p, id), counter(n) {}
    ~Counted() override { ++counter; }
    int &counter;
  };
  auto parent = std::make_unique<TestWindow>();
  auto *a = new Counted(parent.get(), 10, deleted);
  auto *b = new Counted(parent.get(), 20, deleted);
  auto *grandchild = new Counted(a, 11, deleted);
  const Handle gh = grandchild->GetHandle();
  ASSERT_EQ(parent->GetChildren().size(), 2u);
  EXPECT_EQ(parent->GetChildren()[0], a);
  EXPECT_EQ(parent->GetChildren()[1], b);
  EXPECT_EQ(parent->GetChild(20), b);
  EXPECT_EQ(parent->GetChild(11), nullptr); // direct children only
  EXPECT_EQ(grandchild->GetTopLevel(), parent.get());
  EXPECT_TRUE(grandchild->IsWithin(parent.get()));
  EXPECT_FALSE(parent->IsWithin(a));

  // A child deleted directly has to leave its parent's list, or the parent would delete it a
  // second time. The final count of 3 is b here, then a and its grandchild through parent.reset().
  delete b;
  EXPECT_EQ(parent->GetChildren().size(), 1u);
  parent.reset();
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(Window::FromHandle(gh), nullptr);
}

TEST(Window, CreateAndDestroyFollowTheFamily) {
  std::vector<std::string> order;
  auto parent = std::make_unique<TestWindow>();
  auto *child = new TestWindow(parent.get(), 1);
  for (TestWindow *w : {parent.get(), child}) {
    const std::string name = w == child ? "child" : "parent";
    // name is captured by value because it ends with the loop pass, order by reference because
    // both windows write to it.
    w->onMessage = [&order, name](TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg == WM_DESTROY)
        order.push_back(name);
      return std::nullopt;
    };
  }
  // A third generation, to show that creation and destruction go all the way down. It has no
  // handler, so order ends with two entries.
  TestWindow orphanChild(child, 2);
  EXPECT_FALSE(orphanChild.Create()); // no parent window yet

  ASSERT_TRUE(parent->Create());
  EXPECT_TRUE(child->Exists()); // children come with their parent
  EXPECT_TRUE(orphanChild.Exists());
  parent->Destroy();
  EXPECT_FALSE(child->Exists());
  EXPECT_FALSE(orphanChild.Exists());
  // The parent hears of it first, while its children still exist.
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], "parent");
  EXPECT_EQ(order[1], "child");
}

TEST(Window, CaptionVisibilityAndEnabledState) {
  TestWindow top;
  top.SetCaption("Größe: 3 µm");
  ASSERT_TRUE(top.Create());
  EXPECT_EQ(top.GetCaption(), "Größe: 3 µm");
  top.SetCaption("Fenster");
  EXPECT_EQ(top.GetCaption(), "Fenster");

  TestWindow child(&top, 5);
  ASSERT_TRUE(child.Create());
  EXPECT_FALSE(top.IsVisible());
  EXPECT_FALSE(child.IsVisible()); // shown, but its parent is not
  // Show returns whether the window was visible before the call: false for top here, true for the
  // child when it is hidden below.
  EXPECT_FALSE(top.Show(SW_SHOW));
  EXPECT_TRUE(child.IsVisible());
  EXPECT_TRUE(child.Show(SW_HIDE));
  EXPECT_FALSE(child.IsVisible());

  // Enable returns whether the window was disabled before. Of the three calls the first and the
  // third change the state, which makes the two WM_ENABLE counted below.
  EXPECT_FALSE(child.Enable(false)); // was enabled
  EXPECT_TRUE(child.Enable(false));  // was disabled; no second WM_ENABLE
  EXPECT_TRUE(child.Enable(true));
  EXPECT_EQ(child.Count(WM_ENABLE), 2);
  EXPECT_TRUE(child.IsEnabled());
  child.Destroy();
  top.Destroy();
}

TEST(Window, MovingAChildReportsPositionAndSize) {
  TestWindow top;
  ASSERT_TRUE(top.Create());
  top.MoveWindow({100, 50, 500, 350});
  top.Show(SW_SHOW);
  TestWindow child(&top, 7);
  // A rectangle set before Create is kept and used for the new window, whose WM_SIZE comes before
  // its WM_MOVE.
  child.MoveWindow({1, 2, 41, 32});
  ASSERT_TRUE(child.Create());
  ASSERT_EQ(child.Count(WM_SIZE), 1); // the first size comes with the window
  EXPECT_EQ(child.received.back().msg, WM_MOVE);
  EXPECT_EQ(child.received.back().lParam, MakeLParam(1, 2));
  child.received.clear();

  child.MoveWindow({10, 20, 110, 70});
  const Point origin = top.ClientToScreen({0, 0});
  EXPECT_EQ(child.GetWindowRect(),
            (Rect{origin.x + 10, origin.y + 20, origin.x + 110, origin.y + 70}));
  EXPECT_EQ(child.GetClientRect(), (Rect{0, 0, 100, 50}));
  EXPECT_EQ(child.ScreenToClient(child.ClientToScreen({3, 4})), (Point{3, 4}));
  ASSERT_EQ(child.Count(WM_WINDOWPOSCHANGED), 1);
  ASSERT_EQ(child.Count(WM_MOVE), 1);
  ASSERT_EQ(child.Count(WM_SIZE), 1);
  for (const Message &m : child.received) {
    if (m.msg == WM_MOVE) {
      EXPECT_EQ(m.lParam, MakeLParam(10, 20));
    } else if (m.msg == WM_SIZE) {
      EXPECT_EQ(m.lParam, MakeLParam(100, 50));
    }
  }
  // Only what changes is reported; nothing at all when nothing does.
  child.received.clear();
  child.SetWindowPos(HWND_TOP, 0, 0, 120, 60, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(child.Count(WM_MOVE), 0);
  EXPECT_EQ(child.Count(WM_SIZE), 1);
  child.received.clear();
  // Position 10, 20 with the size 120 by 60 from the call above is exactly this rectangle, so no
  // message may arrive.
  child.MoveWindow({10, 20, 130, 80});
  EXPECT_TRUE(child.received.empty());
}

TEST(Window, MinimisedTopLevelWindowLiesFarOutside) {
  TestWindow top;
  ASSERT_TRUE(top.Create());
  top.MoveWindow({30, 30, 330, 230});
  top.Show(SW_SHOWMINIMIZED);
  EXPECT_TRUE(top.IsMinimized());
  EXPECT_LT(top.GetWindowRect().left, -1000);
  top.Show(SW_RESTORE);
  EXPECT_FALSE(top.IsMinimized());
  EXPECT_GE(top.GetWindowRect().left, 0);
}

TEST(Window, FocusMessagesNameTheOtherWindow) {
  TestWindow top;
  ASSERT_TRUE(top.Create());
  top.Show(SW_SHOW);
  TestWindow a(&top, 1), b(&top, 2);
  ASSERT_TRUE(a.Create());
  ASSERT_TRUE(b.Create());
  a.SetFocus();
  EXPECT_EQ(Window::GetFocus(), &a);
  a.received.clear();
  EXPECT_EQ(b.SetFocus(), &a);
  EXPECT_EQ(Window::GetFocus(), &b);
  ASSERT_EQ(a.Count(WM_KILLFOCUS), 1);
  // back() also demands that WM_KILLFOCUS is the last message a received. Its wParam names the
  // window gaining the focus, that of WM_SETFOCUS the one losing it.
  EXPECT_EQ(a.received.back().wParam, b.GetHandle());
  ASSERT_EQ(b.Count(WM_SETFOCUS), 1);
  EXPECT_EQ(b.received.back().wParam, a.GetHandle());
  b.Destroy();
  EXPECT_EQ(Window::GetFocus(), nullptr); // the focus does not outlive its window
}

TEST(Window, CloseAsksTheChildrenFirst) {
  TestWindow top;
  auto *child = new TestWindow(&top, 1);
  bool childAgrees = false;
  // Reads its answer through a pointer, so the test can change it between two WM_CLOSE. It sits
  // two levels below top, so the question has to reach grandchildren as well.
  struct Refusing : TestWindow {
    using TestWindow::TestWindow;
    bool *agrees = nullptr;
    bool CanClose() override { return *agrees; }
  };
  auto *picky = new Refusing(child, 2);
  picky->agrees = &childAgrees;
  ASSERT_TRUE(top.Create());
  top.SendMessage(WM_CLOSE);
  EXPECT_TRUE(top.Exists());
  childAgrees = true;
  top.SendMessage(WM_CLOSE);
  EXPECT_FALSE(top.Exists());
}

TEST(Application, NumbersKeepTheDecimalPoint) {
  // With a decimal comma in LC_NUMERIC, strtod would stop at the point and return 2, and snprintf
  // would write a comma.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_DOUBLE_EQ(std::strtod("2.5", nullptr), 2.5);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 0.5);
  EXPECT_STREQ(text, "0.5");
}

TEST(Application, TheNewestApplicationIsCurrent) {
  Application *outer = Application::Current();
  ASSERT_NE(outer, nullptr);
  {
    // The constructor makes inner current; its destructor at the end of the block must give the
    // place back to outer.
    Application inner("Inner");
    EXPECT_EQ(Application::Current(), &inner);
    EXPECT_EQ(inner.GetName(), "Inner");
  }
  EXPECT_EQ(Application::Current(), outer);
}

} // namespace
} // namespace platform
