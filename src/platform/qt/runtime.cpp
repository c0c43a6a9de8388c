/*
 * Runs the program's window messages, timers, focus changes and nested loops on top of Qt's event
 * loop. Posted messages wait in queue_, and a wake event delivers them one at a time through
 * PreTranslate and then the window's Dispatch. Each loop registers a Context in contexts_ while it
 * runs, and the innermost one decides whether messages, quit and idle work are handled now. An
 * exception given to StoreException is held until the loop has unwound, when RethrowPending throws
 * it to whoever started that loop. Windows marked with Condemn are deleted later, once no handler
 * inside them is still running.
 */
#include "platform/qt/runtime.h"

#include "platform/application.h"
#include "platform/qt/input_filter.h"
#include "platform/qt/mouse_filter.h"
#include "platform/qt/translations.h"
#include "platform/qt/window_peer.h"
#include "platform/window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QTimerEvent>

#include <algorithm>
#include <clocale>

namespace platform::detail {

namespace {

QEvent::Type WakeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

} // namespace

// The arguments count only on the first call, which must come before anything else needs the
// Runtime. An existing QApplication is kept, and the Runtime comes last because its constructor
// connects to qApp.
Runtime &Runtime::Get(int *argc, char **argv) {
  static Runtime *instance = nullptr;
  if (!instance) {
    if (!QCoreApplication::instance()) {
      // Static because QApplication keeps referring to argc and argv for as long as it lives.
      static int defaultArgc = 1;
      static char defaultName[] = "orvalis";
      static char *defaultArgv[] = {defaultName, nullptr};
      if (argc && argv)
        new QApplication(*argc, argv);
      else
        new QApplication(defaultArgc, defaultArgv);
    }
    // QApplication took the locale from the environment; numbers keep the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    LoadQtTranslations();
    // Loops end through PostQuit and HandleQuit, so closing the last window must not stop them
    // behind their back.
    QApplication::setQuitOnLastWindowClosed(false);
    instance = new Runtime();
  }
  return *instance;
}

Runtime::Runtime() {
  InstallInputFilter(this);
  InstallMouseFilter(this);
  QObject::connect(qApp, &QApplication::focusChanged, this,
                   [this](QWidget *, QWidget *now) { OnQtFocusChanged(now); });
  // aboutToBlock is emitted when the loop has run out of events and is about to wait, which serves
  // as the idle moment.
  if (auto *dispatcher = QAbstractEventDispatcher::instance())
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                     [this] { OnIdle(); });
}

// False means the handle was unknown and nothing was queued. True is no promise of delivery, since
// DeliverPosted looks the window up again.
bool Runtime::Post(Handle target, const Message &m) {
  if (!FindWindow(target))
    return false;
  queue_.push_back({target, m});
  PostWake();
  return true;
}

// Quit is a flag and not a queue entry: OnWake turns to it only once queue_ is empty, so messages
// already posted go first. A second call before then just replaces the code.
void Runtime::PostQuit(int code) {
  quitPending_ = true;
  quitCode_ = code;
  PostWake();
}

void Runtime::PostWake() {
  if (wakePending_)
    return;
  wakePending_ = true;
  QCoreApplication::postEvent(this, new QEvent(WakeEventType()));
}

bool Runtime::event(QEvent *e) {
  if (e->type() == WakeEventType()) {
    // Cleared before OnWake so that a PostWake made during the delivery posts a new event;
    // otherwise a nested loop would never be woken.
    wakePending_ = false;
    OnWake();
    return true;
  }
  return QObject::event(e);
}

