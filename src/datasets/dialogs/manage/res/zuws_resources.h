/*
 * Gives the numbers that tie the template, the menus and the shortcuts to the dialog's handlers,
 * page lists and help table. Several handlers are bound to ranges of ids and the page lists repeat
 * the numbers as literals, so renumbering an entry means checking both. Controls that take part in
 * no command, such as plain captions, stand as bare numbers in the template.
 */
#pragma once
// The template, menus and accelerators of the data-set management dialog.

inline constexpr int kZuwsDialogId = 11501;
inline constexpr int kZuwsAccelerators = 11500;
inline constexpr int kZuwsHelp = 7610;

// The frame: set list, tabs, top and bottom rows.
inline constexpr int kZuwsSetList = 11542;
inline constexpr int kZuwsTabs = 11568;
inline constexpr int kZuwsViewGlyph = 11537;
inline constexpr int kZuwsPlotGlyph = 11538;
inline constexpr int kZuwsGridGlyph = 11539;
inline constexpr int kZuwsCopy = 11573;
inline constexpr int kZuwsPaste = 11546;
inline constexpr int kZuwsPasteMenu = 11510; // menu 11503
inline constexpr int kZuwsPasteAll = 11512;
// Lowest id of the paste range that ends with kZuwsPasteSubrange; the three must stay consecutive,
// while the button kZuwsPaste is bound separately.
inline constexpr int kZuwsPasteData = 11511;
inline constexpr int kZuwsPasteSubrange = 11513;
inline constexpr int kZuwsCollapse = 11574;
inline constexpr int kZuwsSetsMenu = 11621; // menu 11620
// Lowest id of the menu range that ends with kZuwsChooseActive and is handled by one switch.
inline constexpr int kZuwsNewSets = 11622;
inline constexpr int kZuwsClearSet = 11623;
inline constexpr int kZuwsDeleteSets = 11624;
inline constexpr int kZuwsMoveSets = 11625;
inline constexpr int kZuwsChooseActive = 11626;
inline constexpr int kZuwsInsertOne = 11627;
inline constexpr int kZuwsDeleteOne = 11628;
inline constexpr int kZuwsPagesHelp = 11592;
inline constexpr int kZuwsListHelp = 11593;
// Belongs to no control or menu; it exists as the command the Esc key is translated to.
inline constexpr int kZuwsEscape = 11517;
inline constexpr int kZuwsSubrangeKey = 15065; // Ctrl+A

// Page "&Layout".
inline constexpr int kZuwsForm = 11560; // buttons 11561-11564
inline constexpr int kZuwsZSecond = 11553;
inline constexpr int kZuwsZFirst = 11554;
inline constexpr int kZuwsYLength = 11555;
inline constexpr int kZuwsXLength = 11556;
inline constexpr int kZuwsElements = 11567;
inline constexpr int kZuwsApply = 11552;
inline constexpr int kZuwsSwapXY = 11581;
inline constexpr int kZuwsTo2D = 11580;
inline constexpr int kZuwsSort = 11565;
inline constexpr int kZuwsSubrange = 11540;
inline constexpr int kZuwsComment = 11566;
inline constexpr int kZuwsFileName = 11557;
inline constexpr int kZuwsUnsaved = 11558;

// Page " &Bearbeiten".
inline constexpr int kZuwsSourceList = 11541;
// Copy, paste and clear (11543 to 11545) are bound as one range.
inline constexpr int kZuwsSourceCopy = 11543;
inline constexpr int kZuwsSourcePaste = 11544;
inline constexpr int kZuwsSourceClear = 11545;
inline constexpr int kZuwsSwapSets = 11547;
// Lies inside the first of two ranges that share a handler, 11547 to 11551 and 11601 to 11606; the
// nine axis buttons are split between them.
inline constexpr int kZuwsAssignAll = 11548;
inline constexpr int kZuwsXFromX = 11549;
inline constexpr int kZuwsZFromZ = 11550;
inline constexpr int kZuwsYFromY = 11551;
inline constexpr int kZuwsYFromX = 11601;
inline constexpr int kZuwsZFromX = 11602;
inline constexpr int kZuwsXFromY = 11603;
inline constexpr int kZuwsZFromY = 11604;
inline constexpr int kZuwsXFromZ = 11605;
inline constexpr int kZuwsYFromZ = 11606;
inline constexpr int kZuwsCopyMode = 11607; // buttons 11608-11610
inline constexpr int kZuwsFilterMenu = 11514;
inline constexpr int kZuwsMathMenu = 11515;

// Page " &Grafik".
inline constexpr int kZuwsPreview = 11569;
// Symbol, line and data labels (11575 to 11577) are one range; kZuwsFix at 11579 lies outside it.
inline constexpr int kZuwsSymbol = 11575;
inline constexpr int kZuwsLine = 11576;
inline constexpr int kZuwsDataLabels = 11577;
inline constexpr int kZuwsColour = 11578;
inline constexpr int kZuwsFix = 11579;

// Page " &Eingabe": the grid and its cell editor.
inline constexpr int kZuwsGrid = 11570;
inline constexpr int kZuwsGridEdit = 11571;

// Adds the template, the menus 11503, 11620 and the accelerators (once).
void RegisterZuwsResources();
