#pragma once
// The dialog template of the reorderable lists and the context menu of the image list's entries.

inline constexpr int kDragListDialogId = 1360; // "Einträge neu anordnen:"
inline constexpr int kDragListId = 1305;       // the list, owner-drawn with strings
inline constexpr int kDragListMenuId = 17815;  // entries of an image list

// The style of the list on every template that carries one: owner-drawn with strings, so that
// a list with check boxes can sit on it too.
unsigned DragListStyle();

// Adds the template and the menu to the application's module (once).
void RegisterDragListResources();
