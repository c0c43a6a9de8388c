#pragma once
// The image window's menus, popups, accelerator table and menu-help strings: the full menu bar
// 17810, the reduced bar 17811 (the full bar less the commands of ReducedMenuOmits and the
// capture popup), the view's context menu 17814, the popups of the Alt keys (17816, 17817,
// 17819-17822) and the view's accelerators 17812.

#include <span>

inline constexpr int kImageMenuFull = 17810;
inline constexpr int kImageMenuReduced = 17811;
inline constexpr int kImageAccelerators = 17812;
inline constexpr int kImageContextMenu = 17814;
inline constexpr int kImagePopupDark = 17816;   // Alt+D
inline constexpr int kImagePopupWindow = 17817; // Alt+F
inline constexpr int kImagePopupCrop = 17819;   // Alt+X
inline constexpr int kImagePopupView = 17820;   // Alt+A
inline constexpr int kImagePopupCopy = 17821;   // Alt+K
inline constexpr int kImagePopupList = 17822;   // Alt+L

// The commands of the full menu that the reduced menu leaves out.
std::span<const int> ReducedMenuOmits();

// Adds the menus, popups, accelerators and strings to the application's module (once).
void RegisterImageWindowResources();
