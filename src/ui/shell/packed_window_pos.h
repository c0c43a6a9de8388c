#pragma once
// A window position packed into 32 bits as projects store it: x in the high 16 bits, y in the
// low 16 bits (both signed), in client coordinates of a reference window (normally the main
// window) or on the screen without one.

#include <cstdint>

namespace platform {
class Window;
}

// Stands for "no window".
inline constexpr uint32_t kNoWindowPos = 0x80008000u;

uint32_t PackPos(int x, int y);
// Writes the window's screen position (relative to reference's client area when given);
// kNoWindowPos and false when the window does not exist.
bool PackWindowPos(uint32_t &out, const platform::Window *window,
                   const platform::Window *reference);
// Moves the window there without changing its size or z-order, kept reachable: an eighth of
// its width stays on the screen and its caption below the top and above the bottom edge.
// kNoWindowPos does nothing.
void PlaceWindowAtPackedPos(platform::Window &window, uint32_t packed,
                            const platform::Window *reference);
void PlaceWindowAt(platform::Window &window, int x, int y, const platform::Window *reference);
