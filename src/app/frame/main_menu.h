#pragma once
// The menu bar of the frame while no child window brings its own (menu 7100), the project
// commands (menu 7102) and the frame's accelerator table 7100.

#include "platform/accelerator.h"
#include "platform/mdi_frame_menu.h"
#include "platform/menu.h"

#include <memory>
#include <vector>

inline constexpr int kMainMenuId = 7100;
inline constexpr int kProjectMenuId = 7102;

// Menu 7100 in its six groups: "&Datei  " | - | - | "Daten&sätze  ", "F&ilter  ", "&Math  ",
// "A&nalytik" | "&Fenster" | "&Hilfe", "     &Ebene".
platform::MenuDescr BuildMainMenu();
// Menu 7102, the project commands.
std::unique_ptr<platform::Menu> BuildProjectMenu();
// Inserts the project popup "Pro&jekt\tAlt-P" at the top of the first popup of bar.
void InsertProjectPopup(platform::Menu &bar);
// The popups "F&ilter  " (7131-7157) and "&Math  " (7302-7399), also offered by the data-set
// management dialog.
std::unique_ptr<platform::Menu> FilterMenu();
std::unique_ptr<platform::Menu> MathMenu();
// Accelerator table 7100.
platform::AcceleratorTable MainAccelerators();
// Every command id that menu 7100 (with 7102) carries, popups searched.
std::vector<int> MenuCommandIds(const platform::Menu &menu);
