/*
 * Drives the main loop, modal loops and the waiting-message pump with windows whose handlers are
 * lambdas, and checks results, order of delivery, object lifetime and cleanup after exceptions.
 * The usual path is to install a handler, post a message or set a timer, and enter a loop, which
 * the handler then ends from inside. Handlers write to locals of the test, which are compared
 * after the loop has returned. A loop that missed its end would hang the test rather than fail an
 * expectation.
 */
#include "platform/application.h"
#include "support/child_limits.h"
#include "support/test_window.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

using test::TestWindow;

// An application of its own with a main window, and a record of what its filter saw.
class LoopApp : public Application {
public:
  bool ProcessAppMsg(Window &target, const Message &m) override {
    // Recorded before the decision, so an eaten message is in the list too.
    filtered.push_back(m.msg);
    if (m.msg == WM_USER + 50)
      return true; // eaten before delivery
    return Application::ProcessAppMsg(target, m);
  }
  std::vector<std::uint32_t> filtered;
};

// The fixture outlives the locals of a test body, while handlers on frame and callbacks held by
// app capture those locals by reference. Whatever still reaches them during teardown must not
// touch a captured local; the handlers here keep to this by acting on chosen message numbers only.
class Loops : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(frame.Create());
    app.SetMainWindow(&frame);
  }
  // Takes frame out of the application while both still exist; frame is declared after app and so
  // is destroyed before it.
  void TearDown() override { app.SetMainWindow(nullptr); }

  LoopApp app;
  TestWindow frame;
};

TEST_F(Loops, ModalLoopRunsTimersAndDisablesTheMainWindow) {
  TestWindow dialog;
  bool frameEnabledInside = true;
  int ticks = 0;
  dialog.onMessage = [&](TestWindow &self, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_TIMER && m.wParam == 7) {
      frameEnabledInside = frame.IsEnabled();
      // Ticks 1 and 2 leave the loop running; the third stops the timer and ends the loop with 42.
      if (++ticks == 3) {
        self.KillTimer(7);
        app.EndModalLoop(42);
      }
      return 0;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(dialog.SetTimer(7, 5));
  EXPECT_EQ(app.RunModalLoop(&dialog), 42);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(frameEnabledInside);
  EXPECT_TRUE(frame.IsEnabled());
  EXPECT_EQ(app.ModalDepth(), 0);
}

TEST_F(Loops, NestedModalLoopsEndInnermostFirst) {
  TestWindow outer, inner;
  std::vector<std::string> log;
  outer.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_USER)
      return std::nullopt;
    log.push_back("outer depth " + std::to_string(app.ModalDepth()));
    inner.PostMessage(WM_USER);
    // Blocks inside outer's handler until inner's handler ends the innermost loop with IDNO, which
    // is the 7 in the log. Only then does the EndModalLoop below apply to the outer loop.
    const int r = app.RunModalLoop(&inner);
    log.push_back("inner gave " + std::to_string(r));
    app.EndModalLoop(IDOK);
    return 0;
  };
  inner.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_USER)
      return std::nullopt;
    log.push_back("inner depth " + std::to_string(app.ModalDepth()));
    app.EndModalLoop(IDNO);
    return 0;
  };
  outer.PostMessage(WM_USER);
  EXPECT_EQ(app.RunModalLoop(&outer), IDOK);
  EXPECT_EQ(log, (std::vector<std::string>{"outer depth 1", "inner depth 2", "inner gave 7"}));
}

TEST_F(Loops, ModalLoopKeepsTheApplicationsFilter) {
  TestWindow dialog;
  dialog.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_USER + 51)
      app.EndModalLoop(1);
    return std::nullopt;
  };
  dialog.PostMessage(WM_USER + 50);
  dialog.PostMessage(WM_USER + 51);
  // Drops what the filter saw before the loop, since the list is compared as a whole.
  app.filtered.clear();
  EXPECT_EQ(app.RunModalLoop(&dialog), 1);
  EXPECT_EQ(app.filtered, (std::vector<std::uint32_t>{WM_USER + 50, WM_USER + 51}));
  EXPECT_EQ(dialog.Count(WM_USER + 50), 0); // eaten by the filter
  EXPECT_EQ(dialog.Count(WM_USER + 51), 1);
}

