#pragma once
// The application object: builds the main client and the main frame, runs the message loop,
// keeps the context-help mode, saves every window's settings when the program closes and
// makes a crash save when an exception escapes the loop.

#include "platform/application.h"
#include "ui/shell/shell_ids.h"

#include <functional>
#include <string>

class Brelix;
class DecMDIFrame;

class BrelixApp : public platform::Application {
public:
  // argc and argv are those of the process (they must live as long as it).
  BrelixApp(int *argc, char **argv);
  ~BrelixApp() override;

  static BrelixApp *Instance();
  Brelix *Client() const { return client_; }
  DecMDIFrame *Frame() const { return frame_; }
  int Argc() const { return argc_; }
  char **Argv() const { return argv_; }

  bool ContextHelpMode() const { return contextHelpMode_; }
  void EnterContextHelpMode();
  void LeaveContextHelpMode();

  bool ProcessAppMsg(platform::Window &target, const platform::Message &m) override;
  std::optional<platform::LResult> Respond(const platform::Message &m) override;
  bool CanClose() override;

  // Builds client and frame (what the loop does first); public for tests that drive the
  // application without running its loop.
  void InitMainWindow() override;
  void InitInstance() override;

  // The handler of an exception that escaped the loop: crash save, then for the program's own
  // errors a box "Unbehandelte Exception:" with the message.
  void HandleEscapedException(std::exception_ptr error);

private:
  int argc_ = 0;
  char **argv_ = nullptr;
  Brelix *client_ = nullptr;
  DecMDIFrame *frame_ = nullptr;
  bool contextHelpMode_ = false;
  bool helpCursorLoaded_ = false;
};

// The program: floating-point set-up, the application object, the clipboard formats, the
// message loop; returns the loop's exit code, 0 after an escaped exception. beforeLoop, when
// given, gets the application just before its loop starts (benchmarks watch the start-up
// through it).
int OrvalisMain(int argc, char **argv, const std::function<void(BrelixApp &)> &beforeLoop = {});
