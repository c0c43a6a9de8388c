/*
 * Tracks the current application object and passes loops, pumping and deferred deletion on to the
 * one detail::Runtime. The object itself holds the main window pointer, the exception hook and two
 * lists of handlers. Constructed applications form a chain through previous_, with the newest in
 * current. Run builds and shows the main window through InitInstance before it enters the main
 * loop.
 */
#include "platform/application.h"

#include "platform/qt/runtime.h"
#include "platform/window.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>

namespace platform {

namespace {
Application *current = nullptr;
}

Application::Application(std::string name, int *argc, char **argv) : name_(std::move(name)) {
  detail::Runtime::Get(argc, argv);
  if (!name_.empty())
    QCoreApplication::setApplicationName(QString::fromStdString(name_));
  previous_ = current;
  current = this;
}

Application::~Application() {
  if (current == this) {
    current = previous_;
    return;
  }
  // Not the newest one: take it out of the chain of earlier applications.
  for (Application *a = current; a; a = a->previous_)
    if (a->previous_ == this) {
      // With A, B and C constructed in that order, destroying B links C to A, so the end of C
      // makes A current and not a destroyed object.
      a->previous_ = previous_;
      break;
    }
}

Application *Application::Current() { return current; }

void Application::InitMainWindow() {}

void Application::InitInstance() {
  InitMainWindow();
  if (mainWindow_ && mainWindow_->Create())
    mainWindow_->Show(showCommand_);
}

int Application::Run() {
  try {
    // Inside the try, so an exception thrown while the main window is built reaches the hook too.
    InitInstance();
    return detail::Runtime::Get().RunMainLoop();
  } catch (...) {
    if (!exceptionHook_)
      throw;
    exceptionHook_(std::current_exception());
    return 0;
  }
}

void Application::Quit(int code) { PostQuitMessage(code); }

int Application::RunModalLoop(Window *modalWindow) {
  return detail::Runtime::Get().RunModalLoop(modalWindow);
}

void Application::EndModalLoop(int code) { detail::Runtime::Get().EndModalLoop(code); }

int Application::ModalDepth() const { return detail::Runtime::Get().ModalDepth(); }

bool Application::PumpWaitingMessages() { return detail::Runtime::Get().Pump(); }

void Application::DeleteDestroyedPeers() { detail::Runtime::Get().DeleteDeferred(); }

void Application::DeleteAfterMessage(Window *window) { detail::Runtime::Get().Condemn(window); }

int Application::AddIdleHandler(std::function<void()> handler) {
  // Both handler lists draw from this counter, so an id names one handler across the two and
  // removing it from the wrong list matches nothing.
  const int id = nextHandlerId_++;
  idleHandlers_.emplace_back(id, std::move(handler));
  return id;
}

void Application::RemoveIdleHandler(int id) {
  idleHandlers_.erase(std::remove_if(idleHandlers_.begin(), idleHandlers_.end(),
                                     [id](const auto &h) { return h.first == id; }),
                      idleHandlers_.end());
}

void Application::RunIdleHandlers() {
  // A handler may add or remove handlers: run a copy.
  const auto handlers = idleHandlers_;
  for (const auto &h : handlers)
    h.second();
}

int Application::AddModalHandler(std::function<void(Window &)> handler) {
  const int id = nextHandlerId_++;
  modalHandlers_.emplace_back(id, std::move(handler));
  return id;
}

void Application::RemoveModalHandler(int id) {
  std::erase_if(modalHandlers_, [id](const auto &h) { return h.first == id; });
}

void Application::RunModalHandlers(Window &window) {
  // A copy, as in RunIdleHandlers: a handler removed during the round is still called in it, and
  // one added waits for the next.
  const auto handlers = modalHandlers_;
  for (const auto &h : handlers)
    h.second(window);
}

bool Application::ProcessAppMsg(Window &target, const Message &m) {
  return detail::PreProcessChain(target, m);
}

std::optional<LResult> Application::Respond(const Message &) { return std::nullopt; }

bool Application::CanClose() { return mainWindow_ ? mainWindow_->CanClose() : true; }

} // namespace platform
