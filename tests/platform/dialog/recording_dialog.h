/*
 * Lets a test look at a dialog's traffic after the fact and step into it. Respond notes commands,
 * notifications and scroll messages in arrival order before onMessage is asked, so Saw finds them
 * even if the test's function swallowed them. What onMessage leaves open goes to Dialog::Respond.
 * Drawing requests are answered first and never reach onMessage.
 */
#pragma once
// A dialog that records the notifications it receives and answers through a function the test
// sets; owner-drawn buttons are filled red.

#include "platform/dc.h"
#include "platform/dialog.h"
#include "platform/dialog/all_controls.h"

#include <functional>
#include <optional>
#include <vector>

namespace platform::test {

struct Seen {
  std::uint32_t msg;
  int id;
  int code;
  friend bool operator==(const Seen &, const Seen &) = default;
};

class RecordingDialog : public Dialog {
public:
  using Dialog::Dialog;
  std::function<std::optional<LResult>(const Message &)> onMessage;
  std::vector<Seen> seen;
  int drawn = 0;

  std::optional<LResult> Respond(const Message &m) override {
    if (m.msg == WM_COMMAND)
      seen.push_back({m.msg, LowWord(m.wParam), HighWord(m.wParam)});
    if (m.msg == WM_NOTIFY)
      seen.push_back({m.msg, static_cast<int>(m.wParam),
                      reinterpret_cast<const NotifyHeader *>(m.lParam)->code});
    if (m.msg == WM_HSCROLL || m.msg == WM_VSCROLL)
      seen.push_back({m.msg, LowWord(m.wParam), HighWord(m.wParam)});
    if (m.msg == WM_DRAWITEM) {
      auto *info = reinterpret_cast<DrawItemInfo *>(m.lParam);
      info->dc->FillRect(info->rcItem, Brush{BS_SOLID, MakeColour(255, 0, 0)});
      ++drawn;
      return 1;
    }
    // An empty std::function must not be called. The optional is tested, not its value, so an
    // answer of 0 also ends the handling here.
    if (onMessage)
      if (auto r = onMessage(m))
        return r;
    return Dialog::Respond(m);
  }

  bool Saw(std::uint32_t msg, int id, int code) const {
    for (const Seen &s : seen)
      if (s == Seen{msg, id, code})
        return true;
    return false;
  }
};

} // namespace platform::test
