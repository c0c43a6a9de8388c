#pragma once
// Mouse input as the program sees it.
//
// A window gets WM_MOUSEMOVE and WM_LBUTTONDOWN / UP / DBLCLK (and the R and M forms) with the
// point in lParam (client coordinates, x in the low and y in the high 16 bits, both signed) and
// the MK_ flags of the buttons and of Shift and Ctrl in wParam. WM_MOUSEWHEEL carries the MK_
// flags in the low word of wParam, the signed delta (WHEEL_DELTA = 120 a notch, negative towards
// the user) in its high word and the point in screen coordinates. Before a move reaches a window
// it gets WM_SETCURSOR (see cursor.h).
//
// Capture: while a window holds it, every mouse message of the program goes to that window, in
// its client coordinates, also for points outside it. The window that loses the capture gets
// WM_CAPTURECHANGED (lParam = the handle of the new holder, 0 when nobody holds it).

#include "platform/geometry.h"
#include "platform/messages.h"

namespace platform {

class Window;

// A click into a window whose top-level window is not active first sends WM_MOUSEACTIVATE to
// the window and then its parents up to the top-level one until one answers nonzero (wParam the
// top-level window, lParam HTCLIENT and the mouse message); the answer says whether the click
// goes on (the "EAT" answers swallow it). Activation itself stays the window system's.
inline constexpr std::uint32_t WM_MOUSEACTIVATE = 0x0021;
inline constexpr int MA_ACTIVATE = 1;
inline constexpr int MA_ACTIVATEANDEAT = 2;
inline constexpr int MA_NOACTIVATE = 3;
inline constexpr int MA_NOACTIVATEANDEAT = 4;

// The point of a mouse message's lParam (signed 16-bit coordinates).
constexpr Point PointOfLParam(LParam lParam) {
  return {static_cast<std::int16_t>(LowWord(static_cast<std::uintptr_t>(lParam))),
          static_cast<std::int16_t>(HighWord(static_cast<std::uintptr_t>(lParam)))};
}
// The MK_ flags of a mouse message's wParam.
constexpr unsigned KeyFlagsOf(WParam wParam) { return LowWord(wParam); }
// The wheel delta of WM_MOUSEWHEEL.
constexpr int WheelDeltaOf(WParam wParam) { return static_cast<std::int16_t>(HighWord(wParam)); }

// Gives window the mouse capture; returns the window that held it before (or nullptr).
Window *SetCapture(Window &window);
// Nobody holds the capture afterwards.
void ReleaseCapture();
// The holder, or nullptr.
Window *GetCapture();

// The mouse position in screen coordinates.
Point GetCursorPos();
// The program's window under a screen point (the innermost visible one); nullptr over the windows
// of other programs and over no window.
Window *WindowFromPoint(Point screen);
// Key and button state as the window system reports it: negative (high bit set) while the key
// is down. Mouse buttons are VK_LBUTTON, VK_RBUTTON and VK_MBUTTON.
short GetKeyState(int vk);

// Synthetic wheel input at point (client coordinates of target), delivered at once as a person's
// wheel turn would be; keys: MK_SHIFT, MK_CONTROL and the buttons held. Alt is taken from the
// keys held down. False when target has no window.
bool SendWheelInput(Window &target, Point client, int delta, unsigned keys = 0);
// Synthetic middle-button and right-button double clicks and every other mouse message that
// SendMouseInput (controls/control.h) does not make. WM_MOUSELEAVE tells the control at point
// that the pointer has left it.
bool SendMouseMessageInput(Window &target, std::uint32_t msg, Point client, unsigned keys = 0);
// A context-menu request as the window system makes it for a right click at point (client
// coordinates of target), or with byKeyboard for the menu key (point ignored: it goes to the
// focus widget inside target, else to target): delivered to the innermost widget there and
// handed on to its parents as the toolkit hands it on. A menu that the toolkit opens by itself
// (a program's menu goes through the popup-menu handler in tests) is closed again at once, and
// the answer is false then; false also when target has no window.
bool SendContextMenuInput(Window &target, Point client, bool byKeyboard = false);

} // namespace platform
