#pragma once
// Helpers of the toolkit's tests: a scripted prompter of the test's own, a recording help sink,
// pumping until a condition holds, and a dialog template registered under an id.

#include "platform/application.h"
#include "platform/help.h"
#include "platform/scripted_prompter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace uitest {

// Installed for the test's lifetime; prompts it did not script fail the test.
class Prompts : public platform::ScriptedPrompter {
public:
  Prompts() {
    SetFailureHandler([](const std::string &what) { ADD_FAILURE() << what; });
  }
};

class HelpCapture {
public:
  HelpCapture() : previous_(platform::SetHelpSink(&sink)) {}
  ~HelpCapture() { platform::SetHelpSink(previous_); }
  platform::RecordingHelpSink sink;

private:
  platform::HelpSink *previous_;
};

// Pumps messages until done() or the time is up; answers done().
inline bool PumpUntil(const std::function<bool()> &done, int ms = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < end)
    platform::Application::Current()->PumpWaitingMessages();
  return done();
}

inline void Pump(int rounds = 5) {
  for (int i = 0; i < rounds; ++i)
    platform::Application::Current()->PumpWaitingMessages();
}

} // namespace uitest
