// The command window's answers to the interpreter's requests: what needs a window or the main
// client; everything else is the session's.

#include "app/cmdwin/cmd_forward.h"
#include "app/cmdwin/cmd_frame.h"

#include "app/cmdwin/grid_input_hooks.h"
#include "app/mdi/window_ids.h"
#include "base/text/new_str.h"
#include "datasets/model/brelix_data.h"
#include "platform/prompter.h"
#include "platform/shell.h"
#include "script/script_request.h"
#include "script/session/named_pipes.h"
#include "ui/dialog/auto_rows.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/input_dialogs.h"
#include "ui/dialog/list_sel_dialog.h"
#include "ui/shell/shell_ids.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

constexpr const char kNotAvailable[] = "Dieser Befehl ist im aktuellen Kontext nicht verfügbar!";

// The program a name starts: a path as given, else the first executable on PATH. errno of the
// failed look-up when there is none.
int FindProgram(const std::string &name, std::string &found) {
  if (name.empty())
    return ENOENT;
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), F_OK) != 0)
      return errno;
    if (::access(name.c_str(), X_OK) != 0)
      return errno;
    found = name;
    return 0;
  }
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  int error = ENOENT;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : std::string(".");
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) {
      found = candidate;
      return 0;
    }
    if (::access(candidate.c_str(), F_OK) == 0)
      error = EACCES;
    start = end + 1;
  }
  return error;
}

// Entry n of a dialog's text list, "" when missing.
const char *Entry(const NewStr *list, int n) {
  const char *e = list && list->text ? list->GetEntry(n) : nullptr;
  return e ? e : "";
}

// The largest number a row of the number dialog takes (rounded, not the largest double).
constexpr double kRowLimit = 1.797693e308;

} // namespace

int32_t ForwardedSubCode(int32_t kind) {
  switch (kind) {
  case 4:
    return 11;
  case 9:
    return 0;
  case 10:
    return 1;
  case 11:
  case 12:
  case 13:
  case 14:
  case 15:
  case 16:
    return kind - 8;
  case 19:
    return 12;
  case 33:
    return 9;
  case 34:
    return 10;
  default:
    return -1;
  }
}

