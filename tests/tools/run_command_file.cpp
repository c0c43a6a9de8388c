// Test-only driver: runs one command file without a window, writes its output to standard
// output and exits with the run's outcome: 0 when the file ran to its end, 1 when a statement
// failed or the file could not be opened, 2 for a wrong call. Nothing is ever asked: a prompt
// is refused and counts as a failure.

#include "platform/application.h"
#include "platform/scripted_prompter.h"
#include "script/script_request.h"
#include "script/session/script_session.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Counts the error messages the interpreter hands to the session.
class DriverSession : public ScriptSession {
public:
  int32_t HandleRequest(ScriptRequest &request) override {
    if (request.kind == 2)
      ++errors;
    return ScriptSession::HandleRequest(request);
  }
  int errors = 0;
};

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s COMMANDFILE\n", argv[0]);
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::Application app("OrvalisRun");
  platform::ScriptedPrompter prompter;
  bool prompted = false;
  prompter.SetFailureHandler([&prompted](const std::string &what) {
    prompted = true;
    std::fprintf(stderr, "%s\n", what.c_str());
  });
  DriverSession session;
  session.SetOutput(
      [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); });
  int32_t result = 0;
  try {
    if (!session.OpenCommandFile(argv[1]))
      return 1;
    session.commandFileName = argv[1];
    result = session.RunReader(true, true);
  } catch (const platform::UnexpectedPrompt &) {
    return 1; // already reported by the failure handler
  }
  std::fflush(stdout);
  return result == kRunEnded && session.errors == 0 && !prompted ? 0 : 1;
}
