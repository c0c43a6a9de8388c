#pragma once
// Runs a dialog modally with the test's answers: the script runs inside the dialog's modal loop,
// from a message posted before the run.

#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/messages.h"
#include "ui/dialog/hdialog.h"

#include <gtest/gtest.h>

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

// Types text into a field of d as a person would (the field then counts as edited).
inline void Type(HDialog &d, int id, const char *text) {
  auto *e = dynamic_cast<platform::Edit *>(d.GetControl(id));
  ASSERT_NE(e, nullptr) << id;
  e->SetSelection(0, -1);
  e->ReplaceSel(text);
}

inline void Click(HDialog &d, int id) {
  auto *b = dynamic_cast<platform::Button *>(d.GetControl(id));
  ASSERT_NE(b, nullptr) << id;
  b->Click();
}

} // namespace uitest
