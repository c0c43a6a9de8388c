#pragma once
// Resources of the data-entry dialog and window: the two dialog templates, the accelerator
// table, the "&Bearbeiten" menu and the window icon.

// Dialog templates: captioned popup, captionless child.
inline constexpr int kGridDialogCaptioned = 15400;
inline constexpr int kGridDialogChild = 15401;
// Controls.
inline constexpr int kGridControlId = 15406;
inline constexpr int kGridEditId = 15407;
inline constexpr int kGridRestoreId = 15408;
inline constexpr int kGridTakeOverId = 15409;
inline constexpr int kGridHelpButtonId = 1113;
inline constexpr int kGridAccelerators = 15410;
// Help contexts.
inline constexpr int kGridDialogHelp = 7715;
inline constexpr int kGridCellsHelp = 5141;
inline constexpr int kGridRestoreHelp = 5142;
inline constexpr int kGridTakeOverHelp = 5143;

// The grid's own context commands.
inline constexpr int kCmGridHelp = 15419;
inline constexpr int kCmGridScroller = 15420;
inline constexpr int kCmGridInsertRow = 15421;
inline constexpr int kCmGridInsertCol = 15422;
inline constexpr int kCmGridDeleteRow = 15423;
inline constexpr int kCmGridDeleteCol = 15424;
inline constexpr int kCmGridPrecision = 15425;
inline constexpr int kCmGridRowWise = 15426;
inline constexpr int kCmGridLowerLimit = 15427;
inline constexpr int kCmGridUpperLimit = 15428;
inline constexpr int kCmGridFont = 15429;
inline constexpr int kGridCellsHelpTopic = 7740;

// The data-entry window: menu, icon, help and its commands.
inline constexpr int kGridFrameMenu = 7244;
inline constexpr int kGridFrameIcon = 7242;
inline constexpr int kGridFrameHelp = 7688;
inline constexpr int kCmFrameInsertRow = 7246;
inline constexpr int kCmFrameInsertCol = 7247;
inline constexpr int kCmFrameDeleteRow = 7248;
inline constexpr int kCmFrameDeleteCol = 7249;
inline constexpr int kCmFrameRowWise = 7250;
inline constexpr int kCmFrameFont = 7251;
inline constexpr int kCmFramePrecision = 7252;
inline constexpr int kCmFrameUpperLimit = 7253;
inline constexpr int kCmFrameLowerLimit = 7254;
inline constexpr int kCmFrameDataSet = 7255;
inline constexpr int kCmHelpContext = 11702;

// Adds everything to the application's module (once).
void RegisterGridResources();
