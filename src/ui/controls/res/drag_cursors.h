#pragma once
// The application's drag cursors: 432 + 16 * (k - 1) for the drop kinds k = 1..6 of data sets
// dragged out of a data-set list, and 560, the move cursor of the reorderable lists. Each is an
// arrow (hot spot at its tip) with a badge: a small data sheet with k lines, or a double arrow.

inline constexpr int kDragCursorFirst = 432;
inline constexpr int kDragCursorStep = 16;
inline constexpr int kMoveItemCursor = 560;

// Adds the seven cursors to the application's module (once).
void RegisterDragCursors();