TEST_F(Loops, ModalLoopEndedBeforeItWaits) {
  TestWindow dialog;
  frame.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    // Entering the modal loop disables the main window, and that is when this handler runs.
    // Nothing is posted to the dialog, so the loop has to notice the end before it waits for a
    // message.
    if (m.msg == WM_ENABLE && m.wParam == 0)
      app.EndModalLoop(5);
    return std::nullopt;
  };
  EXPECT_EQ(app.RunModalLoop(&dialog), 5);
  EXPECT_TRUE(frame.IsEnabled());
}

TEST_F(Loops, RunEndsWithTheQuitCode) {
  frame.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_USER)
      app.Quit(3);
    return std::nullopt;
  };
  frame.PostMessage(WM_USER);
  EXPECT_EQ(app.Run(), 3);
}

TEST_F(Loops, QuitEndsModalLoopsToo) {
  TestWindow dialog;
  int modalResult = 0;
  frame.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_USER) {
      dialog.PostMessage(WM_USER);
      modalResult = app.RunModalLoop(&dialog);
    }
    return std::nullopt;
  };
  dialog.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    // One quit has to end two loops: the modal one gives IDCANCEL, and the code 9 must survive it
    // for Run to return.
    if (m.msg == WM_USER)
      PostQuitMessage(9);
    return std::nullopt;
  };
  frame.PostMessage(WM_USER);
  EXPECT_EQ(app.Run(), 9);
  EXPECT_EQ(modalResult, IDCANCEL);
}

TEST_F(Loops, PumpDeliversWhatWaitsAndLeavesTheQuit) {
  TestWindow worker;
  bool pumped = false, deliveredInPump = false, afterQuit = false;
  // The order is: WM_USER posts +1 and asks to quit, the pump delivers +1, which posts +3, and
  // after the pump +2 is posted. The messages still waiting are delivered before Run returns 5.
  worker.onMessage = [&](TestWindow &self, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_USER) {
      self.PostMessage(WM_USER + 1);
      app.Quit(5);
      pumped = app.PumpWaitingMessages();
      // Still in the main loop's message: the quit waits for it.
      self.PostMessage(WM_USER + 2);
    } else if (m.msg == WM_USER + 1) {
      deliveredInPump = true;
      self.PostMessage(WM_USER + 3); // posted during the pump: not for this round
    } else if (m.msg == WM_USER + 3 || m.msg == WM_USER + 2) {
      afterQuit = true;
    }
    return std::nullopt;
  };
  worker.PostMessage(WM_USER);
  EXPECT_EQ(app.Run(), 5);
  EXPECT_TRUE(pumped);
  EXPECT_TRUE(deliveredInPump);
  // As with the system's queue, the quit comes when nothing else waits.
  EXPECT_TRUE(afterQuit);
}

TEST_F(Loops, PumpWithNothingWaitingSaysSo) {
  app.PumpWaitingMessages(); // whatever earlier tests left
  EXPECT_FALSE(app.PumpWaitingMessages());
}

