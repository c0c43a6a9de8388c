/*
 * Describes two dialogs as control tables and adds both as templates to the application's module.
 * The tables are constant and hold positions in dialog units, styles and fixed German texts.
 * Boxes, labels and edits that belong together have consecutive ids, so an id is found as base
 * plus index. One registration function ties the tables to their template ids and has to run
 * before either dialog is loaded.
 */
#include "imagewin/clipboard/res/clipboard_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

// With BS_AUTOCHECKBOX Windows flips the mark on a click by itself, so a click needs no handler
// for that.
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr ControlKind kBtn = ControlKind::Button;

// The position of a box in the id sequence is its bit number: "Ergebnis in einem neuen Fenster" is
// 18700 + 6 = 18706. A box moved to another id therefore changes which bit it sets. Cancel has the
// id 18692 here and not IDCANCEL. The offset label must stay directly ahead of its edit, because a
// static cannot take the focus and its Alt letter moves on to the next control.
const ControlSpec kHueControls[] = {
    {kBtn, -1, "Intensität aus den Farbebenen:", DluRect(7, 4, 226, 26), BS_GROUPBOX},
    {kBtn, kHueFirstCheckId, "&Rot", DluRect(14, 15, 50, 10), kCheck | WS_GROUP},
    {kBtn, kHueFirstCheckId + 1, "&Grün", DluRect(74, 15, 50, 10), kCheck},
    {kBtn, kHueFirstCheckId + 2, "&Blau", DluRect(134, 15, 50, 10), kCheck},
    {kBtn, kHueFirstCheckId + 3, "Farbeiträge ge&wichten mit der Augenempfindlichkeit",
     DluRect(7, 35, 226, 10), kCheck},
    {kBtn, kHueFirstCheckId + 4, "&Pegel korrigieren, wenn nicht alle Farben verwendet werden",
     DluRect(7, 47, 226, 10), kCheck},
    {kBtn, kHueFirstCheckId + 5, "A&uf das Robbild anwenden (ohne Flat und Dark)",
     DluRect(7, 59, 226, 10), kCheck},
    {kBtn, kHueFirstCheckId + 6, "Ergebnis in einem &neuen Fenster anzeigen",
     DluRect(7, 71, 226, 10), kCheck},
    {kBtn, kHueFirstCheckId + 7, "Abschwächen entsprechend der Farb&sättigung",
     DluRect(7, 83, 226, 10), kCheck},
    {ControlKind::Static, -1, "O&ffset zu Farbtonwerten addieren:", DluRect(7, 99, 150, 9), 0},
    {ControlKind::Edit, kHueOffsetId, "", DluRect(160, 97, 50, 12),
     ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {kBtn, kHueOkId, "&Ok", DluRect(69, 117, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {kBtn, kHueOkId + 1, "Abbrechen", DluRect(125, 117, 50, 14), BS_PUSHBUTTON | WS_TABSTOP},
    {kBtn, kCmdHelp, "&Hilfe", DluRect(181, 117, 50, 14), BS_PUSHBUTTON | WS_TABSTOP},
};

// Row i of the row dialog: label 1211 + i, edit 1221 + i.
constexpr int kRowLabel = 1211, kRowEdit = 1221;
constexpr std::uint32_t kField = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Labels and edits start out empty and need their texts at run time. Row 2, for example, is label
// 1213 with edit 1223. A line of label text takes 9 units, so row 0 has room for three lines, rows
// 1 and 2 for two and the others for one, which is why the rows are unevenly spaced.
const ControlSpec kMixControls[] = {
    {ControlKind::Static, kRowLabel, "", DluRect(7, 6, 190, 27), 0},
    {ControlKind::Edit, kRowEdit, "", DluRect(202, 6, 50, 12), kField},
    {ControlKind::Static, kRowLabel + 1, "", DluRect(7, 38, 190, 18), 0},
    {ControlKind::Edit, kRowEdit + 1, "", DluRect(202, 38, 50, 12), kField},
    {ControlKind::Static, kRowLabel + 2, "", DluRect(7, 60, 190, 18), 0},
    {ControlKind::Edit, kRowEdit + 2, "", DluRect(202, 64, 50, 12), kField},
    {ControlKind::Static, kRowLabel + 3, "", DluRect(7, 84, 190, 9), 0},
    {ControlKind::Edit, kRowEdit + 3, "", DluRect(202, 82, 50, 12), kField},
    {ControlKind::Static, kRowLabel + 4, "", DluRect(7, 100, 190, 9), 0},
    {ControlKind::Edit, kRowEdit + 4, "", DluRect(202, 98, 50, 12), kField},
    {ControlKind::Static, kRowLabel + 5, "", DluRect(7, 116, 190, 9), 0},
    {ControlKind::Edit, kRowEdit + 5, "", DluRect(202, 114, 50, 12), kField},
    {kBtn, IDOK, "&OK", DluRect(76, 136, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {kBtn, IDCANCEL, "Abbrechen", DluRect(134, 136, 50, 14), BS_PUSHBUTTON | WS_TABSTOP},
};

} // namespace

// The static's initializer runs on the first call only, so repeated calls add no second copy. The
// mixing template's id is not returned; its users take it from the constant.
int RegisterClipboardResources() {
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kHueTemplateId,
                                       "Farbton und Intensität kombinieren",
                                       {},
                                       {240, 137},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kHueControls});
    ApplicationModule().Add(DialogSpec{kMixTemplateId,
                                       "Farbebenen mischen und einfügen:",
                                       {},
                                       {260, 156},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kMixControls});
    return true;
  }();
  (void)done;
  return kHueTemplateId;
}
