#pragma once
// Template 17149: the number dialog of the list's limits with a check box, wide enough for the
// longest check-box text ("Bilddateien zu entfernten Einträgen in den &Papierkorb verschieben").

inline constexpr int kListLimitDialog = 17149;

// Registers the template once; its id.
int RegisterListLimitResources();
