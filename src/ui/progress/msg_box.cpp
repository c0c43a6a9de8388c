/*
 * Shows the program's message boxes through the prompter, with optional padding, a help topic and
 * a file name in front of the text. The boxes follow two paths: the padded ones go through
 * PadMessageText to Show, while those with a help context go unpadded through MsgBoxEx, which
 * records the topic first. The topic is a single program-wide value, so it has to be set right
 * before its box appears.
 */
#include "ui/progress/msg_box.h"

#include "base/text/new_str.h"
#include "platform/messages.h"
#include "platform/prompter.h"
#include "ui/help/help.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace platform;

// The longest run of blanks a padded text gets on its right.
const char kBlanks[] = "                                          ";
// Ties the run of blanks to the limit of 42 used in PadMessageText; change both together.
static_assert(sizeof kBlanks - 1 == 42);

// Null and "" are treated alike, so callers can pass an error text on without checking it.
bool Empty(const char *text) { return !text || !*text; }

// Characters of a UTF-8 text (continuation bytes do not count).
int CharCount(const char *text) {
  int n = 0;
  for (const char *p = text; *p; ++p)
    n += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
  return n;
}

int Show(Window *owner, const char *text, const char *caption, unsigned type) {
  return GetPrompter().MessageBox(owner, text ? text : "", caption ? caption : "", type);
}

} // namespace

std::string PadMessageText(const char *text) {
  if (!text)
    return {};
  const int n = CharCount(text);
  if (n >= 40)
    return text;
  // For 10 characters h is 33, giving 21 blanks on the left and 42 on the right, cut from 45.
  // Since n is at most 39 here, h is at least 18 and the left count at least 6; a negative
  // precision would make printf ignore it and print the whole run.
  const int h = (76 - n) / 2;
  const int right = std::min(h + 12, 42);
  // Blanks come to at most 26 + 42 = 68, so 80 extra bytes also hold the terminator. The size uses
  // bytes, not characters, because UTF-8 text can be longer than its count.
  NewStr padded(static_cast<uint32_t>(std::strlen(text) + 80));
  if (padded.PrintfInPlace("%.*s%s%.*s", h - 12, kBlanks, text, right, kBlanks) < 0)
    return text;
  return padded.text;
}

int MsgBoxEx(Window *owner, int helpContext, const char *text, const char *caption, unsigned type) {
  // Set even for 0, or the topic of an earlier box would remain in place.
  SetMsgBoxHelp(helpContext);
  if (helpContext != 0)
    type |= MB_HELP;
  return Show(owner, text, caption, type);
}

int MsgBoxCentered(Window *owner, const char *text, const char *caption, unsigned type) {
  if (!text)
    text = "";
  if (caption && CharCount(caption) >= 40)
    return Show(owner, text, caption, type);
  return Show(owner, PadMessageText(text).c_str(), caption, type);
}

void MsgNotAvailable(Window *owner) {
  MsgBoxCentered(owner, "Diese Funktion ist noch nicht verfügbar!", "Hinweis:",
                 MB_OK | MB_ICONINFORMATION);
}

void ErrorBox(Window *owner, const char *text) {
  if (!Empty(text))
    Show(owner, PadMessageText(text).c_str(), "Fehler:", MB_OK | MB_ICONERROR);
}

void WarningBox(Window *owner, const char *text) {
  if (!Empty(text))
    Show(owner, PadMessageText(text).c_str(), "Achtung:", MB_OK | MB_ICONWARNING);
}

void ErrorBoxHelp(Window *owner, const char *text, int helpContext) {
  if (!Empty(text))
    MsgBoxEx(owner, helpContext, text, "Fehler:", MB_OK | MB_ICONERROR);
}

int ReportError(Window *owner, const char *text, const char *caption) {
  // No box appears here, so 1 does not mean that the user pressed a button.
  if (Empty(text))
    return 1;
  return MsgBoxCentered(owner, text, caption, MB_OK | MB_ICONERROR);
}

int ReportErrorHelp(Window *owner, const char *text, const char *caption, int helpContext) {
  if (Empty(text))
    return 1;
  return MsgBoxEx(owner, helpContext, text, caption, MB_OK | MB_ICONERROR);
}

namespace {

const char kNoFileName[] = "Kein Dateiname angegeben!";

void ShowFileText(Window *owner, const char *fileName, const char *text, const char *caption,
                  int helpContext, unsigned icon) {
  // Joined as strings, so a percent sign in the file name or text has no special meaning.
  const std::string shown = std::string(fileName) + " :\n\n" + text; // "%s :\n\n%s"
  MsgBoxEx(owner, helpContext, shown.c_str(), caption, MB_OK | icon);
}

} // namespace

void FileErrorBox(Window *owner, const char *fileName, const char *text, const char *caption,
                  int helpContext) {
  if (Empty(text))
    return;
  if (Empty(caption))
    caption = "Fehler:";
  if (Empty(fileName)) {
    // The caller's text is not shown in this case, unlike in FileWarningBox, which shows both.
    MsgBoxEx(owner, helpContext, kNoFileName, caption, MB_OK | MB_ICONERROR);
    return;
  }
  ShowFileText(owner, fileName, text, caption, helpContext, MB_ICONERROR);
}

void FileWarningBox(Window *owner, const char *fileName, const char *text, const char *caption,
                    int helpContext) {
  if (Empty(text))
    return;
  // Only null gets the default; an empty caption is passed on as it is.
  if (!caption)
    caption = "Achtung:";
  if (Empty(fileName)) {
    MsgBoxEx(owner, helpContext, kNoFileName, "Achtung:", MB_OK | MB_ICONWARNING);
    MsgBoxEx(owner, helpContext, text, caption, MB_OK | MB_ICONWARNING);
    return;
  }
  ShowFileText(owner, fileName, text, caption, helpContext, MB_ICONWARNING);
}

void FileMsgBox(Window *owner, const char *fileName, const char *text, int warning,
                int helpContext) {
  // Only the low byte decides: 256 leads to the error box, 257 to the warning.
  if (warning & 0xFF)
    FileWarningBox(owner, fileName, text, nullptr, helpContext);
  else
    FileErrorBox(owner, fileName, text, nullptr, helpContext);
}
