#pragma once
// The recent files and folders of every document group, kept for the whole run. Each group has
// one recent-file list (commands 15900.., 15950.. for projects, followed by "Bereinigen") and
// one recent-folder list (commands 15920.., in the submenu "Ver&zeichnisse", followed by
// "&Suchen", "S&ortieren", "Be&reinigen"). A window kind attaches its group's lists to its
// settings section when its first window is set up.
//
// Groups: 0 data views, project descriptions and grids; 1 command window; 2 text editors;
// 3 the fourth window kind; 4 fit windows; 5 plot windows; 6 image windows; 7 projects.

#include "ui/files/recent_profile.h"

#include <array>
#include <memory>
#include <string>

class NewStr;

namespace platform {
class Window;
}

// A recent list as a menu shows it: the list, the command id of its first entry and whether
// its items sit in a submenu. The extra items follow the slots (the first extra item's index
// is the number of slots).
class RecentMenu : public RecentProfile {
public:
  RecentMenu(int base, bool submenu) : base_(base), submenu_(submenu) {}

  int Base() const { return base_; }
  bool InSubmenu() const { return submenu_; }
  // The menu text of entry i: "&1 name" .. "1&0 name" (every index in a list without
  // submenu), "&a name" .. "&z name" for 10..35 in a submenu. Empty when the entry is missing.
  std::string ItemText(int i);
  // The entry's text into out; empty and false when missing.
  bool GetEntry(int i, NewStr &out);
  // Removes the entry of a menu command.
  void RemoveCommand(int command);

private:
  int base_;
  bool submenu_;
};

// The item text of a recent entry at index i (see RecentMenu::ItemText).
std::string RecentItemText(int i, const std::string &entry, bool inSubmenu);

class RecentLists {
public:
  static constexpr int kGroups = 8;
  static constexpr int kProjects = 7;

  // The one object of the process.
  static RecentLists &Instance();

  // type 0..7.
  RecentMenu &FileMenu(int type);
  RecentMenu &DirMenu(int type);

  // The file goes on top of the group's recent files, its folder on top of the recent folders.
  void Add(int type, const char *fileName);

  // A recent-file command goes to ResolveFile, every other command to ResolveDir.
  bool ResolveCommand(platform::Window *window, int type, int command, std::string &out);
  // The file of a recent-file command: an existing one at once; a missing one is searched for
  // on request (Yes), removed (No) or left (Cancel). "Bereinigen" drops every missing file.
  // True when out holds a file to open.
  bool ResolveFile(platform::Window *window, int type, int command, std::string &out);
  // The folder of a recent-folder command (moved to the top when it exists; a missing one is
  // returned on Yes so that the caller searches from there, removed on No), or one of the extra
  // items: "&Suchen" asks for a folder, "S&ortieren" sorts, "Be&reinigen" drops every missing
  // folder. True when out holds a folder (unchanged for a command beyond the extra items).
  bool ResolveDir(platform::Window *window, int type, int command, std::string &out);

  // Releases both lists of a group (the owner of their section goes).
  void Detach(int type);

private:
  RecentLists();

  std::array<std::unique_ptr<RecentMenu>, kGroups> files_;
  std::array<std::unique_ptr<RecentMenu>, kGroups> dirs_;
};
