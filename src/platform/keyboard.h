#pragma once
// State of keys as the program's input has seen it.

namespace platform {

// True while the key with this virtual-key code is held down. Shift, Ctrl and Alt (VK_SHIFT,
// VK_CONTROL, VK_MENU) are read from the system's modifier state.
bool IsKeyDown(int vk);

} // namespace platform
