// Template 17009 of the window chooser ("Fenster auswählen").

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/sel_dialogs.h"

using namespace platform;

namespace {

// List, key label and buttons stack with small gaps: the list ends at 7 + 88 = 95, the label
// covers 97 to 106 and the buttons 110 to 124, which leaves 7 units to the height of 131.
const ControlSpec kChildSelControls[] = {
    {ControlKind::ListBox, kSelListId, "", DluRect(7, 7, 170, 88),
     LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 97, 170, 9), 0},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 110, 45, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(58, 110, 45, 14),
     BS_PUSHBUTTON | WS_TABSTOP},
};

} // namespace

int RegisterChildSelResources() {
  // The initializer of a function-local static runs once, so later calls skip Add and just return
  // the id.
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kChildSelDialogId,
                                       "Fenster auswählen",
                                       {"MS Sans Serif", 8},
                                       {184, 131},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kChildSelControls});
    return true;
  }();
  (void)done;
  return kChildSelDialogId;
}
