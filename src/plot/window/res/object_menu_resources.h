#pragma once
// The popup of the marked diagram element (menu 6600).

inline constexpr int kObjectMenuId = 6600;

void RegisterObjectMenuResources();
