#pragma once
// Command ids of the plot window's menu 6800 that have no name elsewhere (the property
// dialogs, undo, print and metafile commands are in plot_window.h, the element commands in
// diag_prn_win.h, the help and frame commands in app/shell/shell_ids.h).

// "&Datei"
inline constexpr int CM_SAVE_DIAGRAMS = 6819;
inline constexpr int CM_PLOT_OBJECT = 6823;
inline constexpr int CM_FILE_INFO = 6845;
// "&Bearbeiten"
inline constexpr int CM_ELEMENT_TEXT = 6676;
inline constexpr int CM_CAPTURE_RANGE = 6678;
inline constexpr int CM_HIT_TOLERANCE = 6679;
inline constexpr int CM_READOUT = 6680;
inline constexpr int CM_COPY_READOUT = 6681;
inline constexpr int CM_COPY_PLOT = 6832;
inline constexpr int CM_MARK_DIAGRAM = 6836;
inline constexpr int CM_MARK_CURVE = 6837;
inline constexpr int CM_MARK_AXIS = 6838;
// "&Ploteinstellungen"
inline constexpr int CM_PORTRAIT = 6913;
inline constexpr int CM_LANDSCAPE = 6914;
inline constexpr int CM_NAME_BOTTOM_LEFT = 6917; // to 6920: the four print positions
inline constexpr int CM_NAME_TOP_RIGHT = 6920;
inline constexpr int CM_DESCRIPTION = 6921;
inline constexpr int CM_DEFAULT_PALETTE = 6922;
// "D&iagramm"
inline constexpr int CM_SELECT_DIAGRAM = 6891;
inline constexpr int CM_NEW_DIAGRAM = 6893;
inline constexpr int CM_DELETE_DIAGRAMS = 6897;
inline constexpr int CM_SORT_DIAGRAMS = 6898;
inline constexpr int CM_DIAGRAM_COMMENT = 6904;
inline constexpr int CM_TARGET_DIAGRAM = 11712;
// "&Achsen"
inline constexpr int CM_AUTOSCALE_ALL = 6942;
inline constexpr int CM_SWAP_AXES = 6945;
inline constexpr int CM_TICKS_INSIDE = 6949;
inline constexpr int CM_TICKS_CENTRED = 6950;
inline constexpr int CM_TICKS_OUTSIDE = 6951;
inline constexpr int CM_TICKS_ALL_AXES = 6952;
inline constexpr int CM_GRID_OFF = 6954;
inline constexpr int CM_GRID_ON = 6955;
inline constexpr int CM_GRID_DOTTED = 6956;
inline constexpr int CM_GRID_DASHED = 6957;
inline constexpr int CM_GRID_SOLID = 6958;
inline constexpr int CM_GRID_NOT_MINOR = 6959;
inline constexpr int CM_GRID_MINOR = 6960;
// "&Kurven"
inline constexpr int CM_EDIT_CURVE_DATA = 6713;
inline constexpr int CM_SWAP_CURVE_XY = 6714;
inline constexpr int CM_CURVE_FROM_SET = 6715; // 6715 to 6721: the curve-data commands
inline constexpr int CM_REFERENCED_TO_COPY = 6717;
inline constexpr int CM_CURVE_FROM_CURVE_ALL = 6721;
inline constexpr int CM_CURVE_FROM_FILE = 6722;
inline constexpr int CM_DELETE_CURVES = 6746;
inline constexpr int CM_NEW_CURVE = 6747;
inline constexpr int CM_SORT_CURVES = 6749;
inline constexpr int CM_TEMPLATE_FROM_CURVE = 6770;
inline constexpr int CM_TEMPLATE_FROM_FILE = 6771;
inline constexpr int CM_TEMPLATE_APPLY = 6772;
inline constexpr int CM_TEMPLATE_DELETE = 6773;
inline constexpr int CM_TEMPLATE_RUN_RULES = 6780;
inline constexpr int CM_INDEXING = 6782;
// "A&nsicht"
inline constexpr int CM_OUTLINE = 6881;
inline constexpr int CM_OUTLINE_ALL = 6882;
inline constexpr int CM_ASPECT_FIT_WINDOW = 6884;
inline constexpr int CM_ASPECT_FIT = 6885;
inline constexpr int CM_ASPECT_FIT_LIMIT = 6886;
inline constexpr int CM_ASPECT_IGNORE = 6887;
inline constexpr int CM_ZOOM = 6888;
inline constexpr int CM_SHOW_PRINTABLE = 6889;

// Alt+digit quick choice of the current diagram (wParam: the code 0-11); the other messages of
// the window are named in app/mdi/child_messages.h.
inline constexpr unsigned kMsgQuickSelect = 0x400 + 188; // 1212

// Help contexts of command 11702.
inline constexpr int kPlotHelp = 4310;
inline constexpr int kPlotElementHelp = 4311;
