#pragma once
// The client's one management dialog: made on first use and kept while the client lives, its
// window opened and closed by the main menu's "&Verwaltung..." (7192, Strg+W).

#include <cstdint>

class Brelix;
class ZuwsDialog;
namespace platform {
class CommandEnabler;
}

// Fills the client's data-set dialog hook for 7192 (other ids go on to the hook before), its
// enabler (checked while the window is open) and the modeless-dialog hook for the dialog.
void InstallManagementDialog(Brelix &client);

// 7192: closes the window when it is open, else opens it (made the first time with code 2).
void ToggleManagementDialog(Brelix &client);
// Opens the window (the object made the first time with code 2) and places it at the packed
// position (x high, y low, in the client's coordinates) unless it is 0x80008000; null when the
// window cannot be made.
ZuwsDialog *OpenManagementDialogAt(Brelix &client, uint32_t packed);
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
