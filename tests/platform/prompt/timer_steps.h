#pragma once
// A window whose timer runs the next step each tick while a modal dialog is open, so that a test
// can look at a real dialog and answer it.

#include "support/test_window.h"

#include <functional>
#include <vector>

namespace platform {

struct Answerer : test::TestWindow {
  std::vector<std::function<bool()>> steps; // each returns true when done
  std::size_t next = 0;
  int ticks = 0;
  Answerer() {
    onMessage = [this](TestWindow &, const Message &m) -> std::optional<LResult> {
      if (m.msg != WM_TIMER)
        return std::nullopt;
      ++ticks;
      if (next < steps.size() && steps[next]())
        ++next;
      return 0;
    };
    SetTimer(1, 10);
  }
};

} // namespace platform
