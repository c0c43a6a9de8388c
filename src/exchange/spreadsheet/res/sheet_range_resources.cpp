// Template of "Excel Arbeitsmappe einlesen".

#include "exchange/spreadsheet/sheet_range_dialog.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kPush = BS_PUSHBUTTON | WS_TABSTOP;

// CBS_DROPDOWNLIST restricts the sheet to the listed names, whereas the range is a free edit field
// and has to be checked on OK. The combo's height of 110 includes its opened list. IDOK is the
// default button, so Enter confirms.
const ControlSpec kControls[] = {
    {ControlKind::Static, kSheetRangePromptId, "", DluRect(7, 7, 386, 56), SS_LEFT},
    {ControlKind::Static, -1, "&Arbeitsblatt:", DluRect(7, 72, 60, 9), SS_LEFT},
    {ControlKind::ComboBox, kSheetRangeSheetId, "", DluRect(70, 70, 160, 110),
     CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {ControlKind::Static, -1, "&Bereich:", DluRect(7, 90, 60, 9), SS_LEFT},
    {ControlKind::Edit, kSheetRangeRangeId, "", DluRect(70, 88, 160, 12),
     ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Button, IDOK, "OK", DluRect(225, 110, 50, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(281, 110, 50, 14), kPush},
    {ControlKind::Button, 1113, "&Hilfe", DluRect(337, 110, 50, 14), kPush},
};

} // namespace

// The dialog's constructor calls this for its template id, which guarantees that the template is
// registered before the window is created. The local static limits the registration to the first
// call.
int RegisterSheetRangeResources() {
  static const bool done = [] {
    ApplicationModule().Add(DialogSpec{kSheetRangeDialogId,
                                       "Excel Arbeitsmappe einlesen",
                                       {"MS Sans Serif", 8},
                                       {394, 131},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kSheetRangeDialogId;
}
