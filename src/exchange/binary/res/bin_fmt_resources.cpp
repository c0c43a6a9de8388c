// Template of "Auswahl von Binärdaten:".

#include "exchange/binary/bin_fmt_dialog.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
// ES_AUTOHSCROLL lets the user type numbers that are wider than the field.
constexpr std::uint32_t kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// No tab stop here: within a group the arrow keys move between the radio buttons.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
// WS_GROUP opens a group that runs to the next control with this style. It keeps the kinds and
// X/Y/Z apart; without it, checking a target would clear the kind.
constexpr std::uint32_t kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;

// The order of the entries is the tab order. Each label must stand directly before its edit,
// because its access key moves the focus to the next control that can take it. The button numbers
// written out here must stay equal to the constants in the header and consecutive, since the
// dialog reaches them by adding an index to the first one. The file text is empty here and filled
// in by SetupWindow.
const ControlSpec kControls[] = {
    {ControlKind::Static, kBinFmtFileTextId, "", DluRect(7, 7, 236, 9), SS_LEFT},
    {ControlKind::Button, kBinFmtKindGroupId, "Datenformat", DluRect(7, 20, 152, 86), BS_GROUPBOX},
    {ControlKind::Button, 15703, "&Byte (8 Bit Ganzzahl)", DluRect(14, 32, 140, 10), kFirstRadio},
    {ControlKind::Button, 15704, "&Wort (16 Bit Ganzzahl)", DluRect(14, 44, 140, 10), kRadio},
    {ControlKind::Button, 15705, "&Long (32 Bit Ganzzahl)", DluRect(14, 56, 140, 10), kRadio},
    {ControlKind::Button, 15706, "&Float (32 Bit Gleitkomma)", DluRect(14, 68, 140, 10), kRadio},
    {ControlKind::Button, 15707, "&Double (64 Bit Gleitkomma)", DluRect(14, 80, 140, 10), kRadio},
    {ControlKind::Button, 15708, "L&ong Double (80 Bit Gleitkomma)", DluRect(14, 92, 140, 10),
     kRadio},
    {ControlKind::Button, kBinFmtTargetGroupId, "Daten verwenden als:", DluRect(164, 20, 79, 50),
     BS_GROUPBOX},
    {ControlKind::Button, 15714, "&X", DluRect(171, 32, 60, 10), kFirstRadio},
    {ControlKind::Button, 15715, "&Y", DluRect(171, 44, 60, 10), kRadio},
    {ControlKind::Button, 15716, "&Z", DluRect(171, 56, 60, 10), kRadio},
    {ControlKind::Button, kBinFmtInspectId, "Datei &inspizieren", DluRect(164, 92, 79, 14),
     kButton | WS_GROUP},
    {ControlKind::Button, kBinFmtSignedId, "Ganzzahlen mit &Vorzeichen", DluRect(7, 112, 152, 10),
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP},
    {ControlKind::Static, -1, "&Startposition in der Datei:", DluRect(7, 130, 130, 9), SS_LEFT},
    {ControlKind::Edit, kBinFmtStartId, "", DluRect(143, 128, 100, 12), kEdit},
    {ControlKind::Static, -1, "&Anzahl der Datenwerte:", DluRect(7, 146, 130, 9), SS_LEFT},
    {ControlKind::Edit, kBinFmtCountId, "", DluRect(143, 144, 100, 12), kEdit},
    {ControlKind::Static, -1, "&Zwischenraum der Datenwerte:", DluRect(7, 162, 130, 9), SS_LEFT},
    {ControlKind::Edit, kBinFmtGapId, "", DluRect(143, 160, 100, 12), kEdit},
    {ControlKind::Button, IDOK, "Ok", DluRect(33, 182, 56, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(97, 182, 56, 14), kButton},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(161, 182, 56, 14), kButton},
};

} // namespace

// Runs each time a BinFmtDialog is constructed, before the base class gets the template's id.
int RegisterBinFmtDialogResources() {
  // The initializer of a local static runs once, on the first call, even with several threads. If
  // it throws, the next call tries again.
  static const bool done = [] {
    // The size leaves a margin of 7 units around the controls: the edits end at 143 + 100 = 243 of
    // 250, the bottom buttons at 182 + 14 = 196 of 203.
    ApplicationModule().Add(DialogSpec{kBinFmtDialogId,
                                       kBinFmtCaption,
                                       {"MS Sans Serif", 8},
                                       {250, 203},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    // The value itself is of no interest; it only gives the static something to hold.
    return true;
  }();
  (void)done;
  return kBinFmtDialogId;
}
