#pragma once
// Per-class response tables: (message or command id -> member function), searched in table order.
//
//   std::optional<LResult> MyDialog::Respond(const Message& m) {
//     static const platform::ResponseTable<MyDialog> table{
//         platform::OnCommand(1111, &MyDialog::ApplyNow),
//         platform::OnCommandEnable(1117, &MyDialog::CeAutoApply),
//         platform::OnMessage(WM_MOUSEWHEEL, &MyDialog::EvMouseWheel),
//         platform::OnCommandRange(1120, 1131, &MyDialog::KeyListPick),
//     };
//     if (auto r = table.Find(*this, m))
//       return r;                  // own entries first
//     return BaseDialog::Respond(m); // then the bases'
//   }
//
// A command entry takes WM_COMMAND from a menu (notification 0), an accelerator (notification 1,
// no control) or a button click (BN_CLICKED, 0); other notifications of controls need an OnNotify
// entry with their code. Command entries answer 0, enablers 1.

#include "platform/command_enabler.h"
#include "platform/messages.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

enum class ResponseKind { Message, Command, Notify, Enabler };

template <class T> struct ResponseEntry {
  using Handler = std::function<LResult(T &, const Message &)>;

  ResponseEntry(ResponseKind k, std::uint32_t f, std::uint32_t l, int c, Handler h)
      : kind(k), first(f), last(l), code(c), call(std::move(h)) {}

  // An entry made for a base class serves in a derived class's table.
  template <class B>
  requires(std::is_base_of_v<B, T> && !std::is_same_v<B, T>) ResponseEntry(ResponseEntry<B> e)
      : kind(e.kind), first(e.first), last(e.last), code(e.code),
        call([h = std::move(e.call)](T &self, const Message &m) {
          return h(static_cast<B &>(self), m);
        }) {}

  // The handler's answer when the entry takes the message, else nullopt.
  std::optional<LResult> Run(T &self, const Message &m) const {
    switch (kind) {
    case ResponseKind::Message:
      if (m.msg == first)
        return call(self, m);
      break;
    case ResponseKind::Command:
      if (m.msg == WM_COMMAND && InRange(LowWord(m.wParam))) {
        const int notification = HighWord(m.wParam);
        if (notification == 0 || (notification == 1 && m.lParam == 0))
          return call(self, m);
      } else if (m.msg == MSG_COMMAND_PROBE && InRange(static_cast<std::uint32_t>(m.wParam))) {
        return 1; // asked only whether a handler exists
      }
      break;
    case ResponseKind::Notify:
      if (m.msg == WM_COMMAND && InRange(LowWord(m.wParam)) &&
          HighWord(m.wParam) == static_cast<std::uint16_t>(code))
        return call(self, m);
      break;
    case ResponseKind::Enabler:
      if (m.msg == MSG_COMMAND_ENABLE && m.lParam != 0) {
        auto &enabler = *reinterpret_cast<CommandEnabler *>(m.lParam);
        if (enabler.GetId() >= 0 && InRange(static_cast<std::uint32_t>(enabler.GetId())))
          return call(self, m);
      }
      break;
    }
    return std::nullopt;
  }

  bool InRange(std::uint32_t id) const { return id >= first && id <= last; }

  ResponseKind kind;
  std::uint32_t first; // message number, or the first command id
  std::uint32_t last;  // the last command id
  int code;            // notification code of a Notify entry
  Handler call;
};

template <class T> class ResponseTable {
public:
  ResponseTable(std::initializer_list<ResponseEntry<T>> entries) : entries_(entries) {}
  // A table assembled by the program (rows of a command list).
  explicit ResponseTable(std::vector<ResponseEntry<T>> entries) : entries_(std::move(entries)) {}

  const std::vector<ResponseEntry<T>> &Entries() const { return entries_; }

  std::optional<LResult> Find(T &self, const Message &m) const {
    for (const auto &e : entries_)
      if (auto r = e.Run(self, m))
        return r;
    return std::nullopt;
  }

private:
  std::vector<ResponseEntry<T>> entries_;
};

// Raw messages.
template <class T> ResponseEntry<T> OnMessage(std::uint32_t msg, LResult (T::*fn)(WParam, LParam)) {
  return {ResponseKind::Message, msg, msg, 0,
          [fn](T &s, const Message &m) { return (s.*fn)(m.wParam, m.lParam); }};
}
template <class T> ResponseEntry<T> OnMessage(std::uint32_t msg, void (T::*fn)(WParam, LParam)) {
  return {ResponseKind::Message, msg, msg, 0, [fn](T &s, const Message &m) -> LResult {
            (s.*fn)(m.wParam, m.lParam);
            return 0;
          }};
}
template <class T>
ResponseEntry<T> OnMessage(std::uint32_t msg, LResult (T::*fn)(const Message &)) {
  return {ResponseKind::Message, msg, msg, 0, [fn](T &s, const Message &m) { return (s.*fn)(m); }};
}

// Commands (menu, accelerator, button click).
template <class T> ResponseEntry<T> OnCommand(int id, void (T::*fn)()) {
  const auto u = static_cast<std::uint32_t>(id);
  return {ResponseKind::Command, u, u, 0, [fn](T &s, const Message &) -> LResult {
            (s.*fn)();
            return 0;
          }};
}
// The handler receives the command id.
template <class T> ResponseEntry<T> OnCommand(int id, void (T::*fn)(int)) {
  return OnCommandRange(id, id, fn);
}
template <class T> ResponseEntry<T> OnCommandRange(int first, int last, void (T::*fn)(int)) {
  return {ResponseKind::Command, static_cast<std::uint32_t>(first),
          static_cast<std::uint32_t>(last), 0, [fn](T &s, const Message &m) -> LResult {
            (s.*fn)(LowWord(m.wParam));
            return 0;
          }};
}

// A control's notification code from control id.
template <class T> ResponseEntry<T> OnNotify(int id, int code, void (T::*fn)()) {
  const auto u = static_cast<std::uint32_t>(id);
  return {ResponseKind::Notify, u, u, code, [fn](T &s, const Message &) -> LResult {
            (s.*fn)();
            return 0;
          }};
}

// Command enablers.
template <class T>
ResponseEntry<T> OnCommandEnableRange(int first, int last, void (T::*fn)(CommandEnabler &)) {
  return {ResponseKind::Enabler, static_cast<std::uint32_t>(first),
          static_cast<std::uint32_t>(last), 0, [fn](T &s, const Message &m) -> LResult {
            (s.*fn)(*reinterpret_cast<CommandEnabler *>(m.lParam));
            return 1;
          }};
}
template <class T> ResponseEntry<T> OnCommandEnable(int id, void (T::*fn)(CommandEnabler &)) {
  return OnCommandEnableRange(id, id, fn);
}

} // namespace platform
