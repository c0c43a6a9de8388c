#pragma once
// The frame's two toolbars: the general bar (bar 0, "Anwendungen") with up to 20 user tool
// buttons at its tail, and the window-specific bar (bar 1) that shows the command group of the
// active window's kind. Nine groups, each tied to a range of window numbers; the switches of
// the bars (commands 7481-7486), the toolbar popup 7101 and the saved layout.

#include "platform/controls/edit.h"
#include "platform/messages.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {
class CommandEnabler;
class Menu;
class MdiFrame;
class ScrollBar;
class SettingsStore;
class Toolbar;
} // namespace platform
class UserToolList;

inline constexpr int kToolbarMenuId = 7101;
inline constexpr int kDataSetSpinId = 7197;
inline constexpr int CM_BAR_GENERAL = 7481;
inline constexpr int CM_BAR_WINDOW = 7482;
inline constexpr int CM_BAR_FLAT = 7483;
inline constexpr int CM_BAR_HINTS = 7484;
inline constexpr int CM_BAR_TOOLTIPS = 7485;
inline constexpr int CM_BAR_FIX = 7486;

// One item of a command group: {kind, value, command id}.
struct ToolItem {
  enum Kind : int32_t { Bitmap = 0, Combo = 2, Spin = 4, Separator = 5 };
  int32_t kind;
  int32_t value; // bitmap id; combo width + 1; spin width - 2
  int32_t id;
};

struct CommandGroup {
  std::span<const ToolItem> items;
  int32_t firstWindow;
  int32_t lastWindow;
  const char *name;
};

// The nine groups in table order.
std::span<const CommandGroup> CommandGroups();
// Commands the program does not offer (the optics window): never on a bar.
bool IsCommandOffered(int id);
// The group whose window range holds number; -1 when none.
int GroupOfWindow(int32_t number);
// A group's layout: command ids in table order, 0 for separators, commands not offered left out.
std::vector<int> GroupLayout(int group);
// The general bar's layout for a user tool list: group 0, then a separator and the tool
// buttons in slot order when there are any.
std::vector<int> GeneralLayout(const UserToolList *tools);
// Menu 7101, the toolbar popup.
std::unique_ptr<platform::Menu> BuildToolbarMenu();

// The data-set spin box (control 7197): a read-only field with a vertical scroll bar. Its
// arrows post WM_USER + 103 to the main window (step +1 up, -1 down, times 10 with Shift); it
// never keeps the focus.
class TBScroll : public platform::Edit {
public:
  TBScroll(platform::Window *parent, int id, int width);
  platform::ScrollBar *Arrows() const { return arrows_; }
  std::optional<platform::LResult> Respond(const platform::Message &m) override;

protected:
  void SetupWindow() override;

private:
  void PostStep(int step);
  platform::ScrollBar *arrows_ = nullptr;
};

class ToolbarSet {
public:
  explicit ToolbarSet(platform::MdiFrame &frame);

  // Registers the gadgets of the nine groups and makes the two bars (the main-window step).
  void Construct();
  platform::Toolbar *GeneralBar() const;
  platform::Toolbar *WindowBar() const;
  // The group the window-specific bar shows; -1 none yet.
  int CurrentGroup() const { return currentGroup_; }

  // WM_USER + 101: switch the window-specific bar to the group of window number w.
  void SwitchGroup(int32_t w, int32_t mode);
  // WM_USER + 102: rebuild the general bar's user buttons.
  void RebuildUserButtons(const UserToolList *tools);
  // Commands 7481-7486 and their enablers; false for other ids.
  bool RunCommand(int id);
  bool EnableCommand(platform::CommandEnabler &ce);
  // A right click at a screen point: popup 7101 when it lies on a bar or a docking area.
  bool RightClick(platform::Point screen);

  // The layout in the settings (key "Toolbars"); after loading, bars above id 9 are hidden.
  void LoadLayout(platform::SettingsStore &store);
  void SaveLayout(platform::SettingsStore &store);

private:
  platform::MdiFrame &frame_;
  int currentGroup_ = -1;
};
