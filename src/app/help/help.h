#pragma once
// The program's help: every help request goes to the help book named after the program file
// (".chm" beside it), in the help commands HELP_CONTEXT, HELP_WM_HELP and HELP_CONTEXTMENU.
// When the book cannot be shown the user is told in a box.

#include "platform/messages.h"
#include "ui/dialog/dialog_info.h"

#include <cstdint>
#include <string>

namespace platform {
class Window;
}

// The help book: the program file's path with the extension ".chm".
std::string HelpFileName();

// HELP_CONTEXT (and the other plain commands): data is the topic. Non-zero when help was shown.
int ShowHelp(platform::Handle window, unsigned command, uint32_t data);
// HELP_WM_HELP and HELP_CONTEXTMENU: the pop-up topic of the control window out of table.
// HELP_WM_HELP for a window without control id opens topic 5011; HELP_CONTEXTMENU on such a
// window shows nothing.
int ShowHelp(platform::Handle window, unsigned command, const HelpIdPair *table);
// ShowHelp at a context topic.
void ShowHelpId(platform::Window *window, unsigned command, uint32_t topic);
// ShowHelp with HELP_CONTEXT for the window; nothing for context 0.
void ShowHelpContext(platform::Window *window, int32_t context);

// The topic of the Help button of the message box about to be shown (one value for the whole
// program, overwritten by the next call).
void SetMsgBoxHelp(int32_t context);
int32_t GetMsgBoxHelp();
// Opens the remembered topic; nothing when it is 0.
void ShowMsgBoxHelp(platform::Window *window);
