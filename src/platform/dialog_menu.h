#pragma once
// A menu bar for a dialog-based window (a modeless tool window with menus of its own): shown
// across the dialog's top, outside its client area, which keeps its size while the window grows
// by the bar. Opening a popup of the bar sends the dialog WM_INITMENUPOPUP (wParam the popup,
// lParam its position) and runs the command enablers of its items from the dialog; while it is
// open the dialog gets WM_MENUSELECT as a frame does (mdi_frame.h); a chosen item posts
// WM_COMMAND (id, lParam 0) to the dialog. The bar lives with the dialog's window: set it in
// SetupWindow before the base's, so that the controls are placed below it. Tests open its
// popups as a person does through frame_popups.h.

#include <memory>

namespace platform {

class Dialog;
class Menu;

// False without a window, for a child dialog, or for a null bar.
bool SetDialogMenuBar(Dialog &dialog, std::unique_ptr<Menu> bar);
// The bar shown, or nullptr.
Menu *GetDialogMenuBar(Dialog &dialog);
// Shows the bar again after the program changed it.
void DrawDialogMenuBar(Dialog &dialog);

} // namespace platform
