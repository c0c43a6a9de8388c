#include "platform/application.h"
#include "support/test_window.h"
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace platform {
namespace {

using test::TestWindow;

Application &App() { return *Application::Current(); }

// The job dialogs' step timer: one-shot 1 ms, killed before and set again after each step.
TEST(Timer, OneShotStepTimerRearmedAThousandTimesStaysFlat) {
  TestWindow job;
  int steps = 0, running = 0, overlap = 0;
  std::uintptr_t lowest = UINTPTR_MAX, highest = 0;
  job.onMessage = [&](TestWindow &self, const Message &m) -> std::optional<LResult> {
    if (m.msg != WM_TIMER || m.wParam != 1)
      return std::nullopt;
    self.KillTimer(1);
    if (++running > 1)
      ++overlap;
    int marker = 0;
    const auto here = reinterpret_cast<std::uintptr_t>(&marker);
    lowest = std::min(lowest, here);
    highest = std::max(highest, here);
    --running;
    if (++steps < 1000)
      self.SetTimer(1, 1);
    else
      App().EndModalLoop(IDOK);
    return 0;
  };
  ASSERT_TRUE(job.SetTimer(1, 1));
  EXPECT_EQ(App().RunModalLoop(&job), IDOK);
  EXPECT_EQ(steps, 1000);
  EXPECT_EQ(overlap, 0);
  // Every step starts from the loop at the same depth: no step runs inside another.
  EXPECT_LT(highest - lowest, 256u);
}

TEST(Timer, AKilledTimerDeliversNothingMore) {
  // Both timers are due when the loop looks; whichever fires first kills the other.
  TestWindow a, b;
  int fired = 0;
  auto killBoth = [&](TestWindow &, const Message &m) -> std::optional<LResult> {
    if (m.msg == WM_TIMER) {
      ++fired;
      a.KillTimer(3);
      b.KillTimer(3);
    }
    return std::nullopt;
  };
  a.onMessage = killBoth;
  b.onMessage = killBoth;
  ASSERT_TRUE(a.SetTimer(3, 1));
  ASSERT_TRUE(b.SetTimer(3, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (int i = 0; i < 5; ++i) {
    App().PumpWaitingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(a.KillTimer(3)); // already gone
}

TEST(Timer, SettingAnIdAgainRestartsThatTimer) {
  TestWindow w;
  ASSERT_TRUE(w.SetTimer(4, 1000));
  ASSERT_TRUE(w.SetTimer(4, 1)); // the same timer, now due at once
  ASSERT_TRUE(w.SetTimer(5, 1000));
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  App().PumpWaitingMessages();
  std::vector<WParam> ids;
  for (const Message &m : w.received)
    if (m.msg == WM_TIMER)
      ids.push_back(m.wParam);
  ASSERT_FALSE(ids.empty());
  for (WParam id : ids)
    EXPECT_EQ(id, 4u);
  w.KillTimer(4);
  w.KillTimer(5);
}

TEST(Timer, WindowsThatGoTakeTheirTimers) {
  auto w = std::make_unique<TestWindow>();
  ASSERT_TRUE(w->Create());
  ASSERT_TRUE(w->SetTimer(1, 1));
  w->Destroy();
  EXPECT_FALSE(w->SetTimer(2, 1)); // no window, no timer
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  App().PumpWaitingMessages();
  EXPECT_EQ(w->Count(WM_TIMER), 0);
}

TEST(Timer, TickCountAdvancesInMilliseconds) {
  const std::uint32_t start = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::uint32_t elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 29u);
  EXPECT_LT(elapsed, 5000u);
}

} // namespace
} // namespace platform
