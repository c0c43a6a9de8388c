#pragma once
// Accelerator tables: keys (virtual key with Alt, Ctrl, Shift, or a character, with Alt for
// WM_SYSCHAR) that send a command. A window's pre-translation calls Translate for the keys it
// sees; a match sends WM_COMMAND (id, 1) with lParam 0 to the target, as the window system
// does, and consumes the key.

#include "platform/resources.h"
#include "platform/window.h"

#include <vector>

namespace platform {

class AcceleratorTable {
public:
  AcceleratorTable() = default;
  explicit AcceleratorTable(std::span<const AcceleratorSpec> entries)
      : entries_(entries.begin(), entries.end()) {}
  // The table resource; an empty table when module lacks it.
  static AcceleratorTable Load(const ResourceId &id,
                               const ResourceModule &module = ApplicationModule());

  void Add(const AcceleratorSpec &entry) { entries_.push_back(entry); }
  // Alt+virtual key, Alt+character.
  void AddAltKey(int vk, int command) { Add({FVIRTKEY | FALT, vk, command}); }
  void AddAltChar(char32_t ch, int command) { Add({FALT, static_cast<int>(ch), command}); }
  const std::vector<AcceleratorSpec> &Entries() const { return entries_; }
  bool Empty() const { return entries_.empty(); }

  // The command of a key message (WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR), or 0.
  int Match(const Message &m) const;
  // Match, then WM_COMMAND (id, 1) to target; true when the key was taken.
  bool Translate(Window &target, const Message &m) const;

private:
  std::vector<AcceleratorSpec> entries_;
};

// Keys a window takes before the Alt mnemonics of a frame's menu bar, as the window system
// offers a key to the accelerators of the focus window before the menus: while the table is
// registered for window, a key it matches reaches the pre-translation of window (and of the
// windows below it) instead of opening a menu of the bar. nullptr unregisters; the table must
// live as long as it is registered.
void ClaimAcceleratorKeys(Window &window, const AcceleratorTable *table);
// Whether a table registered for window or one of its parents matches the key message.
bool IsClaimedKey(Window &window, const Message &m);

} // namespace platform