// One posted message per wake, so that a modal loop started by a handler keeps taking the
// messages behind it.
void Runtime::OnWake() {
  if (pending_)
    return; // RethrowPending wakes the queue again
  if (InnermostLoop() == ContextKind::Pump)
    return; // the pump takes only what waited when it began, and wakes the queue when done
  if (!queue_.empty()) {
    // Copied out and popped first, because the handler may post to the queue or run a loop that
    // drains it.
    const Posted p = queue_.front();
    queue_.pop_front();
    // Must precede DeliverPosted, which may not return until a modal loop has ended.
    if (!queue_.empty() || quitPending_)
      PostWake();
    DeliverPosted(p.target, p.m);
  } else if (quitPending_) {
    HandleQuit();
  }
  FlushCondemned(true);
}

void Runtime::DeliverPosted(Handle target, const Message &m) {
  // While a menu is open it takes the keys posted to any window, as the system's menu loop does
  // (the program posts Enter there to choose the highlighted item).
  if (m.msg == WM_KEYDOWN)
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
      if (const int key = QtKeyOf(static_cast<int>(m.wParam))) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &release);
        return;
      }
  Window *w = FindWindow(target);
  if (!w)
    return; // the window went away after the message was posted
  Guarded([&] {
    if (PreTranslate(*w, m))
      return;
    // Looked up again because PreTranslate may have destroyed the window.
    if (Window *again = FindWindow(target))
      again->Dispatch(m);
  });
}

// Ends every Main, Modal and System loop at once, a modal one with IDCANCEL. quitPending_ stays
// set until RunMainLoop collects the code, so a modal loop started meanwhile is ended too.
void Runtime::HandleQuit() {
  const ContextKind inner = InnermostLoop();
  if (inner == ContextKind::Pump)
    return; // the pump leaves the quit to the loop that runs it
  for (Context *c : contexts_) {
    if (c->kind == ContextKind::Pump || c->kind == ContextKind::Sync || c->ended)
      continue;
    c->ended = true;
    if (c->kind == ContextKind::Modal)
      c->result = IDCANCEL;
    if (c->exit)
      c->exit();
  }
}

// Sync contexts run no loop and are passed over: with Main, Modal, Sync on the stack the answer is
// Modal. With no loop at all it is Main.
ContextKind Runtime::InnermostLoop() const {
  for (auto it = contexts_.rbegin(); it != contexts_.rend(); ++it)
    if ((*it)->kind != ContextKind::Sync)
      return (*it)->kind;
  return ContextKind::Main;
}

// A Sync context on top keeps the exception in its own error field. Otherwise it goes to pending_
// and the top loop is told to exit, so that RethrowPending can throw outside Qt's code. Only the
// first exception is kept in either place.
void Runtime::StoreException(std::exception_ptr e) {
  Context *top = contexts_.empty() ? nullptr : contexts_.back();
  if (top && top->kind == ContextKind::Sync) {
    if (!top->error)
      top->error = e;
    return;
  }
  if (!pending_)
    pending_ = e;
  if (top && top->exit)
    top->exit();
}

void Runtime::RethrowPending() {
  if (!pending_)
    return;
  std::exception_ptr e = pending_;
  pending_ = nullptr;
  // OnWake drops wakes while pending_ is set, so what is still queued needs a fresh one.
  if (!queue_.empty() || quitPending_)
    PostWake();
  std::rethrow_exception(e);
}

// True means the message was consumed and must not be dispatched. A System loop gets its messages
// unfiltered.
bool Runtime::PreTranslate(Window &target, const Message &m) {
  if (InnermostLoop() == ContextKind::System)
    return false;
  if (Application *app = Application::Current())
    return app->ProcessAppMsg(target, m);
  return PreProcessChain(target, m);
}

int Runtime::RunMainLoop() {
  RethrowPending();
  QEventLoop loop;
  Context c{ContextKind::Main, [&loop] { loop.exit(0); }};
  contexts_.push_back(&c);
  if (!queue_.empty() || quitPending_)
    PostWake();
  if (!c.ended)
    loop.exec();
  contexts_.erase(std::find(contexts_.begin(), contexts_.end(), &c));
  RethrowPending();
  // The quit is used up here, so a later RunMainLoop does not end at once. After PostQuit(3) this
  // returns 3; a loop that ended without a quit gives 0.
  const int code = quitPending_ ? quitCode_ : 0;
  quitPending_ = false;
  quitCode_ = 0;
  return code;
}