TEST_F(Loops, DeletionWaitsForTheMessageInHand) {
  int deletedAt = -1;
  int step = 0;
  // The destructor copies the current step into deletedAt, so the number tells when the object
  // died. A local struct cannot use the locals of its function, hence the pointers.
  struct Self : TestWindow {
    int *deletedAt;
    int *step;
    ~Self() override { *deletedAt = *step; }
  };
  auto *w = new Self;
  w->deletedAt = &deletedAt;
  w->step = &step;
  // Kept aside because w may not be used once the pump has deleted it.
  const Handle h = w->GetHandle();
  w->onMessage = [&](TestWindow &self, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_USER)
      return std::nullopt;
    self.Destroy();
    app.DeleteAfterMessage(&self);
    step = 1;
    // A nested message also ends here, and its end must not trigger the deletion. Deleting at once
    // would give 0, deleting after this send would give 1; the expected 2 means the outer handler
    // had finished.
    self.SendMessage(WM_USER + 1); // the object is still there for the rest of the message
    step = 2;
    return 0;
  };
  w->PostMessage(WM_USER);
  app.PumpWaitingMessages();
  EXPECT_EQ(deletedAt, 2);
  EXPECT_EQ(Window::FromHandle(h), nullptr);

  // Marked outside any message: gone as soon as the loop runs.
  auto *later = new Self;
  later->deletedAt = &deletedAt;
  later->step = &step;
  step = 3;
  app.DeleteAfterMessage(later);
  app.PumpWaitingMessages();
  EXPECT_EQ(deletedAt, 3);
}

// A window closed by a message taken inside a handler of its own child (a modal dialog, a pump)
// stays until that handler is done: the child's handler still runs on it.
TEST_F(Loops, DeletionWaitsForTheHandlersOfItsChildrenInHand) {
  bool deleted = false;
  struct Parent : TestWindow {
    bool *deleted;
    ~Parent() override { *deleted = true; }
  };
  auto *parent = new Parent;
  parent->deleted = &deleted;
  ASSERT_TRUE(parent->Create());
  auto *child = new TestWindow(parent);
  ASSERT_TRUE(child->Create());
  parent->onMessage = [&](TestWindow &self, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_USER + 5)
      return std::nullopt;
    self.Destroy();
    app.DeleteAfterMessage(&self);
    return 0;
  };
  // Starts as true, so the test also fails if the child's handler does not run.
  bool deletedInside = true;
  bool childWholeAfter = false;
  child->onMessage = [&](TestWindow &self, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_USER)
      return std::nullopt;
    parent->PostMessage(WM_USER + 5);
    app.PumpWaitingMessages(); // the parent closes while this handler is in hand
    deletedInside = deleted;
    // Writes to the child's own vector, which would be freed memory had the child gone with its
    // parent.
    self.received.push_back({WM_USER + 6, 0, 0}); // the child object is still whole
    childWholeAfter = self.Count(WM_USER + 6) == 1;
    return 0;
  };
  child->PostMessage(WM_USER);
  app.PumpWaitingMessages();
  EXPECT_FALSE(deletedInside);
  EXPECT_TRUE(childWholeAfter);
  app.PumpWaitingMessages();
  EXPECT_TRUE(deleted);
}

// Without the main loop the toolkit keeps what destroyed windows leave until it is asked:
// a driver that makes and destroys windows stays flat.
TEST_F(Loops, DestroyedWindowsLeaveNothingBehindWhenAsked) {
#if defined(ORV_TEST_UNDER_ASAN)
  GTEST_SKIP() << "the sanitizer's allocator keeps freed memory aside";
#endif
  // The first run lets one-time allocations settle, so that only growth in the second is measured.
  // The limit of 65536 bytes over 200 windows is about 327 bytes each, so even a small leftover
  // per window fails.
  const auto cycle = [&] {
    for (int i = 0; i < 200; ++i) {
      TestWindow w;
      w.Create();
      w.Destroy();
    }
    app.PumpWaitingMessages();
    app.DeleteDestroyedPeers();
  };
  cycle();
  const size_t before = mallinfo2().uordblks;
  cycle();
  EXPECT_LT(mallinfo2().uordblks, before + 64 * 1024);
}

