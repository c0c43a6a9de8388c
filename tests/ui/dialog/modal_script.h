#pragma once
// Runs a dialog modally with the test's answers: the script runs inside the dialog's modal loop,
// from a message posted before the run.

#include "platform/messages.h"

#include <functional>
#include <optional>

namespace uitest {

inline constexpr std::uint32_t kScriptMessage = platform::WM_USER + 777;

template <class D> class Scripted : public D {
public:
  using D::D;
  // Posts the script and runs the dialog; the end code.
  int Run(std::function<void(D &)> script) {
    script_ = std::move(script);
    this->PostMessage(kScriptMessage);
    return this->RunModal();
  }
  std::optional<platform::LResult> Respond(const platform::Message &m) override {
    if (m.msg == kScriptMessage && script_) {
      auto script = std::move(script_);
      script_ = nullptr;
      script(*this);
      return 0;
    }
    return D::Respond(m);
  }

private:
  std::function<void(D &)> script_;
};

} // namespace uitest
