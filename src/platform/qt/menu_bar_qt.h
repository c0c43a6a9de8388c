#pragma once
// The Qt side of a window's menu bar (the main frame's, a dialog's): a QMenuBar filled from a
// Menu. Opening a popup of the bar asks the owner's OpenMenuPopup for the popup to show (it
// sends the owner's menu messages and runs the enablers); closing it calls CloseMenuPopup.
// Popups below run WM_INITMENUPOPUP and the enablers from the owner; hovering an item sends
// WM_MENUSELECT and a chosen item posts WM_COMMAND (id, lParam 0) to the owner.

#include "platform/frame_popups.h"
#include "platform/menu.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <functional>
#include <vector>

namespace platform::detail {

// Whether widget is a menu bar in its menu mode (Alt struck alone, or its popup closed by Esc,
// an item highlighted): it holds the keyboard, as the system's menu loop does, so that Esc,
// Alt or a letter typed next is the bar's, never a window's key.
bool InMenuMode(const QWidget *widget);

class QtMenuBar {
public:
  struct Hooks {
    std::function<Menu *(int position)> open;
    std::function<void()> close;
  };
  QtMenuBar(QMenuBar *bar, Handle owner, Hooks hooks);

  QMenuBar *Bar() const { return bar_; }
  // Rebuilds the Qt bar from bar.
  void Build(const Menu &bar);
  // The Qt popup of the bar's item at position, or nullptr.
  QMenu *Popup(int position) const;
  // ShowBarPopup, ClickShownItem and CloseBarPopups of frame_popups.h.
  std::vector<ShownMenuItem> ShowPopup(int position, const std::vector<int> &subPath);
  bool ClickShownItem(int id);
  void ClosePopups();
  // OpenBarPopupByMnemonic and OpenBarPopup of frame_popups.h.
  bool OpenByMnemonic(char32_t letter);
  int OpenPosition() const;

private:
  void FillPopup(QMenu &q, Menu &menu);
  QPointer<QMenuBar> bar_;
  Handle owner_;
  Hooks hooks_;
  std::vector<QPointer<QMenu>> popups_; // by position in the bar
  std::vector<QPointer<QMenu>> shown_;  // opened by ShowPopup, outermost first
};

} // namespace platform::detail
