// Test-only driver: runs one command file without a command window, writes its output to
// standard output and exits with the run's outcome: 0 when the file ran to its end, 1 when a
// statement or a block mark failed or the file could not be opened, 2 for a wrong call.
// Options before the file, "--open=KIND" (image, plot, command; repeatable), first open an empty
// window of that kind in the main client, as its menu command would; the command window also
// becomes the file's THIS, as when it runs the file.
// Nothing is ever asked: a prompt or a dialog is refused and counts as a failure. The program's
// main client runs offscreen beside the session, and the requests that belong to it travel there as
// the command window sends them, so data sets, windows and tool buttons answer as in the program.

#include "app/client/brelix.h"
#include "app/cmdwin/cmd_forward.h"
#include "app/frame/dec_mdi_frame.h"
#include "app/mdi/window_kinds.h"
#include "app/shell/brelix_app.h"
#include "platform/application.h"
#include "platform/scripted_prompter.h"
#include "platform/window.h"
#include "script/script_context.h"
#include "script/script_request.h"
#include "script/session/script_session.h"
#include "ui/dialog/hdialog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Counts the error messages the interpreter hands to the session.
class DriverSession : public ScriptSession {
public:
  using ScriptSession::ScriptSession;
  int32_t HandleRequest(ScriptRequest &request) override {
    if (request.kind == 2)
      ++errors;
    if (const int32_t sub = ForwardedSubCode(request.kind); sub >= 0 && client) {
      request.code = ForwardToClient(client, nullptr, sub, request);
      return request.code;
    }
    if (request.kind == ReqDescribe) {
      request.code = DescribeWindowNumber(static_cast<int32_t>(request.first));
      return request.code;
    }
    return ScriptSession::HandleRequest(request);
  }
  int errors = 0;
  Brelix *client = nullptr;
};

// The program's settings go to a folder of the run's own, removed afterwards.
struct PrivateSettings {
  std::filesystem::path dir;
  PrivateSettings() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-run-XXXXXX").string();
    if (::mkdtemp(pattern.data())) {
      dir = pattern;
      std::filesystem::create_directory(dir / "config");
      std::filesystem::create_directory(dir / "system");
      ::setenv("ORVALIS_CONFIG_DIR", (dir / "config").c_str(), 1);
      ::setenv("ORVALIS_SYSTEM_DIR", (dir / "system").c_str(), 1);
    }
  }
  ~PrivateSettings() {
    std::error_code ec;
    if (!dir.empty())
      std::filesystem::remove_all(dir, ec);
  }
};

} // namespace

// The window kind an --open option names.
bool KindOfOption(const std::string &arg, WindowKind &kind) {
  static const std::pair<const char *, WindowKind> kinds[] = {
      {"--open=image", WindowKind::Image},
      {"--open=plot", WindowKind::Plot},
      {"--open=command", WindowKind::CommandWindow}};
  for (const auto &[name, k] : kinds)
    if (arg == name) {
      kind = k;
      return true;
    }
  return false;
}

int main(int argc, char **argv) {
  std::vector<WindowKind> open;
  for (int i = 1; i + 1 < argc; ++i) {
    WindowKind kind;
    if (!KindOfOption(argv[i], kind)) {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
    open.push_back(kind);
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [--open=image|plot|command ...] COMMANDFILE\n", argv[0]);
    return 2;
  }
  const char *commandFile = argv[argc - 1];
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  PrivateSettings settings;
  static int argcRun = 1;
  static char name[] = "orvalis";
  static char *argvRun[] = {name, nullptr};
  BrelixApp app(&argcRun, argvRun);
  app.InitMainWindow();
  if (!app.Frame()->Create()) {
    std::fprintf(stderr, "no main window\n");
    return 2;
  }
  platform::ScriptedPrompter prompter;
  bool prompted = false;
  prompter.SetFailureHandler([&prompted](const std::string &what) {
    prompted = true;
    std::fprintf(stderr, "%s\n", what.c_str());
  });
  // A modal dialog is a prompt too: it is cancelled as soon as its loop waits.
  app.AddIdleHandler([&app, &prompted] {
    if (app.ModalDepth() == 0)
      return;
    std::string caption;
    for (platform::Window *w = platform::Window::GetFocus(); w && caption.empty();
         w = w->GetParent())
      if (dynamic_cast<HDialog *>(w))
        caption = w->GetCaption();
    std::fprintf(stderr, "dialog \"%s\" refused\n", caption.c_str());
    prompted = true;
    app.EndModalLoop(platform::IDCANCEL);
  });
  for (WindowKind kind : open) {
    const WindowKindEntry *entry = FindWindowKind(kind);
    if (!entry || !entry->create || !entry->create(*app.Client())) {
      std::fprintf(stderr, "cannot open a window of kind %d\n", static_cast<int>(kind));
      return 2;
    }
  }
  ScriptEnv env;
  env.SetDataList(&app.Client()->dataSets);
  DriverSession session(&env);
  session.client = app.Client();
  session.SetOutput(
      [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); });
  int32_t result = 0;
  try {
    if (!session.OpenCommandFile(commandFile))
      return 1;
    session.commandFileName = commandFile;
    result = session.RunReader(true, true);
  } catch (const platform::UnexpectedPrompt &) {
    return 1; // already reported by the failure handler
  }
  std::fflush(stdout);
  // A block mark out of place stops the run with its message but no error request.
  return result == kRunEnded && session.errors == 0 && session.FailedStatements() == 0 && !prompted
             ? 0
             : 1;
}
