#pragma once
// Menus: items with a command id, a text, check and grey states, separators and popups; built
// from a resource or by the program; shown as a popup at a point with an owner window that
// receives the chosen command (TrackPopupMenu).
//
// Before a popup opens its owner gets WM_INITMENUPOPUP and the command enablers run for every
// item (RouteCommandEnable from the owner); while it is open the owner gets WM_MENUSELECT
// (item id, flags << 16; lParam the menu) for the item under the mouse, and (0xFFFF << 16, 0)
// when it closes. The chosen command reaches the owner as WM_COMMAND (id, 0), posted.
//
// Without a person: a handler installed with SetPopupMenuHandler answers every popup (tests);
// on a display-less platform without a handler a popup answers "nothing chosen" at once.

#include "platform/resources.h"
#include "platform/window.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Menu {
public:
  Menu() = default;
  Menu(const Menu &other);
  Menu &operator=(const Menu &other);
  Menu(Menu &&) = default;
  Menu &operator=(Menu &&) = default;

  // The menu resource; nullptr when module lacks it. A resource's top level is the menu itself
  // (a menu bar); TrackPopupMenu of a bar shows its first popup.
  static std::unique_ptr<Menu> Load(const ResourceId &id,
                                    const ResourceModule &module = ApplicationModule());
  static std::unique_ptr<Menu> FromSpec(std::span<const MenuItemSpec> items);

  int GetItemCount() const { return static_cast<int>(items_.size()); }
  // Command id of the item at position: -1 for a popup, 0 for a separator or beyond the menu.
  int GetItemId(int position) const;
  // Position of the item with this command id, searched from the end; -1 when missing.
  int FindPosition(int id) const;
  // The menu holding the item with this id (this one or a popup below), or nullptr.
  Menu *FindMenuOf(int id, int *position = nullptr);

  // where is a command id (MF_BYCOMMAND, searched in popups as well) or a position
  // (MF_BYPOSITION, -1 appends). flags: MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_DISABLED.
  bool InsertItem(int where, unsigned flags, int id, std::string_view text);
  bool AppendItem(unsigned flags, int id, std::string_view text);
  bool AppendSeparator() { return AppendItem(MF_SEPARATOR, 0, ""); }
  // A popup item at a position (-1 appends).
  bool InsertPopup(int position, std::unique_ptr<Menu> popup, std::string_view text,
                   unsigned flags = 0);
  bool AppendPopup(std::unique_ptr<Menu> popup, std::string_view text) {
    return InsertPopup(-1, std::move(popup), text);
  }
  // Takes the item out; false when there is none. A popup goes to *popup when given (else it
  // is destroyed with the item).
  bool RemoveItem(int where, unsigned byFlags, std::unique_ptr<Menu> *popup = nullptr);
  bool ModifyText(int where, unsigned byFlags, std::string_view text);

  // Previous state, or -1 when there is no such item.
  int CheckItem(int where, unsigned flags);  // flags: MF_CHECKED or MF_UNCHECKED, with MF_BY...
  int EnableItem(int where, unsigned flags); // MF_ENABLED, MF_GRAYED or MF_DISABLED, with MF_BY...
  // MF_ flags of the item (MF_CHECKED, MF_GRAYED, MF_SEPARATOR, MF_POPUP); 0xFFFFFFFF missing.
  unsigned GetState(int where, unsigned byFlags) const;
  std::string GetText(int where, unsigned byFlags) const;
  Menu *GetSubMenu(int position) const;

  struct Item {
    unsigned flags = 0;
    int id = 0;
    std::string text;
    std::unique_ptr<Menu> popup;
  };
  const std::vector<Item> &Items() const { return items_; }

private:
  // The menu and position of an item; for MF_BYCOMMAND the popups are searched too.
  std::pair<Menu *, int> Locate(int where, unsigned byFlags) const;
  std::vector<Item> items_;
};

// Shows menu at a point (screen coordinates) for owner. TPM_RETURNCMD: the chosen id is
// returned and nothing is sent; otherwise WM_COMMAND is posted to owner and the result is
// nonzero when something was chosen. 0 when nothing was chosen.
int TrackPopupMenu(Menu &menu, unsigned flags, Point screen, Window &owner);

// A popup being answered by a handler in place of a person.
class PopupMenuSession {
public:
  PopupMenuSession(Menu &menu, Window &owner, Point where, unsigned flags)
      : menu_(menu), owner_(owner.GetHandle()), where_(where), flags_(flags) {}
  Menu &GetMenu() const { return menu_; }
  Window *GetOwner() const { return Window::FromHandle(owner_); }
  Point Where() const { return where_; }
  unsigned Flags() const { return flags_; }
  // Moves the highlight to the item with this id (WM_MENUSELECT to the owner); false when
  // the popup has no such item.
  bool Hover(int id);
  // Whether the item is there and may be chosen (not greyed, disabled or a separator).
  bool CanChoose(int id) const;

private:
  Menu &menu_;
  Handle owner_;
  Point where_;
  unsigned flags_;
};
// Answers the popup with the chosen command id, 0 for none (a greyed item counts as none).
using PopupMenuHandler = std::function<int(PopupMenuSession &)>;
// Installs handler (empty: back to showing menus); returns the one it replaces.
PopupMenuHandler SetPopupMenuHandler(PopupMenuHandler handler);

// Runs the command enablers of every command item of menu (and its popups) from owner, and
// takes over what they decide: enabled state, check mark, text.
void RunMenuEnablers(Menu &menu, Window &owner);

class MemoryDC;
// The popup as TrackPopupMenu shows it (enablers run from owner), for picture checks: its size,
// and the popup painted into dc at dc's origin.
Size PopupMenuSize(Menu &menu, Window &owner);
bool RenderPopupMenu(Menu &menu, Window &owner, MemoryDC &dc);

} // namespace platform
