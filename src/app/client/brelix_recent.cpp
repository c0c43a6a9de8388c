// The client's recent lists of section "Client" and their commands: recent data files
// (15900-15912, then "Bereinigen"), their folders (15920-15942, then "&Suchen", "S&ortieren",
// "Be&reinigen") and recent projects (15950-15962, then "Be&reinigen").

#include "app/client/brelix.h"

#include "app/mdi/child_messages.h"
#include "app/settings/open_settings_key.h"
#include "app/settings/settings_key.h"
#include "platform/prompter.h"
#include "ui/progress/msg_box.h"

#include <cstdio>
#include <filesystem>

using namespace platform;

namespace {

constexpr int kNameLength = 1024;

const char kImportFilter[] =
    "Textdateien (*.txt, *.asc, *.csv)|*.txt;*.asc;*.csv|Import-Formate (*.dat)|*.dat|"
    "Transmission (*.trn)|*.trn|Excel Arbeitsmappe (*.xls, *.xlsx)|*.xls;*.xlsx|"
    "Bilddateien (*.bmp, *.png, *.jpg, *.tif, *.avi, *.qim)|"
    "*.bmp;*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.fit;*.fits;*.fts;*.avi;*.qim|"
    "Daten-Files (*.xdf)|*.xdf|Alle Dateien (*.*)|*.*|";

bool FileExists(const std::string &name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

bool DirExists(std::string name) {
  if (name.size() > 1 && (name.back() == '/' || name.back() == '\\'))
    name.pop_back();
  std::error_code ec;
  return !name.empty() && std::filesystem::is_directory(name, ec);
}

std::string ExtensionOf(const std::string &name) {
  const std::string ext = std::filesystem::path(name).extension().string();
  return ext.empty() ? ext : ext.substr(1);
}

std::string Ask(const char *format, const std::string &name) {
  std::string text(format);
  const std::size_t at = text.find("%s");
  if (at != std::string::npos)
    text.replace(at, 2, name);
  return text;
}

// The action code of section "Links" for a file's extension (0 when none).
int LinkCode(Window *owner, const std::string &file) {
  std::unique_ptr<SettingsKey> key(OpenSettingsKey(owner, "Links"));
  return key ? key->ReadInt(ExtensionOf(file).c_str(), 0) : 0;
}

} // namespace

void Brelix::AttachRecentLists(std::unique_ptr<SettingsKey> key) {
  if (!recentDirs.HasList())
    recentDirs.Setup(OpenSettingsKey(this, "Client"), "MRU%dDir", 20, kNameLength);
  if (!recentProjects.HasList())
    recentProjects.Setup(OpenSettingsKey(this, "Client"), "MRU%dPrj", 10, kNameLength);
  if (!recentFiles.HasList() && key)
    recentFiles.Setup(key.release(), "MRU%dFile", 10, kNameLength);
}

bool Brelix::ResolveRecentFile(RecentProfile &list, int index, std::string &out) {
  if (!list.Has(index))
    return false;
  const std::string name = list.Entry();
  if (FileExists(name)) {
    out = name;
    return true;
  }
  const int answer =
      GetPrompter().MessageBox(this,
                               Ask("Die ausgewählte Datei\n\n   %s\n\nkonnte nicht gefunden "
                                   "werden! Möchten Sie nach der Datei suchen?",
                                   name),
                               "Fehler:", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDNO) {
    list.Remove(index);
    return false;
  }
  if (answer != IDYES)
    return false;
  const std::string ext = ExtensionOf(name);
  FileDialogSpec spec;
  spec.title = "Datei suchen:";
  spec.filter = "Gesuchter Dateityp|*." + ext +
                "|Brelix Dateien|*.xdf;*.qgm;*.qcm;*.fmo;*.qim|Optik-Dateien|"
                "*.trn;*.rfl;*.pds;*.spc;*.trd;*.ird;*.pdd;*.ord|Importierbare Dateien "
                "|*.txt;*.asc;*.csv;*.dat;*.bmp;*.xls|Alle Dateien  (*.*)|*.*|";
  spec.initialName = name;
  spec.defaultExt = ext;
  const auto chosen = GetPrompter().AskOpenFile(this, spec);
  if (!chosen || chosen->Paths().empty())
    return false;
  out = chosen->Paths().front();
  list.Add(out.c_str());
  return true;
}

bool Brelix::ResolveRecentDir(int index, std::string &out) {
  const int slots = recentDirs.Count();
  if (index < slots) {
    if (!recentDirs.Has(index))
      return false;
    const std::string dir = recentDirs.Entry();
    if (DirExists(dir)) {
      recentDirs.AddDirectory(dir.c_str(), false);
      out = dir;
      return true;
    }
    const int answer = GetPrompter().MessageBox(
        this,
        Ask("Das ausgewählte Verzeichnis\n\n   %s\n\nkonnte nicht gefunden werden! Möchten Sie "
            "nach dem Verzeichnis suchen?",
            dir),
        "Fehler:", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) {
      out = dir;
      return true;
    }
    if (answer == IDNO)
      recentDirs.Remove(index);
    return false;
  }
  switch (index - slots) {
  case 0: {
    FolderDialogSpec spec;
    const auto folder = GetPrompter().AskFolder(this, spec);
    if (!folder || folder->empty())
      return false;
    recentDirs.AddDirectory(folder->c_str(), false);
    out = *folder;
    return true;
  }
  case 1:
    recentDirs.Sort();
    return false;
  case 2:
    recentDirs.Clean([](const std::string &dir) { return !DirExists(dir); });
    return false;
  default:
    return true;
  }
}

bool Brelix::OpenFileByLink(const std::string &file) {
  return OpenByCode(file, LinkCode(this, file));
}

void Brelix::ImportFrom(const std::string &folder) {
  importName.Set(folder.c_str(), 0x01);
  FileDialogSpec spec;
  spec.title = "Datei-Import";
  spec.filter = kImportFilter;
  spec.initialDir = folder;
  spec.flags = OFN_FILEMUSTEXIST;
  const auto chosen = GetPrompter().AskOpenFile(this, spec);
  if (!chosen || chosen->Paths().empty())
    return;
  const std::string file = chosen->Paths().front();
  recentFiles.Add(file.c_str());
  OpenFileByLink(file);
}

bool Brelix::HandleRecentCommand(int id) {
  std::string out;
  if (id >= kCmRecentFileFirst && id <= kCmRecentFileLast + 1) {
    const int index = id - kCmRecentFileFirst;
    if (index == recentFiles.Count()) { // "Bereinigen"
      recentFiles.Clean([](const std::string &name) { return !FileExists(name); });
      return true;
    }
    if (index > recentFiles.Count())
      return false;
    if (ResolveRecentFile(recentFiles, index, out)) {
      recentFiles.Add(out.c_str());
      OpenFileByLink(out);
    }
    return true;
  }
  if (id >= kCmRecentDirFirst && id <= kCmRecentDirLast + 3) {
    const int index = id - kCmRecentDirFirst;
    if (index >= recentDirs.Count() + 3)
      return false;
    if (ResolveRecentDir(index, out) && !out.empty())
      ImportFrom(out);
    return true;
  }
  if (id >= kCmRecentProjectFirst && id <= kCmRecentProjectLast + 1) {
    const int index = id - kCmRecentProjectFirst;
    if (index == recentProjects.Count()) { // "Be&reinigen"
      recentProjects.Clean([](const std::string &name) { return !FileExists(name); });
      return true;
    }
    if (index > recentProjects.Count())
      return false;
    if (ResolveRecentFile(recentProjects, index, out))
      FileErrorBox(this, out.c_str(),
                   "Projekte können in dieser Version noch nicht geöffnet werden!", nullptr, 0);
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
