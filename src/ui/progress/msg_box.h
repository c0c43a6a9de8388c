#pragma once
// The program's message boxes. Every box goes through the prompter (platform::GetPrompter), so
// tests answer them. Texts and captions are UTF-8; lengths for the padding count characters.
//
// Short texts (under 40 characters) of the padded boxes get (76 - n) / 2 - 12 blanks before and
// (76 - n) / 2 + 12 blanks after them (at most 42), which widens the box; captions are never
// padded. An empty or missing text shows nothing.

#include <string>

namespace platform {
class Window;
}

// The padded form of text ("%.*s%s%.*s" with the blanks above), or text itself from 40
// characters on.
std::string PadMessageText(const char *text);

// The box with the caller's type flags; with a help context other than 0 the box gets a Help
// button whose WM_HELP (control id 9) opens that topic. Every call sets the message-box help
// topic (also to 0).
int MsgBoxEx(platform::Window *owner, int helpContext, const char *text, const char *caption,
             unsigned type);
// Padded when the text is shorter than 40 characters and the caption is missing or also
// shorter than 40.
int MsgBoxCentered(platform::Window *owner, const char *text, const char *caption, unsigned type);
// "Diese Funktion ist noch nicht verfügbar!" for a command whose work is missing.
void MsgNotAvailable(platform::Window *owner);
// "Fehler:" with the error icon / "Achtung:" with the warning icon; padded.
void ErrorBox(platform::Window *owner, const char *text);
void WarningBox(platform::Window *owner, const char *text);
// "Fehler:" with a Help button for the topic; not padded.
void ErrorBoxHelp(platform::Window *owner, const char *text, int helpContext);
// True (1) without a box for an empty text, else the button pressed.
int ReportError(platform::Window *owner, const char *text, const char *caption);
int ReportErrorHelp(platform::Window *owner, const char *text, const char *caption,
                    int helpContext);
// "file :\n\ntext"; without a file name "Kein Dateiname angegeben!" is shown instead
// (FileWarningBox shows it first under "Achtung:", then the text alone). Caption of
// FileErrorBox: null or empty = "Fehler:"; of FileWarningBox: null = "Achtung:".
void FileErrorBox(platform::Window *owner, const char *fileName, const char *text,
                  const char *caption, int helpContext);
void FileWarningBox(platform::Window *owner, const char *fileName, const char *text,
                    const char *caption, int helpContext);
// FileWarningBox when the low byte of warning is set, else FileErrorBox; default captions.
void FileMsgBox(platform::Window *owner, const char *fileName, const char *text, int warning,
                int helpContext);
