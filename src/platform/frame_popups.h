#pragma once
// The popups of a window's menu bar (a frame's, a dialog's) as a person meets them: Qt's own menu
// is opened as a click on the bar opens it (its aboutToShow sends the menu messages and runs the
// command enablers, see mdi_frame.h and dialog.h), read back as shown and clicked with the mouse.
// Tests and pictures use it where a person would use the menus.

#include <string>
#include <vector>

namespace platform {

class Window;

// An item of a popup as Qt's menu shows it.
struct ShownMenuItem {
  int id = 0; // 0 for a separator, -1 for a popup
  std::string text;
  bool enabled = false;
  bool checked = false;
};

// Opens the popup at position of window's bar, then the popups at the item positions of subPath
// in turn (positions in the program's menu); the items of the last one, as shown (an item
// without text, a place holder, is not shown). Empty when there is no popup there or the window
// has no bar.
std::vector<ShownMenuItem> ShowBarPopup(Window &window, int position,
                                        const std::vector<int> &subPath = {});
// A click with the mouse on the item with this command id of the popup ShowBarPopup opened
// last; false when it is not there. A greyed item takes no click, and the popups stay open.
bool ClickShownItem(Window &window, int id);
// Closes the popups ShowBarPopup opened.
void CloseBarPopups(Window &window);
// The menus Qt keeps for window's bar, its popups' and theirs, shown or not (those let go
// counted out): a bar built again or a popup filled again leaves none of the last ones behind.
int BarMenusKept(Window &window);

// Opens the popup of window's bar whose text marks letter (lower case) with '&', as a key opens
// it: its first item highlighted. False when no item of the bar marks it (or the bar is hidden).
bool OpenBarPopupByMnemonic(Window &window, char32_t letter);
// The position (in the program's menu) of the popup of window's bar that is open, -1 for none.
int OpenBarPopup(Window &window);

} // namespace platform
