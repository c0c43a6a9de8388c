#pragma once
// Message and command numbers of the shell: frame services, client messages and the commands
// of the main menu that the shell itself answers.

#include "platform/messages.h"

#include <cstdint>

// Frame services (sent to the main window).
inline constexpr std::uint32_t WM_STATUS_TEXT = platform::WM_USER + 100;        // 1124
inline constexpr std::uint32_t WM_TOOLBAR_GROUP = platform::WM_USER + 101;      // 1125
inline constexpr std::uint32_t WM_TOOLBAR_BUTTONS = platform::WM_USER + 102;    // 1126
inline constexpr std::uint32_t WM_DATASET_SPIN = platform::WM_USER + 103;       // 1127
inline constexpr std::uint32_t WM_CLIENT_TIMER = platform::WM_USER + 105;       // 1129
inline constexpr std::uint32_t WM_CLIENT_REQUEST = platform::WM_USER + 120;     // 1144
inline constexpr std::uint32_t WM_DATASETS_CHANGED = platform::WM_USER + 122;   // 1146
inline constexpr std::uint32_t WM_OPEN_QUEUED = platform::WM_USER + 124;        // 1148
inline constexpr std::uint32_t WM_FRAME_MOVED = platform::WM_USER + 126;        // 1150
inline constexpr std::uint32_t WM_IS_MAIN_FRAME = platform::WM_USER + 171;      // 1195
inline constexpr std::uint32_t WM_NEXT_PENDING_FILE = platform::WM_USER + 180;  // 1204
inline constexpr std::uint32_t WM_SAVE_SETTINGS = platform::WM_USER + 182;      // 1206
inline constexpr std::uint32_t WM_STATUS_FONT = platform::WM_USER + 183;        // 1207
inline constexpr std::uint32_t WM_ABOUT_BOX = platform::WM_USER + 185;          // 1209
inline constexpr std::uint32_t WM_APP_PRINTER = platform::WM_USER + 186;        // 1210
inline constexpr std::uint32_t WM_ACTIVE_CHILD_ID = platform::WM_USER + 193;    // 1217
inline constexpr std::uint32_t WM_SYNTH_ALT_KEY = platform::WM_USER + 198;      // 1222
inline constexpr std::uint32_t WM_APPEND_WINDOW_LIST = platform::WM_USER + 199; // 1223

// Commands answered by the application object.
inline constexpr int CM_HELP_CONTENTS = 11701;
inline constexpr int CM_HELP_ACTIVE_WINDOW = 11702;
inline constexpr int CM_HELP_USING = 11703;
inline constexpr int CM_HELP_OLD_SYSTEM = 11704;
inline constexpr int CM_HELP_ABOUT = 11705;
inline constexpr int CM_HELP_CONTEXT_MODE = 11707;
inline constexpr int CM_HELP_SUPPORT = 11708;
inline constexpr int CM_PRINTER_SETUP = 11714;
inline constexpr int CM_EXIT = 24310;

// Commands of the frame and the client.
inline constexpr int CM_STARTUP = 7106;
inline constexpr int CM_EMPTY_IMAGE_WINDOW = 7107;
inline constexpr int CM_STARTUP_ADJUST = 7108;
inline constexpr int CM_TOGGLE_STATUSBAR = 32040; // frame: show or hide the status bar
inline constexpr int CM_TOGGLE_TOOLBAR = 32041;   // frame: show or hide the toolbar
inline constexpr int CM_CLIENT_TOOLBAR = 7490;
inline constexpr int CM_CLIENT_STATUSBAR = 7491;
inline constexpr int CM_OPTICS_WINDOW = 7498;

// MDI window arrangement (the framework's MDI client).
inline constexpr int CM_CASCADE_CHILDREN = 24361;
inline constexpr int CM_TILE_CHILDREN = 24362;
inline constexpr int CM_TILE_CHILDREN_HORIZ = 24363;
inline constexpr int CM_ARRANGE_ICONS = 24364;
inline constexpr int CM_CLOSE_CHILDREN = 24365;

// The window list in menus.
inline constexpr int kWindowListFirst = 32001;
inline constexpr int kWindowListMore = 32010;
inline constexpr int kWindowListLast = 32017;

// Resources of the application object: the context-help cursor and the program icons.
inline constexpr int kHelpCursorId = 528;
inline constexpr int kLargeIconId = 225;
inline constexpr int kSmallIconId = 7;
