#pragma once
// The generated templates 1201-1210 of the option dialog with one to ten rows: per row i (from
// 0) a label 1211 + i, an edit 1221 + i and a hidden check box 1231 + i over the label's place;
// OK, Cancel and a hidden Help button below.

inline constexpr int kAutoRowsBase = 1200; // template 1200 + rows
inline constexpr int kAutoMaxRows = 10;
inline constexpr int kAutoLabelId = 1211;
inline constexpr int kAutoEditId = 1221;
inline constexpr int kAutoCheckId = 1231;

// Adds the ten templates to the application's module (once); returns id.
int RegisterAutoResources(int id);
