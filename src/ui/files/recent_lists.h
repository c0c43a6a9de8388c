#pragma once
// The recent files and folders of every document group, kept for the whole run. Each group has
// one recent-file list (commands 15900.., 15950.. for projects, followed by "Bereinigen") and
// one recent-folder list (commands 15920.., in the submenu "Ver&zeichnisse", followed by
// "&Suchen", "S&ortieren", "Be&reinigen"). A window kind attaches its group's lists to its
// settings section when its first window is set up.
//
// Groups: 0 data views, project descriptions and grids; 1 command window; 2 text editors;
// 3 the fourth window kind; 4 fit windows; 5 plot windows; 6 image windows; 7 projects.

#include "ui/controls/menu_build.h"
#include "ui/files/recent_profile.h"

#include <array>
#include <memory>
#include <string>

class NewStr;

namespace platform {
class CommandEnabler;
class Window;
} // namespace platform

// A recent list as a menu shows it: the run of its entries (command ids from the base on),
// placed before an anchor item each time the menu opens, in a submenu or not. The extra items
// follow the slots (the first extra item's index is the number of slots).
class RecentMenu : public MenuAdder, public RecentProfile {
public:
  RecentMenu(int base, bool submenu) : MenuAdder(0, base), submenu_(submenu) {}

  using MenuAdder::Remove;
  using RecentProfile::Remove;

  int Base() const { return FirstId(); }
  bool InSubmenu() const { return submenu_; }
  // The menu text of entry i: "&1 name" .. "1&0 name" (every index in a list without
  // submenu), "&a name" .. "&z name" for 10..35 in a submenu. Empty when the entry is missing.
  std::string ItemText(int i);
  // The entry's text into out; empty and false when missing.
  bool GetEntry(int i, NewStr &out);
  // Removes the entry of a menu command.
  void RemoveCommand(int command);

protected:
  bool ItemText(int n, std::string &text) override;
  int ItemCount() override { return Count(); }

private:
  bool submenu_;
};

// The item text of a recent entry at index i (see RecentMenu::ItemText).
std::string RecentItemText(int i, const std::string &entry, bool inSubmenu);

class RecentLists {
public:
  static constexpr int kGroups = 8;
  static constexpr int kProjects = 7;
  // The menu item the runs go before.
  static constexpr int kAnchorId = 24310;

  // The one object of the process.
  static RecentLists &Instance();

  // type 0..7.
  RecentMenu &FileMenu(int type);
  RecentMenu &DirMenu(int type);

  // The file goes on top of the group's recent files, its folder on top of the recent folders.
  void Add(int type, const char *fileName);
  // Where a file dialog of the group starts: the folder of the newest recent file (with the
  // extension ext, when given), else the newest recent folder; empty without either.
  std::string LastFolder(int type, const char *ext = nullptr);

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

  // Rebuilds the runs in the menu of the enabler of the anchor ("Programm beenden"): the
  // group's recent files and folders, then those of the projects (type 7), all of them before
  // the anchor. Type -1: only the projects'. Every run is taken out before any is put back,
  // so runs sharing the anchor find their places again.
  void OnEnable(int type, platform::CommandEnabler &enabler);

  // Releases both lists of a group (the owner of their section goes).
  void Detach(int type);

private:
  RecentLists();

  std::array<std::unique_ptr<RecentMenu>, kGroups> files_;
  std::array<std::unique_ptr<RecentMenu>, kGroups> dirs_;
};
