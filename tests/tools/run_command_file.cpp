// Test-only driver: runs one command file without a command window, writes its output to
// standard output and exits with the run's outcome: 0 when the file ran to its end, 1 when a
// statement or a block mark failed or the file could not be opened, 2 for a wrong call.
// Options before the file, "--open=KIND" (image, plot, command; repeatable), first open an empty
// window of that kind in the main client, as its menu command would; the command window also
// becomes the file's THIS, as when it runs the file.
// "--answer=KIND:VALUE" scripts the answer of the next prompt of its kind, in order: "save:PATH"
// and "open:PATH" the file dialogs, "box:N" a message box's button, "text:VALUE" the text typed
// into the next text or number prompt (INPUT), "dialog:N" ends the next
// modal dialog with button N as its OK or Cancel would (also one in the system's dialog loop,
// such as the question whether to append to a file that exists). "--command=ID" sends menu command
// ID to the client's current window after the file ran (a save of a plot asks its file and
// comment). Nothing else is ever asked: an unscripted prompt or dialog is refused and counts as a
// failure, and so does an answer no prompt took. The program's main client runs offscreen beside
// the session, and the requests that belong to it travel there as the command window sends them, so
// data sets, windows and tool buttons answer as in the program.

#include "app/client/brelix.h"
#include "app/cmdwin/cmd_forward.h"
#include "app/frame/dec_mdi_frame.h"
#include "app/mdi/dmdi_child.h"
#include "app/mdi/window_kinds.h"
#include "app/shell/brelix_app.h"
#include "image/raw/raw_reader_install.h"
#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/scripted_prompter.h"
#include "platform/settings_store.h"
#include "platform/window.h"
#include "script/script_context.h"
#include "script/script_request.h"
#include "script/session/script_session.h"
#include "ui/settings/ini_import.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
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
      // The spreadsheet office's bridge lies in the system folder.
      std::error_code ec;
      std::filesystem::copy_file(
          SystemDirBeside(std::filesystem::read_symlink("/proc/self/exe", ec)) + "/calc_bridge.py",
          dir / "system" / "calc_bridge.py", ec);
    }
  }
  ~PrivateSettings() {
    std::error_code ec;
    if (!dir.empty())
      std::filesystem::remove_all(dir, ec);
  }
};

// The dialog that runs in the system's loop below w, the innermost (made last) of nested ones;
// such a dialog need not hold the focus.
platform::Dialog *InnermostExecuting(platform::Window *w) {
  if (!w)
    return nullptr;
  platform::Dialog *found = nullptr;
  if (auto *d = dynamic_cast<platform::Dialog *>(w); d && d->IsExecuting())
    found = d;
  for (platform::Window *child : w->GetChildren())
    if (platform::Dialog *d = InnermostExecuting(child))
      found = d;
  return found;
}