// Disables the main window for the duration, but only if it was enabled, and enables only what it
// disabled. With two nested modal loops the inner one finds it disabled already and leaves it so;
// the outer one restores it.
int Runtime::RunModalLoop(Window *modalWindow) {
  RethrowPending();
  QEventLoop loop;
  Context c{ContextKind::Modal, [&loop] { loop.exit(0); }};
  // Registered before any handler runs, so that an EndModalLoop called from WM_ENABLE or from
  // ModalBegins finds this loop.
  contexts_.push_back(&c);
  auto leave = [&] { contexts_.erase(std::find(contexts_.begin(), contexts_.end(), &c)); };
  Application *app = Application::Current();
  Window *main = app ? app->GetMainWindow() : nullptr;
  Handle disabledMain = 0;
  if (main && main != modalWindow && main->IsEnabled()) {
    // Kept as a handle, since the main window may be destroyed while the loop runs.
    disabledMain = main->GetHandle();
    try {
      main->Enable(false); // its WM_ENABLE handler may already end this loop
    } catch (...) {
      leave();
      throw;
    }
  }
  if (modalWindow && !c.ended) {
    try {
      ModalBegins(*modalWindow);
    } catch (...) {
      leave();
      if (Window *m = FindWindow(disabledMain))
        m->Enable(true);
      throw;
    }
  }
  if (!queue_.empty() || quitPending_)
    PostWake();
  // QEventLoop::exit has no effect before exec starts, so an early end is known only from c.ended.
  if (!c.ended)
    loop.exec();
  leave();
  // Comes before RethrowPending, which may throw and would leave the main window disabled.
  if (Window *m = FindWindow(disabledMain))
    m->Enable(true);
  RethrowPending();
  return c.result;
}

void Runtime::ModalBegins(Window &window) {
  if (Application *app = Application::Current())
    app->RunModalHandlers(window);
}

// Ends the innermost modal loop, even with a Pump or System context above it, which must return
// first. With modal A and then B running, the code goes to B and A runs on. Without a modal loop
// nothing happens.
void Runtime::EndModalLoop(int code) {
  for (auto it = contexts_.rbegin(); it != contexts_.rend(); ++it) {
    Context *c = *it;
    if (c->kind != ContextKind::Modal)
      continue;
    c->ended = true;
    c->result = code;
    c->exit();
    return;
  }
}

int Runtime::ModalDepth() const {
  return static_cast<int>(std::count_if(contexts_.begin(), contexts_.end(), [](const Context *c) {
    return c->kind == ContextKind::Modal;
  }));
}

// Stays true while loops are nested in the main one, and turns false as soon as a quit marks it
// ended, before exec returns.
bool Runtime::MainLoopRunning() const {
  return std::any_of(contexts_.begin(), contexts_.end(),
                     [](const Context *c) { return c->kind == ContextKind::Main && !c->ended; });
}

bool Runtime::Pump() {
  RethrowPending();
  Context c{ContextKind::Pump};
  // There is no QEventLoop to leave here, so exit just sets the flag that the delivery loop tests.
  c.exit = [&c] { c.ended = true; };
  contexts_.push_back(&c);
  const std::uint64_t before = deliveries_;
  // Only what was waiting at the start: a handler that posts again cannot keep the pump going.
  for (std::size_t n = queue_.size(); n > 0 && !queue_.empty() && !c.ended && !pending_; --n) {
    // With three messages waiting that each post another, three are delivered and three stay. The
    // count alone is not enough: a modal loop run by a handler may already have emptied the queue.
    const Posted p = queue_.front();
    queue_.pop_front();
    DeliverPosted(p.target, p.m);
  }
  if (!c.ended && !pending_)
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  contexts_.erase(std::find(contexts_.begin(), contexts_.end(), &c));
  FlushCondemned(true); // what was marked outside any message goes now
  // Wakes that arrived during processEvents were ignored by OnWake because a Pump was innermost.
  if (!queue_.empty() || quitPending_)
    PostWake();
  RethrowPending();
  return deliveries_ != before;
}

