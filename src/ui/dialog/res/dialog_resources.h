#pragma once
// Resources of the dialog base: menu 1116 of the apply menu button and the key-list
// accelerator table 1135.

#include "platform/accelerator.h"

// Adds menu 1116 to the application's module (once).
void RegisterDialogResources();

// Table 1135, built on first use and kept for the program's lifetime: Alt+1 ... Alt+9 -> 1120 ...
// 1128, Alt+0 -> 1129, Alt+"-" and Alt+keypad minus -> 1130, Alt+"+" and Alt+keypad plus -> 1131.
const platform::AcceleratorTable &KeyListAcceleratorTable();
bool KeyListAcceleratorsLoaded();
