/*
 * Describes the text import dialog as a table of controls and adds it to the application's module
 * when the register function is first called. The table and the code behind the dialog meet only
 * in the ids of the header, where the radio buttons are offsets from the id of their group box.
 */
#include "exchange/text/res/text_in_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
// WS_GROUP starts a new radio group. It is used for the first layout and for the decimal point, so
// choosing a decimal character does not clear the layout.
constexpr std::uint32_t kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
constexpr std::uint32_t kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// A label has to stay directly before its edit field, because its mnemonic moves the focus to the
// next control that can take it. Labels share the id -1, except the one for X, which can be
// addressed by kTextInXLabelId. The layouts use offsets 1 to 7, up to 15817. The decimal controls
// carry kHidden, and "Ok für alle" starts disabled, so it takes no click until it is enabled.
const ControlSpec kControls[] = {
    {ControlKind::Edit, kTextInFileNameId, "", DluRect(7, 7, 296, 12),
     ES_AUTOHSCROLL | ES_READONLY | WS_BORDER},
    {ControlKind::Button, kTextInLayoutGroupId, "Textformat", DluRect(7, 24, 140, 112),
     BS_GROUPBOX},
    {ControlKind::Button, kTextInLayoutGroupId + 1, "Daten&reihen in Zeilenanordnung",
     DluRect(14, 37, 128, 10), kFirstRadio},
    {ControlKind::Button, kTextInLayoutGroupId + 2, "Datenreihen in &Spaltenanordnung",
     DluRect(14, 51, 128, 10), kRadio},
    {ControlKind::Button, kTextInLayoutGroupId + 3, "&2D Matrix mit X und Y",
     DluRect(14, 65, 128, 10), kRadio},
    {ControlKind::Button, kTextInLayoutGroupId + 4, "2D &Matrix", DluRect(14, 79, 128, 10), kRadio},
    {ControlKind::Button, kTextInLayoutGroupId + 5, "Daten&tripel in 3 Zeilen",
     DluRect(14, 93, 128, 10), kRadio},
    {ControlKind::Button, kTextInLayoutGroupId + 6, "Datentripel in &3 Spalten",
     DluRect(14, 107, 128, 10), kRadio},
    {ControlKind::Button, kTextInLayoutGroupId + 7, "Datenreihe in &beliebiger Anordnung",
     DluRect(14, 121, 128, 10), kRadio},
    {ControlKind::Static, kTextInXLabelId, "Spalte &X:", DluRect(156, 28, 80, 9), SS_LEFT},
    {ControlKind::Edit, kTextInXId, "", DluRect(243, 26, 60, 12), kEdit},
    {ControlKind::Static, -1, "&Y:", DluRect(156, 44, 80, 9), SS_LEFT},
    {ControlKind::Edit, kTextInYId, "", DluRect(243, 42, 60, 12), kEdit},
    {ControlKind::Static, -1, "&Z:", DluRect(156, 60, 80, 9), SS_LEFT},
    {ControlKind::Edit, kTextInZId, "", DluRect(243, 58, 60, 12), kEdit},
    {ControlKind::Static, -1, "&Anzahl Ordinaten-Sätze", DluRect(156, 76, 85, 9), SS_LEFT},
    {ControlKind::Edit, kTextInSetsId, "", DluRect(243, 74, 60, 12), kEdit},
    {ControlKind::Button, kTextInSeparateXId,
     "&Für jede Ordinate eine unab-\nhänge Abszisse erzeugen", DluRect(156, 92, 147, 20),
     BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Button, kTextInDecimalGroupId, "Dezimalzeichen", DluRect(156, 114, 147, 24),
     BS_GROUPBOX | kHidden},
    {ControlKind::Button, kTextInDecimalGroupId + 1, "P&unkt", DluRect(164, 124, 60, 10),
     kFirstRadio | kHidden},
    {ControlKind::Button, kTextInDecimalGroupId + 2, "K&omma", DluRect(232, 124, 60, 10),
     kRadio | kHidden},
    {ControlKind::Static, -1, "&Kommentarzeilen", DluRect(7, 146, 70, 9), SS_LEFT},
    {ControlKind::Edit, kTextInCommentsId, "", DluRect(80, 144, 50, 12), kEdit},
    {ControlKind::Static, -1, "&Platzhalter", DluRect(140, 146, 45, 9), SS_LEFT},
    {ControlKind::Edit, kTextInPlaceholderId, "", DluRect(186, 144, 40, 12), kEdit},
    {ControlKind::Static, -1, "&Ersatzwert", DluRect(234, 146, 40, 9), SS_LEFT},
    {ControlKind::Edit, kTextInReplacementId, "", DluRect(274, 144, 29, 12), kEdit},
    {ControlKind::Button, IDOK, "Ok", DluRect(7, 166, 52, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, kTextInOkForAllId, "Ok für a&lle", DluRect(65, 166, 52, 14),
     kButton | WS_DISABLED},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(123, 166, 52, 14), kButton},
    {ControlKind::Button, kTextInFileInfoId, "Datei-&Info anzeigen", DluRect(181, 166, 70, 14),
     kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(257, 166, 46, 14), kButton},
};

} // namespace

// May be called repeatedly: the local static is initialised once, so the template is not added
// twice.
int RegisterTextInResources() {
  static const bool done = [] {
    // The empty braces leave the font at its defaults. The size of 310 by 187 gives a margin of 7
    // beyond the rightmost edge at 303 and the lowest at 166 + 14 = 180.
    ApplicationModule().Add(DialogSpec{kTextInTemplateId,
                                       "Datei im Textformat laden",
                                       {},
                                       {310, 187},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kTextInTemplateId;
}
