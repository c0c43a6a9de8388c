/*
 * Offers recent files and folders per document group in the menus and turns a chosen command id
 * back into a path. One process-wide object holds a file list and a folder list for each group;
 * OnEnable rebuilds their runs in the menu, and the Resolve methods subtract the list's base from
 * the command to get a slot or, past the slots, an extra item. The names live in a settings
 * section read through RecentProfile, so a list gives nothing until Setup has attached one.
 */
#include "ui/files/recent_lists.h"

#include "base/datafile/file_names.h"
#include "base/text/new_str.h"
#include "platform/command_enabler.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "platform/settings_store.h"
#include "ui/files/browse_for_folder.h"
#include "ui/files/fname.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

using namespace platform;

namespace {

// All groups but the projects share kFileBase, and all share kDirBase, so an id alone does not
// tell the group. A folder run with the maximum of 25 slots and three extras ends at 15947, below
// kProjectBase.
constexpr int kFileBase = 15900;
constexpr int kProjectBase = 15950;
constexpr int kDirBase = 15920;
// Command ids a file menu reserves: 13 (12 entries and "Bereinigen" at most).
constexpr int kFileCommands = 13;

bool FileExists(const std::string &name) {
  // The error code keeps a failed query from throwing: a path that cannot be queried counts as
  // missing, and cleaning drops it.
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// A folder is found after one trailing separator is removed.
bool DirExists(std::string name) {
  if (name.size() > 1 && (name.back() == '/' || name.back() == '\\'))
    name.pop_back();
  std::error_code ec;
  return !name.empty() && std::filesystem::is_directory(name, ec);
}

std::string ExtensionOf(const std::string &name) {
  const std::size_t dot = name.find_last_of('.');
  const std::size_t slash = name.find_last_of("\\/");
  // A dot in a folder name is no extension: "a.b/c" gives an empty text, "a.b/c.xdf" gives "xdf".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return std::string();
  return name.substr(dot + 1);
}

std::string WithName(const char *format, const std::string &name) {
  std::string text(format);
  const std::size_t at = text.find("%s");
  // Inserted as plain text rather than through printf, so a '%' in a file name stays as it is.
  if (at != std::string::npos)
    text.replace(at, 2, name);
  return text;
}

void CheckType(int type) {
  if (type < 0 || type >= RecentLists::kGroups)
    throw std::out_of_range("recent list group");
}

} // namespace

std::string RecentItemText(int i, const std::string &entry, bool inSubmenu) {
  if (i < 0)
    return entry;
  if (i < 10 || !inSubmenu) {
    std::string number = std::to_string(i + 1);
    // The mark goes before the last digit: index 0 gives "&1", index 9 "1&0", index 11 outside a
    // submenu "1&2".
    number.insert(number.size() - 1, "&");
    return number + " " + entry;
  }
  if (i <= 35)
    return std::string("&") + static_cast<char>('a' + (i - 10)) + " " + entry;
  return entry;
}

std::string RecentMenu::ItemText(int i) {
  if (!Has(i))
    return std::string();
  return RecentItemText(i, Entry(), submenu_);
}

bool RecentMenu::GetEntry(int i, NewStr &out) {
  // Has must run before Entry, because it loads the buffer that Entry returns.
  const bool has = Has(i);
  out.Assign(has ? Entry().c_str() : "");
  return has;
}

bool RecentMenu::ItemText(int n, std::string &text) {
  if (!Has(n))
    return false;
  text = RecentItemText(n, Entry(), submenu_);
  return true;
}

// The qualified name picks the removal by index; the Remove inherited from MenuAdder takes a menu.
// An id outside the slots is ignored there.
void RecentMenu::RemoveCommand(int command) { RecentProfile::Remove(command - Base()); }

RecentLists::RecentLists() {
  for (int type = 0; type < kGroups; ++type) {
    const int fileBase = type == kProjects ? kProjectBase : kFileBase;
    files_[type] = std::make_unique<RecentMenu>(fileBase, false);
    files_[type]->Reset(kAnchorId, fileBase);
    files_[type]->Init(nullptr, "Bereinigen", 1);
    dirs_[type] = std::make_unique<RecentMenu>(kDirBase, true);
    dirs_[type]->Reset(kAnchorId, kDirBase);
    // The order of the extra items fixes their offsets 0, 1 and 2 past the slots, which the switch
    // in ResolveDir relies on.
    dirs_[type]->Init("Ver&zeichnisse", "&Suchen", 1);
    dirs_[type]->AddExtraText("S&ortieren");
    dirs_[type]->AddExtraText("Be&reinigen");
  }
}

void RecentLists::OnEnable(int type, CommandEnabler &enabler) {
  Menu *menu = enabler.GetMenu();
  if (!menu)
    return;
  // In the order they stand above the anchor; taken out from the one next to it.
  std::vector<RecentMenu *> runs;
  // Projects are left out here because their run is added below for whatever type; otherwise it
  // would be inserted twice.
  if (type >= 0 && type < kGroups && type != kProjects)
    runs.insert(runs.end(), {files_[type].get(), dirs_[type].get()});
  runs.push_back(files_[kProjects].get());
  // The runs read every slot: one reading of the settings file for all of them.
  const SettingsStore::Batch settings;
  // Last run first: projects, folders, files. The insertion below then goes in forward order, each
  // run before the anchor and so after the one inserted earlier.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it)
    (*it)->Remove(*menu);
  for (RecentMenu *run : runs)
    run->Insert(*menu);
}

RecentLists &RecentLists::Instance() {
  static RecentLists lists;
  return lists;
}

RecentMenu &RecentLists::FileMenu(int type) {
  CheckType(type);
  return *files_[type];
}

RecentMenu &RecentLists::DirMenu(int type) {
  CheckType(type);
  return *dirs_[type];
}

void RecentLists::Add(int type, const char *fileName) {
  if (type < 0 || type >= kGroups || !fileName || !*fileName)
    return;
  const SettingsStore::Batch settings; // both lists in one rewrite
  files_[type]->Add(fileName);
  dirs_[type]->AddDirectory(fileName, true);
}

std::string RecentLists::LastFolder(int type, const char *ext) {
  if (type < 0 || type >= kGroups)
    return std::string();
  NewStr entry;
  // The walk ends at the first empty slot, so entries behind a gap are not looked at.
  for (int i = 0; FileMenu(type).GetEntry(i, entry); ++i)
    if (entry.text && (!ext || HasExtension(entry.text, ext))) {
      const std::string file = entry.text;
      const size_t slash = file.find_last_of('/');
      // "/d/a.xdf" gives "/d" and "/a.xdf" gives "/"; an entry without '/' is passed over for the
      // next older one.
      if (slash != std::string::npos)
        return slash == 0 ? std::string("/") : file.substr(0, slash);
    }
  if (DirMenu(type).GetEntry(0, entry) && entry.text)
    return entry.text;
  return std::string();
}

bool RecentLists::ResolveCommand(Window *window, int type, int command, std::string &out) {
  const int base = FileMenu(type).Base();
  if (command >= base && command < base + kFileCommands)
    return ResolveFile(window, type, command, out);
  return ResolveDir(window, type, command, out);
}

bool RecentLists::ResolveFile(Window *window, int type, int command, std::string &out) {
  RecentMenu &list = FileMenu(type);
  const int i = command - list.Base();
  // A list without section has neither entries nor menu items.
  if (i < 0 || !list.HasList())
    return false;
  const int slots = list.Count();
  if (i < slots && list.Has(i)) {
    // Copied, because Entry() refers to the buffer that each later Has overwrites.
    const std::string name = list.Entry();
    if (FileExists(name)) {
      out = name;
      return true;
    }
    const int answer = GetPrompter().MessageBox(
        window,
        WithName("Die ausgewählte Datei\n\n   %s\n\nkonnte nicht gefunden werden! Möchten Sie "
                 "nach der Datei suchen?",
                 name),
        "Fehler:", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDNO) {
      list.Remove(i);
      return false;
    }
    if (answer != IDYES)
      return false;
    const std::string ext = ExtensionOf(name);
    FName search;
    search.Set(name.c_str(), 0x01);
    search.SetOwner(window);
    search.SetDefaultExt(ext.c_str());
    const std::string filter =
        "Gesuchter Dateityp|*." + ext +
        "|Brelix Dateien|*.xdf;*.qgm;*.qcm;*.fmo;*.qim|Optik-Dateien|"
        "*.trn;*.rfl;*.pds;*.spc;*.trd;*.ird;*.pdd;*.ord|Importierbare Dateien "
        "|*.txt;*.asc;*.csv;*.dat;*.bmp;*.xls|Alle Dateien  (*.*)|*.*|";
    search.SetFilter(filter.c_str());
    search.SetFilterIndex(1);
    if (!search.AskSaveName(SaveChooseExisting, "Datei suchen:") || !*search.Text())
      return false;
    out = search.Text();
    list.Add(out.c_str());
    return true;
  }
  // In a list of 12 slots based at 15900 this is command 15912. Nothing is opened, so the result
  // is false.
  if (i == slots) // "Bereinigen"
    list.Clean([](const std::string &entry) { return !FileExists(entry); });
  return false;
}

bool RecentLists::ResolveDir(Window *window, int type, int command, std::string &out) {
  RecentMenu &list = DirMenu(type);
  const int i = command - list.Base();
  // A list without section has neither entries nor menu items.
  if (i < 0 || !list.HasList())
    return false;
  const int slots = list.Count();
  if (i < slots) {
    // An empty slot gives nothing to open.
    if (!list.Has(i))
      return false;
    const std::string dir = list.Entry();
    if (DirExists(dir)) {
      list.AddDirectory(dir.c_str(), false);
      out = dir;
      return true;
    }
    const int answer = GetPrompter().MessageBox(
        window,
        WithName("Das ausgewählte Verzeichnis\n\n   %s\n\nkonnte nicht gefunden werden! Möchten "
                 "Sie nach dem Verzeichnis suchen?",
                 dir),
        "Fehler:", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES) {
      out = dir;
      return true;
    }
    if (answer == IDNO)
      list.Remove(i);
    return false;
  }
  // With 20 slots from 15920 on, 15940 asks for a folder, 15941 sorts and 15942 cleans.
  switch (i - slots) {
  case 0: { // "&Suchen"
    NewStr folder;
    if (!BrowseForFolder(window, folder))
      return false;
    list.AddDirectory(folder.text, false);
    out = folder.text;
    return true;
  }
  case 1: // "S&ortieren"
    list.Sort();
    return false;
  case 2: // "Be&reinigen"
    list.Clean([](const std::string &entry) { return !DirExists(entry); });
    return false;
  default:
    return true;
  }
}

void RecentLists::Detach(int type) {
  CheckType(type);
  // A null section frees the old one and makes Count() 0, so the list has no entries and
  // ResolveFile and ResolveDir return false.
  files_[type]->Setup(nullptr, files_[type]->KeyFormat().c_str(), 0, 1024);
  dirs_[type]->Setup(nullptr, dirs_[type]->KeyFormat().c_str(), 0, 1024);
}
