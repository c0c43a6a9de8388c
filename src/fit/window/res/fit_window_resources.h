#pragma once
// Resources of the fit window: menus 9300 and 9301 of the frame, the context menus 9304 and
// 9305, the accelerators 9300, the icon 9399 and the templates 9710 "Fit-Bereich", 9760
// "Gewichtung der Fitdaten", 9700 "Fit plotten" and 9680 "Anzeigeoptionen für Fit-Parameter".

// Adds them to the application's module (once).
void RegisterFitWindowResources();

// The weights grid's place in template 9760 (dialog units: left, top, width, height).
inline constexpr int kFitWeightGridRect[4] = {7, 7, 92, 167};