TEST_F(Loops, ExceptionsLeaveTheLoopWhereItWasEntered) {
  TestWindow dialog;
  dialog.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_TIMER)
      throw std::runtime_error("Schritt fehlgeschlagen");
    return std::nullopt;
  };
  dialog.SetTimer(1, 1);
  try {
    app.RunModalLoop(&dialog);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "Schritt fehlgeschlagen");
  }
  // The handler throws on each tick, so the timer must be off before another loop runs, and is set
  // again for the next part.
  dialog.KillTimer(1);
  EXPECT_TRUE(frame.IsEnabled());
  EXPECT_EQ(app.ModalDepth(), 0);

  // At Run the hook receives it.
  std::string caught;
  app.SetExceptionHook([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception &x) {
      caught = x.what();
    }
  });
  frame.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    // The exception has to pass through the modal loop and this handler before Run hands it to the
    // hook. No handler here asks to quit; Run is expected to give 0 once the hook has taken it.
    if (m.msg == WM_USER) // thrown inside a modal loop inside the main loop
      return app.RunModalLoop(&dialog);
    return std::nullopt;
  };
  dialog.SetTimer(1, 1);
  frame.PostMessage(WM_USER);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(caught, "Schritt fehlgeschlagen");
  dialog.KillTimer(1);

  // Without a hook Run throws it on.
  app.SetExceptionHook(nullptr);
  frame.onMessage = [](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_USER)
      throw std::logic_error("Abbruch");
    return std::nullopt;
  };
  frame.PostMessage(WM_USER);
  EXPECT_THROW(app.Run(), std::logic_error);
}

TEST_F(Loops, IdleHandlersRunWhenTheLoopWaits) {
  TestWindow dialog;
  int calls = 0;
  const int id = app.AddIdleHandler([&] {
    // Nothing is posted to the dialog, so the loop must call the idle handler again by itself: the
    // first call leaves it running, the second ends it with 11.
    if (++calls == 2)
      app.EndModalLoop(11);
  });
  EXPECT_EQ(app.RunModalLoop(&dialog), 11);
  // The handler refers to a local of this test while app lives on, so it is removed before the
  // local goes.
  app.RemoveIdleHandler(id);
  EXPECT_EQ(calls, 2);
}

TEST_F(Loops, ModalHandlersHearOfALoopBeforeItsFirstMessage) {
  TestWindow dialog;
  ASSERT_TRUE(dialog.Create());
  // Its first message ends the loop, as a job done in its first step ends its dialog.
  dialog.onMessage = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_USER)
      app.EndModalLoop(7);
    return std::nullopt;
  };
  std::vector<Window *> heard;
  int takenBefore = -1;
  const int id = app.AddModalHandler([&](Window &w) {
    heard.push_back(&w);
    // WM_USER is already waiting at this point, so a count of 0 shows that the handler was called
    // before the first delivery.
    takenBefore = dialog.Count(WM_USER);
  });
  dialog.PostMessage(WM_USER);
  EXPECT_EQ(app.RunModalLoop(&dialog), 7);
  app.RemoveModalHandler(id);
  dialog.PostMessage(WM_USER);
  EXPECT_EQ(app.RunModalLoop(&dialog), 7);
  // Two loops ran but only one entry is expected, because the handler was removed before the
  // second.
  EXPECT_EQ(heard, std::vector<Window *>{&dialog});
  EXPECT_EQ(takenBefore, 0);
}

TEST_F(Loops, DestroyingTheMainWindowEndsTheLoop) {
  frame.onMessage = [&](TestWindow &self, const Message &m) -> std::optional<LResult> {
    // The close is sent from the window's own handler, so the window is destroyed while its
    // message is in hand. The test does not call Quit; the end of the main window must bring Run
    // back with 0. The object itself stays in the fixture, and only its window is gone.
    if (m.msg == WM_USER)
      self.SendMessage(WM_CLOSE);
    return std::nullopt;
  };
  frame.PostMessage(WM_USER);
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(frame.Exists());
}

} // namespace
} // namespace platform
