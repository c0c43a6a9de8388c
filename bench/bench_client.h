#pragma once
// The program's main client for benchmarks that run its commands: made once per process on the
// offscreen Qt platform (unless QT_QPA_PLATFORM says otherwise); null when it cannot be made.
// Benchmarks that need only an application take the program's too (EnsureApplication): a plain
// one made first would leave no room for the client of the benchmarks after them.

#include "app/client/brelix.h"
#include "app/frame/dec_mdi_frame.h"
#include "app/shell/brelix_app.h"
#include "platform/application.h"

#include <cstdlib>

inline Brelix *EnsureClient() {
  if (BrelixApp *app = BrelixApp::Instance())
    return app->Client();
  if (platform::Application::Current())
    return nullptr;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "orvalis";
  static char *argv[] = {name, nullptr};
  static BrelixApp *app = new BrelixApp(&argc, argv);
  app->InitMainWindow();
  if (!app->Frame()->Create())
    return nullptr;
  return app->Client();
}

inline void EnsureApplication() { EnsureClient(); }
