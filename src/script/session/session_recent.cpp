// The recent command files and folders of the command session (group 1 of the recent lists,
// kept in section "Cmd"): remembering opened files and running a file picked from the lists.

#include "script/session/script_session.h"

#include "platform/prompter.h"
#include "ui/files/recent_lists.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"

#include <string>

namespace {

constexpr int kGroup = 1;
constexpr int kNameLength = 1024;

// The section "Cmd": asked of the windows first, opened directly by a session without one.
SettingsKey *OpenCmdSection(platform::Window *owner) {
  if (SettingsKey *key = OpenSettingsKey(owner, "Cmd"))
    return key;
  return NewSettingsKeyFor(0, reinterpret_cast<platform::LParam>("Cmd"));
}

// The folder part of a name (with its separator) is replaced by dir.
std::string MoveIntoFolder(const std::string &name, const std::string &dir) {
  const std::size_t slash = name.find_last_of("\\/");
  const std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
  if (dir.empty() || dir.back() == '/' || dir.back() == '\\')
    return dir + part;
  return dir + "/" + part;
}

} // namespace

void ScriptSession::AttachRecentLists(platform::Window *owner) {
  RecentLists &lists = RecentLists::Instance();
  RecentMenu &dirs = lists.DirMenu(kGroup);
  if (!dirs.HasList())
    dirs.Setup(OpenCmdSection(owner), "MRU%dDir", 20, kNameLength);
  RecentMenu &files = lists.FileMenu(kGroup);
  if (!files.HasList())
    files.Setup(OpenCmdSection(owner), "MRU%dFile", 10, kNameLength);
}

std::string ScriptSession::LastCommandFolder() {
  AttachRecentLists();
  return RecentLists::Instance().LastFolder(kGroup);
}

bool ScriptSession::OpenCommandFile(const char *name, bool addToRecent) {
  if (Busy() || !OpenCommandFile(name))
    return false;
  if (addToRecent) {
    AttachRecentLists();
    RecentLists::Instance().Add(kGroup, name);
  }
  return true;
}

bool ScriptSession::OpenRecentFile(int command) {
  // Other commands belong to the window around the session.
  if (!IsRecentFileCmd(command) || Busy())
    return false;
  AttachRecentLists();
  std::string name;
  if (!RecentLists::Instance().ResolveFile(nullptr, kGroup, command, name))
    return false;
  if (!OpenCommandFile(name.c_str(), false))
    return false;
  commandFileName = name;
  RunReader(true, false);
  return true;
}

bool ScriptSession::OpenRecentDir(int command) {
  if (Busy())
    return false;
  AttachRecentLists();
  std::string dir;
  if (!RecentLists::Instance().ResolveDir(nullptr, kGroup, command, dir) || dir.empty())
    return false;
  const std::string previous = commandFileName;
  commandFileName = MoveIntoFolder(previous, dir);
  platform::FileDialogSpec spec;
  spec.title = "Befehlsdatei ausführen (*.qcm)";
  spec.filter = "Befehlsdateien (*.qcm, *.txt)|*.qcm;*.txt|Alle Dateien (*.*)|*.*|";
  spec.defaultExt = "qcm";
  spec.initialDir = dir;
  spec.initialName = commandFileName;
  spec.flags = platform::OFN_FILEMUSTEXIST | platform::OFN_HIDEREADONLY;
  const auto answer = platform::GetPrompter().AskOpenFile(nullptr, spec);
  if (!answer || answer->Paths().empty()) {
    commandFileName = previous;
    return false;
  }
  commandFileName = answer->Paths().front();
  if (!OpenCommandFile(commandFileName.c_str(), true))
    return false;
  RunReader(true, false);
  return true;
}
