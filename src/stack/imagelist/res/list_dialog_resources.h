#pragma once
// Templates of the image-list dialogs: 18740 "Bilderliste" (the reorderable list of entries) and
// 19370 "Bildausrichtung bearbeiten" (one entry's file and alignment).

// ---- 18740 ----
inline constexpr int kImageListDialog = 18740;
inline constexpr int kImageListHelp = 7652;

// ---- 19370 ----
inline constexpr int kEntryDialog = 19370;
inline constexpr int kEntryHelp = 7648;
inline constexpr int kEdGridId = 19371; // the grid; its editor is 19372
// The grid's place in dialog units (x, y, width, height).
inline constexpr int kEdGridRect[4] = {126, 64, 194, 96};
inline constexpr int kEdOrderGroupId = 19373; // radio buttons 19374 .. 19378
inline constexpr int kEdFileId = 19380;
inline constexpr int kEdBrowseId = 19381;
inline constexpr int kEdMatchId = 19382;
inline constexpr int kEdEntryTextId = 19383;
inline constexpr int kEdNextId = 19384;
inline constexpr int kEdPreviousId = 19385;

// Register the templates once; their ids.
int RegisterImageListDialogResources();
int RegisterEntryDialogResources();
