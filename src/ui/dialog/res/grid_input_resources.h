#pragma once
// Dialog templates of the table input dialog.

inline constexpr int kGridInput = 1290;     // OK, Cancel
inline constexpr int kGridInputHelp = 1291; // OK, Cancel, Help
inline constexpr int kGridInputGridId = 1292;
inline constexpr int kGridInputEditId = 1293; // the grid's cell editor
// The grid's place in dialog units (x, y, width, height).
inline constexpr int kGridInputGridRect[4] = {7, 24, 216, 120};

// Adds the templates to the application's module (once).
void RegisterGridInputResources();
