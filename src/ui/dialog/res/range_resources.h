#pragma once
// Dialog template 15360 "Datenausschnitt" of the range dialog.

inline constexpr int kRangeDialogId = 15360;
inline constexpr int kRangeLowerId = 15361; // "&Untergrenze"
inline constexpr int kRangeUpperId = 15362; // "&Obergrenze"
inline constexpr int kRangeAllId = 15364;   // "&Alle Elemente"
inline constexpr int kRangeStepId = 15365;  // "&Schrittweite"
inline constexpr int kRangeLastId = 15366;  // "&Letztes Element"
inline constexpr int kRangeFirstId = 15367; // "&Erstes Element"

// Adds the template to the application's module (once); returns id.
int RegisterRangeResources(int id);