void Runtime::DeleteDeferred() {
  // Qt deletes these only from a loop it runs itself; inside a message a handler may still
  // hold one.
  if (contexts_.empty())
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Runtime::RunSystemLoop(const std::function<void()> &exec, std::function<void()> exit) {
  RethrowPending();
  Context c{ContextKind::System, std::move(exit)};
  contexts_.push_back(&c);
  if (quitPending_)
    PostWake();
  try {
    exec();
  } catch (...) {
    // contexts_ holds a pointer to the local c, which must be gone before the stack unwinds.
    contexts_.erase(std::find(contexts_.begin(), contexts_.end(), &c));
    throw;
  }
  contexts_.erase(std::find(contexts_.begin(), contexts_.end(), &c));
  RethrowPending();
}

// Records the depth_ at which the window was marked; marking it again changes nothing. At depth 0
// no delivery is running whose end could flush it, so a wake is posted.
void Runtime::Condemn(Window *w) {
  if (!w)
    return;
  for (const Condemned &c : condemned_)
    if (c.window == w)
      return;
  condemned_.push_back({w, depth_});
  if (depth_ == 0)
    PostWake();
}

bool Runtime::HandlerInHand(const Window *w) const {
  for (const Window *h : inHand_)
    if (h && h->IsWithin(w))
      return true;
  return false;
}

// A window marked at depth 2 stays while depth_ is 2 and goes once it has dropped to 1, when the
// delivery that marked it is over. At a wake with depth 0 the mark's depth no longer matters.
// HandlerInHand can hold back either case.
void Runtime::FlushCondemned(bool atWake) {
  for (;;) {
    auto it = std::find_if(condemned_.begin(), condemned_.end(), [&](const Condemned &c) {
      return (c.depth > depth_ || (atWake && depth_ == 0)) && !HandlerInHand(c.window);
    });
    if (it == condemned_.end())
      break;
    // The entry is removed before the delete, and the search starts afresh each time, because the
    // destructor changes condemned_ through Forget.
    Window *w = it->window;
    condemned_.erase(it);
    delete w; // its destructor forgets the children marked with it
  }
  // What a handler in hand spares goes when the delivery running that handler ends.
  for (Condemned &c : condemned_)
    c.depth = std::min(c.depth, depth_);
}

void Runtime::Forget(Window *w) {
  condemned_.erase(std::remove_if(condemned_.begin(), condemned_.end(),
                                  [w](const Condemned &c) { return c.window == w; }),
                   condemned_.end());
  // Blanked, not erased, so the list keeps its length for the handlers still running;
  // HandlerInHand skips the nulls.
  std::replace(inHand_.begin(), inHand_.end(), w, static_cast<Window *>(nullptr));
}

// Replaces a timer with the same window and id; if startTimer fails, the old one is gone too. An
// interval of 0 becomes 1 ms, and the upper bound is the largest value startTimer's int can hold.
// Both maps must change together.
bool Runtime::SetTimer(Handle window, unsigned id, unsigned ms) {
  if (!FindWindow(window))
    return false;
  KillTimer(window, id);
  const int qtId = startTimer(static_cast<int>(std::clamp(ms, 1u, 0x7FFFFFFFu)), Qt::PreciseTimer);
  if (qtId == 0)
    return false;
  timersByQt_[qtId] = {window, id};
  timersByWindow_[{window, id}] = qtId;
  return true;
}

bool Runtime::KillTimer(Handle window, unsigned id) {
  auto it = timersByWindow_.find({window, id});
  if (it == timersByWindow_.end())
    return false;
  killTimer(it->second);
  timersByQt_.erase(it->second);
  timersByWindow_.erase(it);
  return true;
}

void Runtime::KillTimers(Handle window) {
  // Keys sort by window and then id, so {window, 0} is the lowest key this window can have.
  auto it = timersByWindow_.lower_bound({window, 0u});
  while (it != timersByWindow_.end() && it->first.first == window) {
    killTimer(it->second);
    timersByQt_.erase(it->second);
    it = timersByWindow_.erase(it);
  }
}

void Runtime::timerEvent(QTimerEvent *e) {
  auto it = timersByQt_.find(e->timerId());
  if (it == timersByQt_.end())
    return; // killed: nothing more is delivered
  if (pending_)
    return; // the tick comes again once the exception has been handled
  // Copied because the handler may kill the timer, which erases the map entry.
  const TimerRec r = it->second;
  Window *w = FindWindow(r.window);
  if (!w) {
    KillTimer(r.window, r.id);
    return;
  }
  const Message m{WM_TIMER, r.id, 0};
  Guarded([&] {
    if (PreTranslate(*w, m))
      return;
    if (Window *again = FindWindow(r.window))
      again->Dispatch(m);
  });
}

void Runtime::ChangeFocus(Window *w) {
  const Handle old = focus_;
  const Handle now = w ? w->GetHandle() : 0;
  if (old == now)
    return;
  // Set before any message goes out, so handlers already see the new focus.
  focus_ = now;
  if (w && w->GetPeer())
    if (Window *top = WindowPeer::WindowOf(w->GetPeer()->Widget()->window())) {
      if (lastFocusIn_.size() > 64) // dialogs come and go
        std::erase_if(lastFocusIn_, [this](const auto &e) { return !FindWindow(e.first); });
      lastFocusIn_[top->GetHandle()] = now;
    }
  if (Window *o = FindWindow(old))
    o->SendMessage(WM_KILLFOCUS, now, 0);
  // The WM_KILLFOCUS handler may have moved the focus on. If it goes from A to B and A's handler
  // moves it to C, B gets no WM_SETFOCUS from here.
  if (focus_ == now)
    if (Window *n = FindWindow(now))
      n->SendMessage(WM_SETFOCUS, old, 0);
}

void Runtime::OnQtFocusChanged(QObject *now) {
  if (settingFocus_)
    return;
  auto *widget = qobject_cast<QWidget *>(now);
  Window *w = widget ? WindowPeer::WindowOf(widget) : nullptr;
  if (!w || w->GetHandle() == focus_)
    return; // focus went to a widget of no window of ours (a Qt dialog), or nothing changed
  Guarded([&] { ChangeFocus(w); });
}

// The handle may belong to a window destroyed since, as old entries are cleared only when the map
// grows; 0 means none was recorded.
Handle Runtime::LastFocusIn(Handle top) const {
  const auto it = lastFocusIn_.find(top);
  return it == lastFocusIn_.end() ? 0 : it->second;
}

bool Runtime::KeyDown(int vk) const { return keysDown_.count(vk) != 0; }

void Runtime::NoteKey(int vk, bool down) {
  if (down)
    keysDown_.insert(vk);
  else
    keysDown_.erase(vk);
}

void Runtime::OnIdle() {
  static bool inIdle = false;
  // An idle handler that runs a loop brings the dispatcher back here, and inIdle stops it from
  // nesting.
  if (inIdle || pending_)
    return;
  const ContextKind inner = InnermostLoop();
  if (inner != ContextKind::Main && inner != ContextKind::Modal)
    return;
  Application *app = Application::Current();
  if (!app)
    return;
  inIdle = true;
  Guarded([app] { app->RunIdleHandlers(); });
  inIdle = false;
}

} // namespace platform::detail
