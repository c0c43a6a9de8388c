/*
 * Supplies one ready dialog description in three layers: control ids, a table of controls that
 * uses them, and a dialog spec that refers to the table. Tests build a dialog from the spec and
 * reach its controls by id. The objects are inline, so all sources that include the header share
 * them, and they last as long as the program, as a spec that refers to its table needs.
 */
#pragma once
// A German dialog template with every kind of control, shared by the dialog and control tests
// and the picture check.

#include "platform/messages.h"
#include "platform/resources.h"

namespace platform::test {

// Just the first id is given; the rest count up from it, so the radio buttons are 108 to 110 and
// kApply is 119. An id inserted in the middle shifts those after it.
enum : int {
  kName = 101,
  kNameLabel,
  kNotes,
  kList,
  kCombo,
  kCheck,
  kTriState,
  kRadio1,
  kRadio2,
  kRadio3,
  kGroup,
  kScroll,
  kTrack,
  kSpinEdit,
  kSpin,
  kProgress,
  kTabs,
  kDrawn,
  kApply
};

// The order carries meaning under the Win32 dialog rules. Tab order follows it, and a label's
// mnemonic leads to the next control that can take the focus, so a label stands right before its
// field. WS_GROUP on the first radio button opens the group and on the label after the third
// closes it. UDS_AUTOBUDDY picks the control before the spin, so kSpin must directly follow
// kSpinEdit. Controls with id -1 are labels that need no lookup.
inline constexpr ControlSpec kAllControls[] = {
    {ControlKind::TabControl, kTabs, "", DluRect(7, 7, 286, 14), WS_TABSTOP},
    {ControlKind::Static, kNameLabel, "&Name:", DluRect(7, 27, 40, 8), SS_LEFT},
    {ControlKind::Edit, kName, "", DluRect(50, 25, 100, 12),
     WS_TABSTOP | ES_AUTOHSCROLL | WS_BORDER},
    {ControlKind::Static, -1, "&Bemerkungen:", DluRect(7, 42, 60, 8), SS_LEFT},
    {ControlKind::Edit, kNotes, "", DluRect(7, 52, 143, 36),
     WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL | WS_BORDER},
    {ControlKind::Static, -1, "&Einträge:", DluRect(160, 27, 60, 8), SS_LEFT},
    {ControlKind::ListBox, kList, "", DluRect(160, 37, 80, 51),
     WS_TABSTOP | LBS_NOTIFY | WS_VSCROLL | WS_BORDER},
    {ControlKind::Static, -1, "&Modus:", DluRect(7, 96, 40, 8), SS_LEFT},
    {ControlKind::ComboBox, kCombo, "", DluRect(50, 94, 100, 60),
     WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL},
    {ControlKind::Button, kCheck, "&Gitter anzeigen", DluRect(7, 112, 90, 10),
     WS_TABSTOP | BS_AUTOCHECKBOX},
    {ControlKind::Button, kTriState, "&Teilweise", DluRect(7, 124, 90, 10),
     WS_TABSTOP | BS_AUTO3STATE},
    {ControlKind::Button, kGroup, "Ausrichtung", DluRect(160, 92, 133, 46), BS_GROUPBOX},
    {ControlKind::Button, kRadio1, "&Links", DluRect(167, 103, 60, 10),
     WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON},
    {ControlKind::Button, kRadio2, "&Zentriert", DluRect(167, 114, 60, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, kRadio3, "&Rechts", DluRect(167, 125, 60, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Static, -1, "Helligkeit:", DluRect(7, 142, 40, 8), SS_LEFT | WS_GROUP},
    {ControlKind::TrackBar, kTrack, "", DluRect(50, 139, 100, 15), WS_TABSTOP | TBS_AUTOTICKS},
    {ControlKind::Static, -1, "&Schritte:", DluRect(160, 144, 40, 8), SS_LEFT},
    {ControlKind::Edit, kSpinEdit, "", DluRect(205, 142, 40, 12),
     WS_TABSTOP | ES_NUMBER | WS_BORDER},
    {ControlKind::UpDown, kSpin, "", DluRect(245, 142, 10, 12),
     UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS},
    {ControlKind::ScrollBar, kScroll, "", DluRect(282, 27, 10, 61), SBS_VERT},
    {ControlKind::ProgressBar, kProgress, "", DluRect(7, 160, 286, 8), 0},
    {ControlKind::Button, kDrawn, "", DluRect(262, 142, 31, 14), BS_OWNERDRAW},
    {ControlKind::Button, IDOK, "&Ok", DluRect(77, 176, 50, 14), WS_TABSTOP | BS_DEFPUSHBUTTON},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(132, 176, 50, 14), WS_TABSTOP},
    {ControlKind::Button, kApply, "Ü&bernehmen", DluRect(187, 176, 50, 14), WS_TABSTOP},
    {ControlKind::Button, IDHELP, "&Hilfe", DluRect(243, 176, 50, 14), WS_TABSTOP},
};

// The size is in dialog units, which follow from the font. It leaves a margin of 7: the widest
// controls end at 7 + 286 = 293 of 300, the bottom buttons at 176 + 14 = 190 of 197.
inline const DialogSpec kAllControlsDialog{4711,
                                           "Darstellung einstellen",
                                           FontSpec{"MS Sans Serif", 8},
                                           {300, 197},
                                           DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | DS_CONTEXTHELP,
                                           kAllControls};

} // namespace platform::test
