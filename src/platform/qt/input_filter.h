#pragma once
// Keyboard input as messages: key events on the way to a widget of one of our windows pass the
// application's pre-translation as WM_KEYDOWN / WM_KEYUP (WM_SYSKEY... with Alt) and, for keys
// that type a character, WM_CHAR / WM_SYSCHAR. A consumed message eats the key event.

#include <QObject>

class QKeyEvent;

namespace platform::detail {

void InstallInputFilter(QObject *parent);
// The virtual-key code of a Qt key event; 0 when there is none. The '+' and '-' keys are named
// by their place (VK_OEM_PLUS / VK_OEM_MINUS whichever level Shift selects) where the X
// keyboard map is at hand, else by the character.
int VirtualKeyOf(const QKeyEvent &e);
// The character of WM_CHAR for a key event: its text's first character; Return with Ctrl types a
// line feed (10), which a multi-line edit takes as a line break, where Return alone types 13.
// 0 when the key types nothing.
char32_t CharOfKey(const QKeyEvent &e);
// The Qt key of a virtual-key code; 0 when there is none.
int QtKeyOf(int vk);

} // namespace platform::detail
