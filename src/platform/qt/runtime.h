#pragma once
// The message machinery on the Qt event loop: handle table, posted-message queue, loops and
// their exits, timers, deferred deletion, focus, and the guard that keeps exceptions out of Qt.
//
// Contexts: every loop (main, modal, pump, a Qt modal dialog) and every layer call that may make
// Qt send events synchronously pushes a context. A handler that throws while a loop is the
// innermost context stores its exception and ends that loop; whoever entered the loop throws it
// again. Inside a synchronous layer call the exception is thrown again when the call returns.

#include "platform/handle_table.h"
#include "platform/messages.h"

#include <QObject>

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
class Window;
namespace detail {

// The windows whose pre-translation sees a message aimed at target, in order: target and its
// parents up to its top-level window (a dialog's keys are the dialog's; the accelerators of the
// window owning it do not act). A key aimed at an MDI child, its client or the frame (the focus
// on a child's title bar or on the frame) goes first to the active child's client window and
// its parents, as though that had the focus, so that the child's keys come before the frame's.
std::vector<Handle> PreTranslationChain(Window &target, bool key);
// Window::PreProcessMessage along PreTranslationChain; true when one consumed the message.
bool PreProcessChain(Window &target, const Message &m);

enum class ContextKind { Main, Modal, Pump, System, Sync };

struct Context {
  explicit Context(ContextKind k, std::function<void()> e = {}) : kind(k), exit(std::move(e)) {}
  ContextKind kind;
  std::function<void()> exit; // ends a loop early
  bool ended = false;
  int result = 0;
  std::exception_ptr error; // Sync: an exception raised during the call
};

class Runtime final : public QObject {
public:
  // Starts Qt on first use (with argc/argv when given) and resets LC_NUMERIC to "C".
  static Runtime &Get(int *argc = nullptr, char **argv = nullptr);

  // Handles.
  Handle AcquireHandle(Window *w) { return handles_.Acquire(w); }
  void ReleaseHandle(Handle h) { handles_.Release(h); }
  Window *FindWindow(Handle h) const { return handles_.Find(h); }

  // Posted messages and quit.
  bool Post(Handle target, const Message &m);
  void PostQuit(int code);

  // Loops.
  int RunMainLoop();
  int RunModalLoop(Window *modalWindow);
  void EndModalLoop(int code);
  int ModalDepth() const;
  bool MainLoopRunning() const;
  bool Pump();
  void DeleteDeferred();
  // Runs exec (a Qt modal dialog's loop) as a loop of the system: no pre-translation inside.
  // exit must end it early (for example by rejecting the dialog).
  void RunSystemLoop(const std::function<void()> &exec, std::function<void()> exit);
  // Tells the application's modal handlers that a modal loop for window begins.
  void ModalBegins(Window &window);

  // A layer call that may make Qt send events at once; exceptions of handlers run meanwhile
  // are thrown when fn returns.
  template <class F> void Sync(F &&fn) {
    Context c{ContextKind::Sync};
    contexts_.push_back(&c);
    try {
      fn();
    } catch (...) {
      contexts_.pop_back();
      throw;
    }
    contexts_.pop_back();
    if (c.error)
      std::rethrow_exception(c.error);
  }

  // Runs a handler for a message that came from Qt or the loop; exceptions are stored (see
  // above), never passed into Qt. Windows marked for deletion meanwhile are deleted after it.
  template <class F> void Guarded(F &&fn) {
    ++depth_;
    ++deliveries_;
    try {
      fn();
    } catch (...) {
      StoreException(std::current_exception());
    }
    --depth_;
    FlushCondemned(false);
  }
  bool ExceptionPending() const { return static_cast<bool>(pending_); }

  // Pre-translation of a message from the loop; true when it was consumed.
  bool PreTranslate(Window &target, const Message &m);

  // Deferred deletion.
  void Condemn(Window *w);
  // A window object goes away: forget it everywhere.
  void Forget(Window *w);
  // Windows whose handlers run now, innermost last. Deferred deletion spares them and their
  // ancestors until those handlers return, also when the deletion was asked for in a nested
  // delivery (a modal loop or a pump inside the handler).
  class InHand {
  public:
    explicit InHand(Window *w) { Get().inHand_.push_back(w); }
    ~InHand() { Get().inHand_.pop_back(); }
    InHand(const InHand &) = delete;
    InHand &operator=(const InHand &) = delete;
  };

  // Timers.
  bool SetTimer(Handle window, unsigned id, unsigned ms);
  bool KillTimer(Handle window, unsigned id);
  void KillTimers(Handle window);

  // Focus.
  Handle Focus() const { return focus_; }
  // Sets the layer's focus and sends the focus messages; the Qt side is moved by the caller.
  void ChangeFocus(Window *w);
  // The focus window goes away: no messages.
  void DropFocus() { focus_ = 0; }
  // The window that had the focus last inside the window of its own on the screen top (0 when
  // none did); a stale handle finds no window.
  Handle LastFocusIn(Handle top) const;
  bool SettingFocus() const { return settingFocus_; }
  void SetSettingFocus(bool on) { settingFocus_ = on; }

  // Keys held down, as the input filter saw them.
  bool KeyDown(int vk) const;
  void NoteKey(int vk, bool down);
  // Timestamps of synthetic key events, so that two strokes are never taken for one.
  quint64 NextSyntheticTimestamp() { return ++syntheticTime_; }

protected:
  bool event(QEvent *e) override;
  void timerEvent(QTimerEvent *e) override;

private:
  Runtime();
  void PostWake();
  void OnWake();
  void DeliverPosted(Handle target, const Message &m);
  void HandleQuit();
  void StoreException(std::exception_ptr e);
  void RethrowPending();
  ContextKind InnermostLoop() const;
  void FlushCondemned(bool atWake);
  void OnIdle();
  void OnQtFocusChanged(QObject *now);

  HandleTable<Window> handles_;
  struct Posted {
    Handle target;
    Message m;
  };
  std::deque<Posted> queue_;
  bool wakePending_ = false;
  bool quitPending_ = false;
  int quitCode_ = 0;

  std::vector<Context *> contexts_;
  std::exception_ptr pending_;
  int depth_ = 0;
  std::uint64_t deliveries_ = 0;

  struct Condemned {
    Window *window;
    int depth;
  };
  std::vector<Condemned> condemned_;
  std::vector<Window *> inHand_; // an entry is null once its window object is gone
  bool HandlerInHand(const Window *w) const;

  struct TimerRec {
    Handle window;
    unsigned id;
  };
  std::unordered_map<int, TimerRec> timersByQt_;
  std::map<std::pair<Handle, unsigned>, int> timersByWindow_;

  Handle focus_ = 0;
  std::map<Handle, Handle> lastFocusIn_; // window of its own on the screen -> focus inside
  bool settingFocus_ = false;
  std::set<int> keysDown_;
  quint64 syntheticTime_ = 0;
};

} // namespace detail
} // namespace platform