// Calls its check on every tick of a timer, which also runs inside the system's dialog loop.
class DialogWatch : public platform::Window {
public:
  explicit DialogWatch(std::function<void()> check) : check_(std::move(check)) {
    if (Create())
      SetTimer(1, 20);
  }
  ~DialogWatch() override { Destroy(); }
  std::optional<platform::LResult> Respond(const platform::Message &m) override {
    if (m.msg != platform::WM_TIMER)
      return Window::Respond(m);
    check_();
    return 0;
  }

private:
  std::function<void()> check_;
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

// The scripted answers and the commands after the run.
struct Script {
  std::vector<std::pair<std::string, std::string>> answers; // kind, value
  std::deque<int> dialogButtons;
  std::vector<int> commands;
};

bool ScriptOption(const std::string &arg, Script &script) {
  const std::string answer = "--answer=", command = "--command=";
  if (arg.rfind(command, 0) == 0) {
    script.commands.push_back(std::atoi(arg.c_str() + command.size()));
    return script.commands.back() > 0;
  }
  if (arg.rfind(answer, 0) != 0)
    return false;
  const std::string rest = arg.substr(answer.size());
  const size_t colon = rest.find(':');
  if (colon == std::string::npos)
    return false;
  const std::string kind = rest.substr(0, colon), value = rest.substr(colon + 1);
  if (kind == "dialog")
    script.dialogButtons.push_back(std::atoi(value.c_str()));
  else if (kind == "save" || kind == "open" || kind == "box" || kind == "text")
    script.answers.emplace_back(kind, value);
  else
    return false;
  return true;
}

void ScriptPrompter(platform::ScriptedPrompter &prompter, const Script &script) {
  for (const auto &[kind, value] : script.answers) {
    if (kind == "box") {
      prompter.AnswerMessageBox(std::atoi(value.c_str()));
      continue;
    }
    if (kind == "text") {
      prompter.AnswerText(value);
      continue;
    }
    const std::filesystem::path path(value);
    platform::FileDialogResult file{path.parent_path().string(), {path.filename().string()}};
    if (kind == "save")
      prompter.AnswerSaveFile(file);
    else
      prompter.AnswerOpenFile(file);
  }
}

int main(int argc, char **argv) {
  std::vector<WindowKind> open;
  Script script;
  for (int i = 1; i + 1 < argc; ++i) {
    WindowKind kind;
    if (KindOfOption(argv[i], kind)) {
      open.push_back(kind);
    } else if (!ScriptOption(argv[i], script)) {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s [--open=image|plot|command ...] [--answer=KIND:VALUE ...] "
                 "[--command=ID ...] COMMANDFILE\n",
                 argv[0]);
    return 2;
  }
  const char *commandFile = argv[argc - 1];
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  PrivateSettings settings;
  static int argcRun = 1;
  static char name[] = "orvalis";
  static char *argvRun[] = {name, nullptr};
  BrelixApp app(&argcRun, argvRun);
  InstallRawFileReader(); // as the program's main does
  {
    // As the program starts: one rewrite of the settings file.
    const platform::SettingsStore::Batch startup;
    app.InitMainWindow();
    if (!app.Frame()->Create()) {
      std::fprintf(stderr, "no main window\n");
      return 2;
    }
  }
  platform::ScriptedPrompter prompter;
  ScriptPrompter(prompter, script);
  bool prompted = false;
  prompter.SetFailureHandler([&prompted](const std::string &what) {
    prompted = true;
    std::fprintf(stderr, "%s\n", what.c_str());
  });
  // A modal dialog is a prompt too: it is cancelled as soon as its loop waits. The application's
  // modal loop reports idle; a dialog in the system's loop (a nested one, or a question such as
  // whether to append to an existing file) only gets the watch's timer.
  const auto answer = [&app, &prompted, &script](bool systemLoop) {
    platform::Dialog *dialog = nullptr;
    if (systemLoop)
      dialog = InnermostExecuting(app.GetMainWindow());
    else
      for (platform::Window *w = platform::Window::GetFocus(); w && !dialog; w = w->GetParent())
        dialog = dynamic_cast<platform::Dialog *>(w);
    if (systemLoop ? !dialog : app.ModalDepth() == 0)
      return;
    if (dialog && !script.dialogButtons.empty()) {
      // Pressed as a person would, so the dialog stores what it shows.
      const int button = script.dialogButtons.front();
      script.dialogButtons.pop_front();
      dialog->SendMessage(platform::WM_COMMAND,
                          platform::CommandWParam(button, platform::BN_CLICKED), 0);
      return;
    }
    std::fprintf(stderr, "dialog \"%s\" refused\n", dialog ? dialog->GetCaption().c_str() : "");
    prompted = true;
    if (systemLoop)
      dialog->EndDialog(platform::IDCANCEL);
    else
      app.EndModalLoop(platform::IDCANCEL);
  };
  app.AddIdleHandler([&answer] { answer(false); });
  DialogWatch watch([&answer] { answer(true); });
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
  try {
    for (int id : script.commands) {
      DMDIChild *window = app.Client()->FindChildById(app.Client()->CurrentWindowNumber());
      platform::Window *target = window ? window->GetClientWindow() : nullptr;
      if (!target) {
        std::fprintf(stderr, "no window for command %d\n", id);
        return 1;
      }
      target->SendMessage(platform::WM_COMMAND, platform::CommandWParam(id, 0), 0);
    }
  } catch (const platform::UnexpectedPrompt &) {
    return 1;
  }
  if (prompter.PendingAnswers() > 0 || !script.dialogButtons.empty()) {
    std::fprintf(stderr, "answers left that no prompt took\n");
    return 1;
  }
  std::fflush(stdout);
  // A block mark out of place stops the run with its message but no error request.
  return result == kRunEnded && session.errors == 0 && session.FailedStatements() == 0 && !prompted
             ? 0
             : 1;
}
