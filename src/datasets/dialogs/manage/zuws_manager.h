#pragma once
// The client's one management dialog: made on first use and kept while the client lives, its
// window opened and closed by the main menu's "&Verwaltung..." (7192, Strg+W).

class Brelix;
class ZuwsDialog;
namespace platform {
class CommandEnabler;
}

// Fills the client's data-set dialog hook for 7192 (other ids go on to the hook before) and
// its enabler (checked while the window is open).
void InstallManagementDialog(Brelix &client);

// 7192: closes the window when it is open, else opens it (made the first time with code 2).
void ToggleManagementDialog(Brelix &client);
// Opens (or focuses) the dialog on page code % 8 and data set code / 8.
void ShowManagementDialog(Brelix &client, int code);
// The dialog object (made on first use, null without a client).
ZuwsDialog *ManagementDialog(Brelix &client, bool make);
// Called by the dialog object as it goes.
void ForgetManagementDialog(const ZuwsDialog *dialog);
// The open dialog, null when its window does not exist.
ZuwsDialog *OpenManagementDialog(Brelix &client);
// The client's notifications (flags 0x10-0x70) and a changed curve layout (-1: all sets), for
// the data-set dialogs' hook.
void UpdateManagementDialog(Brelix &client, unsigned flags);
void ManagementCurveChanged(Brelix &client, int index);
