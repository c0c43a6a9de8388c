#pragma once
// Menus and key tables of the text editor and of the project description, and the template of
// the editor's find and replace dialog.

inline constexpr int kEditorMenuResId = 16201; // File, Edit, Search, Format popups
inline constexpr int kEditorPlainContextMenuId = 16203;
inline constexpr int kEditorRtfContextMenuId = 16204;
inline constexpr int kDescriptionMenuResId = 16207; // its File popup
inline constexpr int kEditorKeysId = 16201;
inline constexpr int kEditorIconResId = 16200;
inline constexpr int kDescriptionIconResId = 16206;
inline constexpr int kDescriptionKeysId = 16207;

// The find and replace dialog.
inline constexpr int kFindDialogId = 16250;
inline constexpr int kReplaceDialogId = 16251;
inline constexpr int kFindWhatId = 16252;
inline constexpr int kReplaceWithId = 16253;
inline constexpr int kFindMatchCaseId = 16254;
inline constexpr int kFindWholeWordId = 16255;
inline constexpr int kFindUpId = 16256;
inline constexpr int kFindDownId = 16257;
inline constexpr int kFindNextButtonId = 16258;
inline constexpr int kReplaceButtonId = 16259;
inline constexpr int kReplaceAllButtonId = 16260;

// Adds the menus, key tables and dialog templates to the application's module (once).
void RegisterEditorResources();
