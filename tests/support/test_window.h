#pragma once
// A window that records what it receives and answers through a function the test sets.

#include "platform/window.h"

#include <functional>
#include <optional>
#include <vector>

namespace platform::test {

class TestWindow : public Window {
public:
  using Handler = std::function<std::optional<LResult>(TestWindow &, const Message &)>;
  using Window::Window;

  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg != MSG_COMMAND_PROBE && m.msg != MSG_COMMAND_ENABLE)
      received.push_back(m);
    if (onMessage)
      if (auto r = onMessage(*this, m))
        return r;
    return Window::Respond(m);
  }

  int Count(std::uint32_t msg) const {
    int n = 0;
    for (const Message &m : received)
      n += m.msg == msg;
    return n;
  }

  std::vector<Message> received;
  Handler onMessage;
};

} // namespace platform::test
