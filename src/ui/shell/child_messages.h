#pragma once
// Private messages between the client-area windows, the main client and the main frame
// (WM_USER + n).

#include "platform/messages.h"

#include <cstdint>

class GridDialog;

// To the main frame: status text (wParam 1, lParam = the text).
inline constexpr std::uint32_t kMsgStatusText = platform::WM_USER + 100; // 1124
// To the main frame: the active child's id (lParam -1: the window goes).
inline constexpr std::uint32_t kMsgActiveChildId = platform::WM_USER + 101; // 1125
// Forwarded by the main client to the client windows of all children.
inline constexpr std::uint32_t kMsgForwardToChildren = platform::WM_USER + 104; // 1128
// Data-set notices to fit, plot and image windows (wParam = what, lParam = its record).
inline constexpr std::uint32_t kMsgDataSetNotice = platform::WM_USER + 121; // 1145
// To the main client: import a dropped-file list into data sets (wParam = the list).
inline constexpr std::uint32_t kMsgImportDropped = platform::WM_USER + 125; // 1149
// To the main client: focus requests (wParam 0 focus to lParam, 1 placeholder, 2 restore it).
inline constexpr std::uint32_t kMsgFocusRequest = platform::WM_USER + 127; // 1151
// From a data-entry grid dialog to its owner (wParam = the code, lParam = a GridTransfer); the
// owner answers kOwnerHandled when it handled the code.
inline constexpr std::uint32_t kMsgGridOwner = platform::WM_USER + 140; // 1164
inline constexpr int kOwnerHandled = 1000;
// The record of kMsgGridOwner: the dialog, the owner's answer (param) and the arrays or data set.
struct GridTransfer {
  GridDialog *dialog = nullptr;
  std::int32_t param = 0;
  void *a = nullptr;
  void *b = nullptr;
  void *c = nullptr;
};
// Data-set notices to data-entry grids (wParam = what, lParam = its record).
inline constexpr std::uint32_t kMsgGridNotice = platform::WM_USER + 141; // 1165
// To the main client: run the command file named by the text in lParam.
inline constexpr std::uint32_t kMsgRunCommandFile = platform::WM_USER + 128; // 1152
// To the main client: load one object of an xdf file by its index.
inline constexpr std::uint32_t kMsgOpenXdfObject = platform::WM_USER + 161; // 1185
// To the main client: a modeless dialog closes (wParam bit 1, lParam = the dialog).
inline constexpr std::uint32_t kMsgModelessClosing = platform::WM_USER + 162; // 1186
// Answered with 0 and nothing else.
inline constexpr std::uint32_t kMsgNothing = platform::WM_USER + 172; // 1196
// To the main client: merge the project commands into a menu (wParam = mode, lParam = the
// MenuDescr whose first popup takes them).
inline constexpr std::uint32_t kMsgProjectMenu = platform::WM_USER + 190; // 1214
// Opens a recent-list entry (wParam = group * 256 + offset, lParam = the recent-list set).
inline constexpr std::uint32_t kMsgOpenRecent = platform::WM_USER + 187; // 1211
// To the main client: a child was activated (lParam = the child) or goes (lParam 0).
inline constexpr std::uint32_t kMsgChildActivated = platform::WM_USER + 189; // 1213
// The drop-target query of dragging code.
inline constexpr std::uint32_t kMsgDropTargetQuery = platform::WM_USER + 191; // 1215
// State access (wParam = which flag, lParam < 0 reads, else the value written).
inline constexpr std::uint32_t kMsgStateAccess = platform::WM_USER + 192; // 1216
// Answers the window id.
inline constexpr std::uint32_t kMsgGetWindowId = platform::WM_USER + 193; // 1217
// Layer requests (wParam = operation, lParam = layer index); to the main client with wParam 0
// and lParam -> i32: the current layer index.
inline constexpr std::uint32_t kMsgLayer = platform::WM_USER + 194; // 1218
// Hides (wParam != 0) or shows in layer lParam (wParam 0).
inline constexpr std::uint32_t kMsgHideShow = platform::WM_USER + 195; // 1219
// Stacking rank: lParam != 0 -> i32 receives it; lParam 0 sets it to wParam.
inline constexpr std::uint32_t kMsgStackRank = platform::WM_USER + 196; // 1220
// To a child's client window: the frame is shown or hidden (wParam = show command).
inline constexpr std::uint32_t kMsgNotifyShow = platform::WM_USER + 197; // 1221

// Commands of the client-area windows.
inline constexpr int kCmSelectWindow = 11711;    // make this the current window
inline constexpr int kCmCurrentWindow = 11712;   // to the client: low word, id high word
inline constexpr int kCmExit = 24310;            // "Beenden", prepares the recent lists
inline constexpr int kCmRecentFileFirst = 15900; // .. 15912
inline constexpr int kCmRecentFileLast = 15912;
inline constexpr int kCmRecentDirFirst = 15920; // .. 15942
inline constexpr int kCmRecentDirLast = 15942;
inline constexpr int kCmRecentProjectFirst = 15950; // .. 15962
inline constexpr int kCmRecentProjectLast = 15962;
