#pragma once
// Keys: their state as the program's input has seen it, and synthetic input.

namespace platform {

class Window;

// True while the key with this virtual-key code is held down. Shift, Ctrl and Alt (VK_SHIFT,
// VK_CONTROL, VK_MENU) also count as held when the system's modifier state says so.
bool IsKeyDown(int vk);

// Queues a key stroke as if typed: it reaches target (or the open menu or the menu bar in its
// menu mode, else the focus window) through the application's pre-translation and then the
// window itself. Keys held down with it (VK_SHIFT, VK_CONTROL, VK_MENU sent down earlier) act as
// modifiers; keys that type a character carry it. False when there is no window to send it to or
// the key is unknown.
bool SendKeyInput(int vk, bool down, Window *target = nullptr);

// The virtual-key code of the key that types ch (VkKeyScan's low byte), 0 when none does:
// letters, digits, blank, and '+' / '-' / ',' / '.' on their OEM keys. Key-down messages name
// these keys by the physical key, whichever level Shift selects: on a German layout Shift+'+'
// types '*' and is still VK_OEM_PLUS.
int VirtualKeyOfChar(char32_t ch);

} // namespace platform
