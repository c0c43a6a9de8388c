#pragma once
// A popup of its own on the screen, above every other window (topmost), without caption or
// frame: what colour pickers drop down below their buttons. It is made hidden with its owner as
// parent; PopupAt places, shows and activates it and gives it the mouse capture.
//
// When the application loses the activation every popup and the main window get WM_ACTIVATEAPP
// with wParam 0 (1 when it gains it again); a popup's default processing of wParam 0 closes it
// (releases the capture and hides it), so a popup that must stay open (its own dialog is up)
// answers the message in its table.

#include "platform/window.h"

namespace platform {

class PopupWindow : public Window {
public:
  explicit PopupWindow(Window *owner, int id = 0);
  ~PopupWindow() override;

  // Places the popup at rect (screen coordinates) on top of all windows, shows and activates
  // it, and gives it the mouse capture.
  void PopupAt(const Rect &screen);
  // Releases the capture (when it holds it) and hides the popup.
  void ClosePopup();
  bool IsOpen() const { return Exists() && IsVisible(); }

protected:
  LResult DefaultProcessing(const Message &m) override;
  std::unique_ptr<WindowPeer> MakePeer() override;
  bool IsTopLevelWindow() const override { return true; }
};

// WM_ACTIVATEAPP (wParam 1 active, 0 inactive) to the main window and every popup window, as
// the application gains or loses the activation; called when Qt's application state changes, and
// by tests. Nothing happens when the state is the one last notified.
void NotifyApplicationActivation(bool active);

} // namespace platform
