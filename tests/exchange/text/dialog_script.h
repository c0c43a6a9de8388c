#pragma once
// Runs inside a modal text-import dialog: a timer of the owner window answers each
// "Datei im Textformat laden" that opens under it with the next step.

#include "exchange/text/text_in_dialog.h"
#include "support/test_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

// Answers each TextInDialog that opens under the owner with the next step of a script.
struct DialogScript {
  explicit DialogScript(std::vector<std::function<void(TextInDialog &)>> steps)
      : steps_(std::move(steps)) {
    owner.onMessage = [this](platform::test::TestWindow &w,
                             const platform::Message &m) -> std::optional<platform::LResult> {
      if (m.msg != platform::WM_TIMER)
        return std::nullopt;
      for (platform::Window *child : w.GetChildren())
        if (auto *d = dynamic_cast<TextInDialog *>(child); d && d->Exists() && next < steps_.size())
          steps_[next++](*d);
      return 0;
    };
    EXPECT_TRUE(owner.Create());
    owner.SetTimer(1, 20);
  }
  platform::test::TestWindow owner;
  size_t next = 0;

private:
  std::vector<std::function<void(TextInDialog &)>> steps_;
};
