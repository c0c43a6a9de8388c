#pragma once
// What a window shows on the screen, read back: the window system's copy of the picture, as the
// last paint passes left it.

#include "platform/dc.h"

namespace platform {

// Copies what the window system shows of window's client area now into dc at dc's origin,
// without painting anything; false when the window is not shown.
bool CopyShownWindow(Window &window, MemoryDC &dc);

} // namespace platform
