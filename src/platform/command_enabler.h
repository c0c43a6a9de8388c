#pragma once
// Command enablers and the command route.
//
// A command from a menu, an accelerator or a toolbar is offered along one route until a response
// table has its id: the focus window (when it lies inside the root window), its parents up to
// the root, the root itself, and, when the root is the application's main window, the
// application. Enablers (is the command available, checked, what does its item read) go the
// same route before a menu opens and, for toolbar buttons, when the program is idle.

#include "platform/messages.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Window;
class Menu;

class CommandEnabler {
public:
  explicit CommandEnabler(int id) : id_(id) {}

  int GetId() const { return id_; }
  void Enable(bool enable = true) { enabled_ = enable; }
  // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
  void SetCheck(int state) { check_ = state; }
  void SetText(std::string_view text) { text_ = std::string(text); }

  bool IsEnabled() const { return enabled_; }
  // Set only when an enabler asked for a check state or a text.
  std::optional<int> GetCheck() const { return check_; }
  const std::optional<std::string> &GetText() const { return text_; }
  // An enabler of some table ran for the command.
  bool WasHandled() const { return handled_; }
  void SetHandled(bool handled) { handled_ = handled; }
  // The menu whose item the enabler asks for (set by RunMenuEnablers); nullptr otherwise.
  Menu *GetMenu() const { return menu_; }
  void SetMenu(Menu *menu) { menu_ = menu; }

private:
  int id_;
  bool enabled_ = true;
  bool handled_ = false;
  Menu *menu_ = nullptr;
  std::optional<int> check_;
  std::optional<std::string> text_;
};

// Offers WM_COMMAND (id, notification, lParam 0) along the route; true when a table handled it.
bool RouteCommand(Window &root, int id, int notification = 0);
// Offers the enabler along the route; true when an enabler ran. When none did, the command is
// enabled exactly when some table on the route has a handler for it.
bool RouteCommandEnable(Window &root, CommandEnabler &enabler);

} // namespace platform
