/*
 * Lays out four variants of the file comment dialog and the font zoom keys as constant tables and
 * adds them to the application's resource module. RegisterCmntResources pairs a control table with
 * a dialog id and a size, so the coordinates in a table must fit the size given there. The first
 * edit has the same id in the four tables, while the check box and the skip button exist in only
 * two of them.
 */
#include "ui/files/res/cmnt_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kSizable = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
// These edits start hidden, so the code behind the dialog has to show the lines it needs.
constexpr std::uint32_t kLine = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | kHidden;
// ES_WANTRETURN makes Return start a new line instead of pressing the default button.
constexpr std::uint32_t kText =
    WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
constexpr std::uint32_t kCheck = WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr const char *kCaption = "Datei-Kommentare";

// Width 330, height 122 dialog units (but the plain log); buttons in the bottom row, size grips
// in the corner.
constexpr int kRow = 102;

// The four edits have consecutive ids and stand 16 units apart, from 17 to 65. The buttons end at
// 102 + 14 = 116, where the grips begin; the second grip ends at 330 and 122, the corner of the
// dialog.
const ControlSpec kLines[] = {
    {ControlKind::Static, -1, "&Kommentar(e):", DluRect(7, 6, 120, 8), 0},
    {ControlKind::Edit, kCmntFirstEditId, "", DluRect(7, 17, 316, 12), kLine},
    {ControlKind::Edit, kCmntFirstEditId + 1, "", DluRect(7, 33, 316, 12), kLine},
    {ControlKind::Edit, kCmntFirstEditId + 2, "", DluRect(7, 49, 316, 12), kLine},
    {ControlKind::Edit, kCmntFirstEditId + 3, "", DluRect(7, 65, 316, 12), kLine},
    {ControlKind::Button, kCmntCheckId, "", DluRect(7, 83, 316, 10), kCheck | kHidden},
    {ControlKind::Button, IDOK, "&OK", DluRect(80, kRow, 55, 14), kDefault},
    {ControlKind::Button, kCmntSkipId, "&Übergehen", DluRect(140, kRow, 55, 14),
     kButton | WS_DISABLED},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(200, kRow, 55, 14), kButton},
    {ControlKind::Static, 65534, "", DluRect(324, 116, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(327, 119, 3, 3), 0},
};
// One edit of several lines replaces the four; it ends at 17 + 62 = 79, above the check box at 84,
// which is not hidden here.
const ControlSpec kTextWithCheck[] = {
    {ControlKind::Static, -1, "&Kommentar:", DluRect(7, 6, 120, 8), 0},
    {ControlKind::Edit, kCmntFirstEditId, "", DluRect(7, 17, 316, 62), kText},
    {ControlKind::Button, kCmntCheckId, "", DluRect(7, 84, 316, 10), kCheck},
    {ControlKind::Button, IDOK, "&OK", DluRect(80, kRow, 55, 14), kDefault},
    {ControlKind::Button, kCmntSkipId, "&Übergehen", DluRect(140, kRow, 55, 14),
     kButton | WS_DISABLED},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(200, kRow, 55, 14), kButton},
    {ControlKind::Static, 65534, "", DluRect(324, 116, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(327, 119, 3, 3), 0},
};
// Without a label or check box the edit can start at 7 and reach 95, just above the buttons at
// 102.
const ControlSpec kTextWithHelp[] = {
    {ControlKind::Edit, kCmntFirstEditId, "", DluRect(7, 7, 316, 88), kText},
    {ControlKind::Button, IDOK, "&OK", DluRect(80, kRow, 55, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(140, kRow, 55, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(200, kRow, 55, 14), kButton},
    {ControlKind::Static, 65534, "", DluRect(324, 116, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(327, 119, 3, 3), 0},
};
// A log to read (520 x 140): lines of some 130 characters, a dozen of them, shown unwrapped.
// Return there presses OK.
const ControlSpec kTextPlain[] = {
    {ControlKind::Edit, kCmntFirstEditId, "", DluRect(7, 7, 506, 106), kText & ~ES_WANTRETURN},
    {ControlKind::Button, IDOK, "&OK", DluRect(232, 120, 55, 14), kDefault},
    {ControlKind::Static, 65534, "", DluRect(514, 134, 3, 3), 0},
    {ControlKind::Static, 65533, "", DluRect(517, 137, 3, 3), 0},
};

// Ctrl with '+' or the keypad plus enlarges the comment's font, with '-' or the keypad minus
// reduces it.
const AcceleratorSpec kZoomKeys[] = {
    {FVIRTKEY | FCONTROL, VK_OEM_PLUS, kCmntZoomIn},
    {FVIRTKEY | FCONTROL, VK_ADD, kCmntZoomIn},
    {FVIRTKEY | FCONTROL, VK_OEM_MINUS, kCmntZoomOut},
    {FVIRTKEY | FCONTROL, VK_SUBTRACT, kCmntZoomOut},
};

} // namespace

void RegisterCmntResources() {
  // The static initialiser runs once, so later calls add nothing a second time.
  static const bool done = [] {
    ResourceModule &m = ApplicationModule();
    m.Add(DialogSpec{kCmntLinesDialog, kCaption, {}, {330, 122}, kSizable, kLines});
    m.Add(DialogSpec{kCmntTextDialog, kCaption, {}, {330, 122}, kSizable, kTextWithCheck});
    m.Add(DialogSpec{kCmntHelpDialog, kCaption, {}, {330, 122}, kSizable, kTextWithHelp});
    // The size matches the outer grip of kTextPlain, which ends at 517 + 3 = 520 and 137 + 3 =
    // 140.
    m.Add(DialogSpec{kCmntPlainDialog, kCaption, {}, {520, 140}, kSizable, kTextPlain});
    m.Add(AcceleratorTableSpec{kCmntAccelerators, kZoomKeys});
    return true;
  }();
  (void)done;
}