int32_t ForwardToClient(Window *client, Window *owner, int32_t subCode, ScriptRequest &r) {
  ClientRequest c;
  c.kind = subCode;
  c.code = subCode == 1 ? 0 : r.code;
  c.a.word = r.first;
  c.b.word = r.second;
  c.c.word = r.third;
  const LResult answer =
      client ? client->SendMessage(WM_CLIENT_REQUEST, kRequestScript, reinterpret_cast<LParam>(&c))
             : 0;
  if (subCode > 1) {
    r.first = c.a.word;
    r.second = c.b.word;
    r.third = c.c.word;
  }
  if (answer != kRequestHandled) {
    GetPrompter().MessageBox(owner, kNotAvailable, "Fehler:", MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  return c.code;
}

int32_t DescribeWindowNumber(int32_t n) { return n - WindowIdBase(n); }

int32_t CmdFrame::ForwardToClient(int32_t subCode, ScriptRequest &r) {
  return ::ForwardToClient(client_, this, subCode, r);
}

int32_t CmdFrame::HandleRequest(ScriptRequest &r) {
  int32_t answer = 0;
  if (const int32_t sub = ForwardedSubCode(r.kind); sub >= 0) {
    answer = ForwardToClient(sub, r);
  } else {
    switch (r.kind) {
    case ReqMessage:
      Show(SW_RESTORE);
      return SessionRequest(r);
    case 3:
      if (static_cast<int32_t>(r.second) >= 0 && (r.second & 0xFF) >= 3) {
        answer = StartProgram(r);
        break;
      }
      return SessionRequest(r);
    case 7:
      edit_->Clear();
      answer = 1;
      break;
    case 8:
      answer = MessageBoxRequest(r);
      break;
    case 21:
    case 22:
    case 23:
    case 24:
      answer = InputDialog(r);
      break;
    case 32:
      answer = ChoosePipeRequest(r);
      break;
    case ReqDescribe:
      answer = DescribeWindowNumber(static_cast<int32_t>(r.first));
      break;
    default:
      return SessionRequest(r);
    }
  }
  r.code = answer;
  return answer;
}

int32_t CmdFrame::MessageBoxRequest(ScriptRequest &r) {
  Session().NotifyDataChanges();
  const char *text = reinterpret_cast<const char *>(r.first);
  const char *caption = reinterpret_cast<const char *>(r.second);
  const bool owned = (r.code & 2) != 0;
  unsigned style = static_cast<unsigned>(r.third);
  // A box without owner stays on top and keeps new runs out while it is open.
  if (!owned) {
    style |= 0x40000;
    edit_->waitState = 2;
  }
  const int button = GetPrompter().MessageBox(owned ? this : nullptr, text ? text : "",
                                              caption ? caption : "", style);
  if (!owned && edit_->waitState == 2)
    edit_->waitState = 0;
  if (button == IDCANCEL && !(r.code & 1))
    Session().StopRun();
  return button;
}

// EXEC of a program (mode 3, 5-255) or a document (mode 4). Never through a shell: the
// parameter text is split into an argument list.
int32_t CmdFrame::StartProgram(ScriptRequest &r) {
  const int32_t mode = static_cast<int32_t>(r.second) & 0xFF;
  const int32_t option = (static_cast<int32_t>(r.second) >> 8) & 0xFF;
  const char *file = reinterpret_cast<const char *>(r.first);
  const char *params = reinterpret_cast<const char *>(r.third);
  std::string name = file ? file : "";
  if (name.empty())
    return ENOENT;
  ProcessSpec spec;
  if (option & 2) {
    const std::filesystem::path folder = std::filesystem::path(name).parent_path();
    spec.workingDir = folder.string();
  }
  spec.arguments = SplitArguments(params ? params : "");
  spec.wait = (option & 8) != 0;
  std::string program;
  int error = FindProgram(name, program);
  if (mode == 4) {
    // EXEC appends ".exe" to a name without extension: try the bare name on PATH too.
    if (error != 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) {
      const std::string bare = name.substr(0, name.size() - 4);
      if (FindProgram(bare, program) == 0)
        error = 0;
    }
    if (error != 0) {
      // Not a program: a document opens with the desktop's program; it cannot be waited for.
      if (std::filesystem::exists(name))
        return OpenDocument(name) ? 0 : EIO;
      return ENOENT;
    }
  }
  if (error != 0)
    return error;
  spec.program = program;
  const ProcessResult result = StartProcess(spec);
  if (!result.started)
    return ENOENT;
  return 0;
}

// INPUT of numbers (21), an array (22), a data set (23) and a text (24): the dialog over the
// caller's values; Cancel stops the run unless the code field says to keep running.
int32_t CmdFrame::InputDialog(ScriptRequest &r) {
  Session().NotifyDataChanges();
  const NewStr *texts = reinterpret_cast<const NewStr *>(r.first);
  bool confirmed = false;
  if (r.kind == 21) {
    auto **numbers = reinterpret_cast<double **>(r.second);
    const int rows = static_cast<int>(std::clamp<int64_t>(r.third, 0, 10));
    std::vector<double> values(static_cast<size_t>(rows));
    std::vector<AutoEditItem> items(static_cast<size_t>(rows));
    std::vector<AutoEditItem *> list;
    std::vector<std::string> prompts;
    std::vector<AutoLabel> labels;
    prompts.reserve(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
      std::string prompt = Entry(texts, i + 2);
      // A prompt with a single leading "." is a check box (0 or 1).
      const bool check =
          prompt.size() >= 1 && prompt[0] == '.' && (prompt.size() < 2 || prompt[1] != '.');
      if (check)
        prompt.erase(0, 1);
      prompts.push_back(prompt);
      const double v = numbers && numbers[i] ? *numbers[i] : 0.0;
      values[static_cast<size_t>(i)] =
          std::isfinite(v) ? std::clamp(v, -kRowLimit, kRowLimit) : 0.0;
      items[static_cast<size_t>(i)].InitDbl(&values[static_cast<size_t>(i)], -kRowLimit, kRowLimit,
                                            1);
      labels.push_back({prompts.back().c_str(), check ? 1 : 0});
    }
    for (AutoEditItem &item : items)
      list.push_back(&item);
    list.push_back(nullptr);
    labels.push_back({nullptr, 0});
    if (rows > 0) {
      AutoNEditDialog dialog(this, DialogInfo{}, list.data(), labels.data(), Entry(texts, 0));
      dialog.RunModal();
      confirmed = AutoNEditDialog::WasConfirmed();
    }
    if (confirmed)
      for (int i = 0; i < rows; ++i)
        if (numbers && numbers[i])
          *numbers[i] = values[static_cast<size_t>(i)];
  } else if (r.kind == 22 || r.kind == 23) {
    // The second text, when there is one, is the dialog's help.
    const char *help = *Entry(texts, 1) ? Entry(texts, 1) : nullptr;
    auto *array = r.kind == 22 ? reinterpret_cast<Arry *>(r.third) : nullptr;
    auto *set = r.kind == 23 ? reinterpret_cast<BrelixData *>(r.third) : nullptr;
    if (array || set) {
      const GridInputHooks &hooks = TheGridInputHooks();
      assert(hooks.edit && "RegisterGridInputHooks was not called");
      if (hooks.edit)
        confirmed = hooks.edit(this, Entry(texts, 0), Entry(texts, 2), array,
                               static_cast<d2DSet *>(set), help);
      else
        GetPrompter().MessageBox(this, kNotAvailable, "Fehler:", MB_OK | MB_ICONEXCLAMATION);
    }
  } else {
    NewStr *text = reinterpret_cast<NewStr *>(r.third);
    NewStr edited;
    edited.Assign(text && text->text ? text->text : "");
    TxtInputDialog dialog(this, Entry(texts, 0), Entry(texts, 2), edited);
    confirmed = dialog.RunModal() == IDOK;
    if (confirmed && text)
      text->Assign(edited.text ? edited.text : "");
  }
  if (!confirmed && r.code == 0)
    Session().StopRun();
  return confirmed ? 1 : 0;
}

// OPENDLG / SAVEDLG with a pipe path: the pipes of the name's pipe directory in the selection
// dialog; the bare name of the one chosen, an empty name when cancelled.
int32_t CmdFrame::ChoosePipeRequest(ScriptRequest &r) {
  Session().NotifyDataChanges();
  NewStr *name = reinterpret_cast<NewStr *>(r.first);
  const char *caption = reinterpret_cast<const char *>(r.second);
  NewStr list;
  ListPipes(list, PipeDirectoryOf(name && name->text ? name->text : ""));
  const char *pipes = list.text ? list.text : "";
  std::vector<std::string> entries;
  for (const char *p = pipes; *p;) {
    const char *end = std::strchr(p, '\n');
    entries.emplace_back(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
    p = end ? end + 1 : p + std::strlen(p);
  }
  StringListGenerator generator(0, 0, '\n', pipes);
  IndexList chosen;
  ListSelDialog dialog(this, chosen, generator, caption, "Pipe auswählen:", 0, kListSelSingle);
  const bool ok = dialog.RunModal() == IDOK && chosen.count > 0 && chosen.At(0) >= 0 &&
                  static_cast<size_t>(chosen.At(0)) < entries.size();
  if (name)
    name->Assign(ok ? entries[static_cast<size_t>(chosen.At(0))].c_str() : "");
  if (!ok && !(r.code & 1))
    Session().StopRun();
  return ok ? 1 : 0;
}
