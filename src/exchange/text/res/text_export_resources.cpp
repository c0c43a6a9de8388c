// Template of "Datensätze als Text exportieren:".

#include "exchange/text/text_export.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
// Without WS_GROUP and WS_TABSTOP, which the first layout button adds for itself: the five then
// form one group, where choosing one clears the others and Tab stops once.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
// The group box has the base id and the layouts take + 1 to + 5, so their order is part of the
// meaning of the ids.
constexpr int kGroup = kTextExportLayoutGroupId;
constexpr int kCheckId = kTextExportFirstCheckId;

// The check boxes likewise count up from kCheckId, + 0 to + 3 from top to bottom. Moving a row on
// screen is harmless, changing its offset is not.
const ControlSpec kControls[] = {
    {ControlKind::Button, kGroup, "Anordnung", DluRect(7, 4, 206, 78), BS_GROUPBOX},
    {ControlKind::Button, kGroup + 1, "&Zeilenanordnung", DluRect(15, 16, 190, 10),
     kRadio | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kGroup + 2, "&Spaltenanordnung", DluRect(15, 28, 190, 10), kRadio},
    {ControlKind::Button, kGroup + 3, "&2D Matrix mit X und Y", DluRect(15, 40, 190, 10), kRadio},
    {ControlKind::Button, kGroup + 4, "2D &Matrix", DluRect(15, 52, 190, 10), kRadio},
    {ControlKind::Button, kGroup + 5, "&Koordinatenliste", DluRect(15, 64, 190, 10), kRadio},
    {ControlKind::Button, kCheckId, "D&ezimalzeichen: Komma statt Punkt", DluRect(11, 88, 202, 10),
     kCheck},
    {ControlKind::Button, kCheckId + 1, "T&rennzeichen Komma (oder Strichpunkt)",
     DluRect(11, 100, 202, 10), kCheck},
    {ControlKind::Button, kCheckId + 2, "&Tabulator statt Leerzeichen verwenden",
     DluRect(11, 112, 202, 10), kCheck},
    {ControlKind::Button, kCheckId + 3, "&Dateiname zu Kommentar hinzufügen",
     DluRect(11, 124, 202, 10), kCheck},
    {ControlKind::Button, IDOK, "Ok", DluRect(7, 142, 60, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(80, 142, 60, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(153, 142, 60, 14), BS_PUSHBUTTON | WS_TABSTOP},
};

} // namespace

// The static's initialiser adds the template on the first call; further calls only return the id.
int RegisterTextExportResources() {
  static const bool done = [] {
    // The frame of 220 by 163 leaves 7 units at the right (153 + 60 = 213) and at the bottom (142
    // + 14 = 156).
    ApplicationModule().Add(DialogSpec{kTextExportDialogId,
                                       "Datensätze als Text exportieren:",
                                       {"MS Sans Serif", 8},
                                       {220, 163},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kTextExportDialogId;
}
