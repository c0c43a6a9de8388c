// The client's recent lists of section "Client" and their commands: recent data files
// (15900-15912, then "Bereinigen"), their folders (15920-15942, then "&Suchen", "S&ortieren",
// "Be&reinigen") and recent projects (15950-15962, then "Be&reinigen").

#include "app/client/brelix.h"

#include "app/client/file_filters.h"
#include "app/client/import_request.h"
#include "platform/prompter.h"
#include "ui/files/recent_lists.h"
#include "ui/progress/msg_box.h"
#include "ui/settings/open_settings_key.h"
#include "ui/settings/settings_key.h"
#include "ui/shell/child_messages.h"

#include <cstdio>
#include <filesystem>

using namespace platform;

namespace {

// Names are kept whole up to the longest path the system opens.
constexpr int kNameLength = 4096;

} // namespace

// The client is set up once per run and owns section "Client": its lists always take the
// section it opens (a list left from an earlier client would hold a stale one).
void Brelix::AttachRecentLists(std::unique_ptr<SettingsKey> key) {
  recentDirs.Setup(OpenSettingsKey(this, "Client"), "MRU%dDir", 20, kNameLength);
  recentProjects.Setup(OpenSettingsKey(this, "Client"), "MRU%dPrj", 10, kNameLength);
  recentFiles.Setup(key.release(), "MRU%dFile", 10, kNameLength);
}

bool Brelix::OpenRecentDirectory(int id) {
  std::string folder;
  if (!RecentLists::Instance().ResolveDir(this, 0, id, folder) || folder.empty())
    return false;
  // The import name shows the folder in the dialog and keeps what it held when cancelled.
  const FName kept(importName);
  importName.SetDirectory(folder.c_str());
  importName.SetInitialDir(folder.c_str());
  if (importName.Filter().empty())
    importName.SetFilter(kImportFilter);
  importName.SetOwner(this);
  if (importName.AskSaveName(SaveChooseExisting | SaveOpenAtOnce, "Datei-Import") == 0) {
    importName = kept;
    return false;
  }
  const std::string file = importName.Text();
  recentFiles.Add(file.c_str());
  return ImportNamedFile(0, file.c_str(), kImportAskTarget) > 0;
}

bool Brelix::HandleRecentCommand(int id) {
  RecentLists &lists = RecentLists::Instance();
  std::string out;
  if (id >= kCmRecentFileFirst && id <= kCmRecentFileLast + 1) {
    if (id - kCmRecentFileFirst > recentFiles.Count())
      return false;
    if (lists.ResolveFile(this, 0, id, out)) {
      recentFiles.Add(out.c_str());
      ImportNamedFile(0, out.c_str(), kImportAskTarget);
    }
    return true;
  }
  if (id >= kCmRecentDirFirst && id <= kCmRecentDirLast + 3) {
    if (id - kCmRecentDirFirst >= recentDirs.Count() + 3)
      return false;
    OpenRecentDirectory(id);
    return true;
  }
  if (id >= kCmRecentProjectFirst && id <= kCmRecentProjectLast + 1) {
    if (id - kCmRecentProjectFirst > recentProjects.Count())
      return false;
    if (lists.ResolveFile(this, RecentLists::kProjects, id, out))
      OpenProject(out.c_str(), false);
    return true;
  }
  return false;
}

int Brelix::HandleRecentFileCommand(WParam wParam) {
  const int id = kCmRecentFileFirst + static_cast<int>(wParam & 0xFF);
  const bool file = id >= kCmRecentFileFirst && id <= kCmRecentFileLast + 1;
  const bool dir = id >= kCmRecentDirFirst && id <= kCmRecentDirLast + 3;
  if (!file && !dir)
    return 0;
  return HandleRecentCommand(id) ? 1 : 0;
}
