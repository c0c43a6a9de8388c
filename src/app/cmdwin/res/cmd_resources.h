#pragma once
// The command window's resources: its edit menu (merged into the main menu while the window is
// active) with its accelerators, the edit control's context menu and the window's icon.

inline constexpr int kCmdMenuId = 7261;
inline constexpr int kCmdAcceleratorsId = 7261;
inline constexpr int kCmdContextMenuId = 7262;
inline constexpr int kCmdIconId = 7260;

// Edit commands of the control (the framework's edit command ids).
inline constexpr int kCmEditUndo = 24321;
inline constexpr int kCmEditCut = 24322;
inline constexpr int kCmEditCopy = 24323;
inline constexpr int kCmEditPaste = 24324;
inline constexpr int kCmEditDelete = 24325;
inline constexpr int kCmEditClear = 24326;
inline constexpr int kCmEditRedo = 24329;
inline constexpr int kCmChooseFont = 1140;

// Registers them once with the application's module.
void RegisterCmdResources();
