#pragma once
// Answers a dialog that the code under test opens modally: a message posted before the call is
// delivered inside the dialog's modal loop, finds the dialog of type D below owner and runs the
// script on it (it waits a few rounds when the dialog is not set up yet).

#include "platform/window.h"

#include <gtest/gtest.h>

#include <functional>

namespace plottest {

template <class D> class ModalAnswer : public platform::Window {
public:
  static constexpr std::uint32_t kMessage = platform::WM_USER + 901;

  ModalAnswer(platform::Window &owner, std::function<void(D &)> script)
      : owner_(owner), script_(std::move(script)) {
    PostMessage(kMessage);
  }
  bool Answered() const { return answered_; }

  std::optional<platform::LResult> Respond(const platform::Message &m) override {
    if (m.msg != kMessage)
      return Window::Respond(m);
    for (platform::Window *w : owner_.GetChildren())
      if (auto *d = dynamic_cast<D *>(w); d && d->Exists() && !answered_) {
        answered_ = true;
        script_(*d);
        return 0;
      }
    if (++rounds_ < 200)
      PostMessage(kMessage);
    else
      ADD_FAILURE() << "the dialog did not open";
    return 0;
  }

private:
  platform::Window &owner_;
  std::function<void(D &)> script_;
  bool answered_ = false;
  int rounds_ = 0;
};

} // namespace plottest
