#pragma once
// The menus of plot windows: the popup of the marked diagram element (menu 6600), the plot
// window's menu bar 6800 with its accelerator table 6800 and the status-bar hints of its
// commands (string table, one hint under each command's id).

inline constexpr int kObjectMenuId = 6600;
inline constexpr int kPlotWindowMenuId = 6800;
inline constexpr int kPlotAcceleratorsId = 6800;

void RegisterObjectMenuResources();
// Menu 6800, accelerators 6800 and the hints (once).
void RegisterPlotMenuResources();
