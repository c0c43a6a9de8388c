#pragma once
// Answers a dialog that opens modally inside a test's script: a timer of a helper window looks
// for a dialog of the type anywhere under a root window and runs the step on it once.

#include "support/test_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

template <class D> class NestedAnswer {
public:
  NestedAnswer(platform::Window &root, std::function<void(D &)> step)
      : root_(root), step_(std::move(step)) {
    timer_.onMessage = [this](platform::test::TestWindow &,
                              const platform::Message &m) -> std::optional<platform::LResult> {
      if (m.msg != platform::WM_TIMER || done)
        return std::nullopt;
      if (D *d = Find(root_)) {
        done = true;
        step_(*d);
      }
      return 0;
    };
    EXPECT_TRUE(timer_.Create());
    timer_.SetTimer(1, 20);
  }
  ~NestedAnswer() { timer_.Destroy(); }

  bool done = false;

private:
  static D *Find(platform::Window &w) {
    for (platform::Window *c : w.GetChildren()) {
      if (auto *d = dynamic_cast<D *>(c); d && d->Exists())
        return d;
      if (D *d = Find(*c))
        return d;
    }
    return nullptr;
  }

  platform::Window &root_;
  std::function<void(D &)> step_;
  platform::test::TestWindow timer_;
};
