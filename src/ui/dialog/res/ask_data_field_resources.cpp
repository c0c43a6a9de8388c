// Template 1322 "Datenfeld auswählen:".

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/client_request.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;

// The radio buttons take the ids directly after the group's own. Only the first has WS_GROUP,
// which puts all three into one group where choosing one clears the others; the style on a later
// one would split it.
const ControlSpec kControls[] = {
    {ControlKind::Static, -1, "Welches Feld des Datensatzes soll verwendet werden?",
     DluRect(7, 7, 196, 9), 0},
    {ControlKind::Button, kAskDataFieldGroupId, "Feld", DluRect(7, 19, 196, 28), BS_GROUPBOX},
    {ControlKind::Button, kAskDataFieldGroupId + 1, "&X", DluRect(22, 31, 40, 10),
     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kAskDataFieldGroupId + 2, "&Y", DluRect(85, 31, 40, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, kAskDataFieldGroupId + 3, "&Z", DluRect(148, 31, 40, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, kAskDataFieldRefId, "Feld &referenzieren (statt kopieren)",
     DluRect(7, 53, 196, 10), BS_AUTOCHECKBOX | WS_TABSTOP},
    {ControlKind::Button, kAskDataFieldOkId, "&Ok", DluRect(7, 70, 50, 14),
     BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "&Abbrechen", DluRect(80, 70, 50, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(153, 70, 50, 14), kButton},
};

} // namespace

int RegisterAskDataFieldResources() {
  // The initializer of the local static runs on the first call only, so repeated calls do not add
  // the template again.
  static const bool done = [] {
    // The size leaves a margin of 7 units on the right and below: the last button ends at 153 + 50
    // = 203 across and 70 + 14 = 84 down.
    ApplicationModule().Add(DialogSpec{kAskDataFieldDialog,
                                       "Datenfeld auswählen:",
                                       {},
                                       {210, 91},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kAskDataFieldDialog;
}
