#pragma once
// The program's help: every help request goes through ShowHelp, in the help commands
// HELP_CONTEXT, HELP_KEY, HELP_CONTENTS, HELP_WM_HELP, HELP_CONTEXTMENU, ... to one help book
// named after the product, "Orvalis". Two help systems exist: the HTML help (book
// "Orvalis.chm") and, after the user switches, the old help system (book "Orvalis.hlp"). On this
// platform a book is a folder of HTML topics (see platform/help.h): "Orvalis/" (or a folder
// with the book's full name) beside the program file, else in the program's system folder
// ($ORVALIS_SYSTEM_DIR, else share/orvalis beside the program), else the book the program ships
// in the system folder's "help" folder (named ".../help/Orvalis.chm"). There is no old help system
// on this platform: switching to it finds no book and falls back to the HTML help. When a topic
// cannot be shown the user is offered the other help system.

#include "platform/messages.h"
#include "ui/dialog/dialog_info.h"

#include <cstdint>
#include <string>

namespace platform {
class Window;
}

// The program's own help command: switches between the help systems (data != 0) or reports
// whether the old one is in use (data 0).
inline constexpr unsigned kHelpSwitchSystem = 34567;

// Context ids of the windows' help topics (command 11702, F1).
inline constexpr int32_t kHelpCommandWindow = 7684;
inline constexpr int32_t kHelpDataView = 7685;
inline constexpr int32_t kHelpDataViewOther = 7686;
inline constexpr int32_t kHelpTextEditor = 7687;
inline constexpr int32_t kHelpDataGrid = 7688;
inline constexpr int32_t kHelpProjectDescription = 7690;
inline constexpr int32_t kHelpImageTransfer = 7691;
inline constexpr int32_t kHelpUsingHelp = 7692;
inline constexpr int32_t kHelpGridEntryDialog = 7715;
inline constexpr int32_t kHelpDataSetGrid = 7740;
inline constexpr int32_t kHelpFitWindow = 8201;
inline constexpr int32_t kHelpFitWindowCaptured = 8202;
inline constexpr int32_t kHelpPlotWindow = 4310;
inline constexpr int32_t kHelpPlotWindowOther = 4311;
inline constexpr int32_t kHelpDiagramLayout = 4405;
inline constexpr int32_t kHelpCurveDisplay = 4550;
inline constexpr int32_t kHelpManualAlignment = 6320;
inline constexpr int32_t kHelpHistogram = 18701;
inline constexpr int32_t kHelpDefaultPopup = 5011;

// The folder of the help book with the product name, without extension.
std::string HelpFilePath();
// The HTML help book: HelpFilePath() + ".chm".
std::string HelpFileName();

// Plain commands; data is the context id (HELP_CONTEXT) or the command's number. Answers the
// last result; for kHelpSwitchSystem the state of UseOldHelp; HELP_QUIT always false.
bool ShowHelp(platform::Handle window, unsigned command, uint32_t data);
// HELP_KEY: looks up keyword (the index shows when it is unknown).
bool ShowHelp(platform::Handle window, unsigned command, const char *keyword);
// HELP_WM_HELP and HELP_CONTEXTMENU: the pop-up topic of the control window out of table.
// HELP_WM_HELP for a window without control id opens topic 5011; HELP_CONTEXTMENU on such a
// window shows nothing.
bool ShowHelp(platform::Handle window, unsigned command, const HelpIdPair *table);
// ShowHelp with data widened with its sign.
void ShowHelpId(platform::Window *window, unsigned command, int32_t data);
// ShowHelp with HELP_CONTEXT for the window; nothing for context 0. place: the pop-up topic of
// the control asking, at whose row the page opens when it marks one.
void ShowHelpContext(platform::Window *window, int32_t context, int32_t place = 0);
// The word at position of text as help keyword (text is cut right after the word); without
// such a word the topic of context (nothing for 0). Words are letters A-Z, a-z and digits.
void ShowHelpKeyword(platform::Window *window, int32_t context, char *text, int position);

// Whether the old help system is in use.
bool UseOldHelp();

// The topic of the Help button of the message box about to be shown (one value for the whole
// program, overwritten by the next call; 0 = none), and opening it.
void SetPendingHelpContext(int32_t context);
int32_t GetPendingHelpContext();
void ShowPendingHelp(platform::Window *window);
// The names the message boxes use.
inline void SetMsgBoxHelp(int32_t context) { SetPendingHelpContext(context); }
inline int32_t GetMsgBoxHelp() { return GetPendingHelpContext(); }
inline void ShowMsgBoxHelp(platform::Window *window) { ShowPendingHelp(window); }
