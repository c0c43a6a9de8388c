#pragma once
// The application: main window, message loop, modal loops, the pump that long loops call,
// deferred deletion of windows and the hook for exceptions that escape the loop.
//
// One application object is current at a time; constructing another makes it current until it
// is destroyed (tests use this to put their own application in place). The first application
// starts Qt and resets LC_NUMERIC to "C" right after, so numbers are read and written with a
// decimal point whatever the user's locale.
//
// Every message that comes from the loop (posted messages, timer ticks, input) first passes the
// application's pre-translation (ProcessAppMsg), in the main loop, in modal loops and in the
// pump alike; Qt's own modal dialogs (message boxes, file dialogs) run a loop of the system
// without it.
//
// An exception that leaves a handler called from a loop ends that loop and is thrown again
// where the loop was entered (RunModalLoop, PumpWaitingMessages, a prompt), so it travels up the
// program's own frames as if the handler had been called directly; at Run it goes to the
// exception hook.

#include "platform/messages.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include <utility>
#include <vector>

namespace platform {

class Window;
namespace detail {
class Runtime;
}

class Application {
public:
  // argc and argv go to Qt when this is the first application of the process; they must live
  // as long as the process.
  explicit Application(std::string name = {}, int *argc = nullptr, char **argv = nullptr);
  virtual ~Application();
  Application(const Application &) = delete;
  Application &operator=(const Application &) = delete;

  static Application *Current();

  const std::string &GetName() const { return name_; }
  Window *GetMainWindow() const { return mainWindow_; }
  void SetMainWindow(Window *window) { mainWindow_ = window; }
  // The show command for the main window (SW_...), used by InitInstance.
  int GetShowCommand() const { return showCommand_; }
  void SetShowCommand(int command) { showCommand_ = command; }

  // InitInstance, then the message loop until a quit request; returns the quit code. An
  // exception that escapes goes to the exception hook and Run returns 0 (without a hook it is
  // thrown on).
  int Run();
  // PostQuitMessage.
  void Quit(int code = 0);

  // A nested loop with the main window disabled (unless it is modalWindow itself); returns the
  // code given to EndModalLoop, or IDCANCEL when a quit request ends it (the quit stays pending
  // for the outer loops). The main window is enabled again afterwards when it was before.
  int RunModalLoop(Window *modalWindow);
  // Ends the innermost modal loop with code (also before that loop has begun to wait).
  void EndModalLoop(int code);
  // Number of modal loops running.
  int ModalDepth() const;

  // Delivers every message that was waiting when called, then whatever Qt has waiting (timer
  // ticks, input); messages posted meanwhile wait for the next round. A quit request is left
  // pending for the loop that runs the pump. True when at least one message was delivered.
  bool PumpWaitingMessages();
  // Deletes the toolkit objects of destroyed windows, which the toolkit leaves to an event loop
  // of its own. For drivers that run without the main loop (test and fuzz programs), between
  // their steps; inside a message it does nothing.
  void DeleteDestroyedPeers();

  // Deletes the window object once the message in hand has been handled (at once when no
  // message is being handled, as soon as the loop runs again).
  void DeleteAfterMessage(Window *window);

  using ExceptionHook = std::function<void(std::exception_ptr)>;
  void SetExceptionHook(ExceptionHook hook) { exceptionHook_ = std::move(hook); }

  // Called when a loop of the application (main or modal) runs out of messages.
  int AddIdleHandler(std::function<void()> handler);
  void RemoveIdleHandler(int id);
  // Called when a modal loop begins (the application's or the system's dialog loop), with the
  // window it runs for, before the loop takes its first message. A dialog that ends on its own
  // (a job) may be gone before any timer ticks; this is where a test learns that it came.
  int AddModalHandler(std::function<void(Window &)> handler);
  void RemoveModalHandler(int id);

  // Pre-translation of a message from the loop, before it is delivered to target; true
  // consumes it. The base asks target and its ancestors (Window::PreProcessMessage).
  virtual bool ProcessAppMsg(Window &target, const Message &m);
  // The application's response table: commands at the end of the command route, and every
  // message that the main window's tables leave.
  virtual std::optional<LResult> Respond(const Message &m);
  // The close check of the main window; the base asks the main window's CanClose.
  virtual bool CanClose();

protected:
  // Builds the main window object (SetMainWindow); the base does nothing.
  virtual void InitMainWindow();
  // InitMainWindow, then creates the main window and shows it with the show command.
  virtual void InitInstance();

private:
  friend class detail::Runtime;
  void RunIdleHandlers();
  void RunModalHandlers(Window &window);

  std::string name_;
  Window *mainWindow_ = nullptr;
  int showCommand_ = 1; // SW_SHOWNORMAL
  ExceptionHook exceptionHook_;
  Application *previous_ = nullptr;
  std::vector<std::pair<int, std::function<void()>>> idleHandlers_;
  int nextHandlerId_ = 1;
  std::vector<std::pair<int, std::function<void(Window &)>>> modalHandlers_;
};

} // namespace platform
