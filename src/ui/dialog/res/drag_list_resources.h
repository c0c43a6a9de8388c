#pragma once
// The dialog template of the reorderable lists and the context menu of the image list's entries.

inline constexpr int kDragListDialogId = 1360; // "Einträge neu anordnen:"
inline constexpr int kDragListId = 1305;       // the list, owner-drawn with strings
inline constexpr int kDragListMenuId = 17815;  // entries of an image list

// Adds the template and the menu to the application's module (once).
void RegisterDragListResources();
