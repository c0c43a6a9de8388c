// Template of "2D Datenfeld importieren:".

#include "exchange/targets/field_split_dialog.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

// BS_AUTOCHECKBOX toggles its own mark on a click, so a box needs no handler for that.
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr std::uint32_t kPush = BS_PUSHBUTTON | WS_TABSTOP;

// The check boxes count up from kFieldSplitFirstCheckId and the four choices from
// kFieldSplitFirstButtonId, so a changed offset changes what the id means to its reader. Splitting
// by columns is the default button and answers Enter.
const ControlSpec kControls[] = {
    {ControlKind::Button, kFieldSplitFirstCheckId,
     "&Erste Zeile bzw. Spalte als Abszisse verwenden", DluRect(10, 8, 240, 10), kCheck},
    {ControlKind::Button, kFieldSplitFirstCheckId + 1,
     "&Für jeden Datensatz ein eigenes Abszissenfeld erzeugen", DluRect(10, 21, 240, 10), kCheck},
    {ControlKind::Button, kFieldSplitFirstCheckId + 2,
     "&Name des Tabellenblatts zu Kommentar hinzufügen", DluRect(10, 34, 240, 10), kCheck},
    {ControlKind::Button, kFieldSplitFirstCheckId + 3, "&Dateiname zu Kommentar hinzufügen",
     DluRect(10, 47, 240, 10), kCheck},
    {ControlKind::Button, kFieldSplitFirstButtonId, "&Spaltenweise splitten",
     DluRect(10, 66, 118, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, kFieldSplitFirstButtonId + 1, "&Zeilenweise splitten",
     DluRect(134, 66, 118, 14), kPush},
    {ControlKind::Button, kFieldSplitFirstButtonId + 2, "Als &2D-Feld erhalten",
     DluRect(10, 84, 118, 14), kPush},
    {ControlKind::Button, kFieldSplitFirstButtonId + 3, "Als &3D-Linie einlesen",
     DluRect(134, 84, 118, 14), kPush},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(202, 106, 50, 14), kPush},
};

} // namespace

// The initialiser of the local static runs on the first call only; later calls add nothing and
// just return the id.
int RegisterFieldSplitResources() {
  static const bool done = [] {
    // In 262 by 127 units the right-hand buttons end at 134 + 118 = 252 and the lowest one at 106
    // + 14 = 120, which leaves margins of 10 and 7.
    ApplicationModule().Add(DialogSpec{kFieldSplitDialogId,
                                       "2D Datenfeld importieren:",
                                       {"MS Sans Serif", 8},
                                       {262, 127},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kFieldSplitDialogId;
}
