#pragma once
// The caption's minimise and maximise buttons of a top-level window: the style bits that give
// them (on a top-level window the bits controls use for WS_GROUP and WS_TABSTOP) and the
// WM_SYSCOMMAND codes (wParam) they send.

#include <cstdint>

namespace platform {

inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_MAXIMIZE = 0xF030;
inline constexpr unsigned SC_RESTORE = 0xF120;

} // namespace platform
