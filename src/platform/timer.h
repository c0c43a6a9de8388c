#pragma once
// Time as the program counts it. Timers themselves belong to windows (Window::SetTimer).

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start; wraps around after about 49.7 days.
std::uint32_t GetTickCount();

} // namespace platform
