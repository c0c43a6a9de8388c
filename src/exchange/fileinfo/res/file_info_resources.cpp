// Template of "Datei-Info".

#include "exchange/fileinfo/file_info_dialog.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
// Here the tab stop is part of the common style; WS_GROUP is added at the first radio button
// alone, so the four exclude one another.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;

// The list and the diagram control occupy the same rectangle, and the diagram starts hidden; one
// has to be hidden when the other is shown. LBS_USETABSTOPS makes the list expand the tabs that
// the listing functions put into their lines, and LBS_NOTIFY makes it report selection changes and
// double clicks. The four display choices need consecutive ids from kFileInfoAutoId, in the order
// automatic, text, binary, graphics.
const ControlSpec kControls[] = {
    {ControlKind::ComboBox, kFileInfoComboId, "", DluRect(7, 7, 262, 120),
     CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP},
    {ControlKind::Button, kFileInfoBrowseId, "&. . . .", DluRect(273, 6, 30, 14), kButton},
    {ControlKind::Static, -1, "Datei:", DluRect(7, 25, 30, 9), 0},
    {ControlKind::Static, kFileInfoNameId, "", DluRect(40, 25, 170, 9), 0},
    {ControlKind::Static, -1, "Format:", DluRect(214, 25, 30, 9), 0},
    {ControlKind::Static, kFileInfoFormatId, "", DluRect(246, 25, 120, 9), 0},
    {ControlKind::ListBox, kFileInfoListId, "", DluRect(7, 37, 296, 160),
     LBS_NOTIFY | LBS_USETABSTOPS | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Static, kFileInfoDiagramId, "", DluRect(7, 37, 296, 160), kHidden},
    {ControlKind::Button, kFileInfoGroupId, "Anzeige", DluRect(310, 33, 58, 66), BS_GROUPBOX},
    {ControlKind::Button, kFileInfoAutoId, "&Auto", DluRect(316, 45, 48, 10), kRadio | WS_GROUP},
    {ControlKind::Button, kFileInfoAutoId + 1, "&Text", DluRect(316, 58, 48, 10), kRadio},
    {ControlKind::Button, kFileInfoAutoId + 2, "&binär", DluRect(316, 71, 48, 10), kRadio},
    {ControlKind::Button, kFileInfoAutoId + 3, "&Grafik", DluRect(316, 84, 48, 10), kRadio},
    {ControlKind::Button, kFileInfoDetailsId, "&Details", DluRect(310, 105, 58, 14), kButton},
    {ControlKind::Button, kFileInfoCopyId, "&Kopieren", DluRect(310, 123, 58, 14), kButton},
    {ControlKind::Button, kFileInfoLoadId, "Datei &laden", DluRect(310, 141, 58, 14), kButton},
    {ControlKind::Button, kFileInfoEnterId, "", DluRect(0, 0, 1, 1), BS_DEFPUSHBUTTON | kHidden},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(310, 165, 58, 14), kButton},
    {ControlKind::Button, IDCANCEL, "&Schließen", DluRect(310, 183, 58, 14), kButton},
};

} // namespace

// Adds the template at the first call and afterwards just answers the id, so callers may use it
// wherever they need the id.
int RegisterFileInfoResources() {
  static const bool done = [] {
    // The right column ends at 310 + 58 = 368 and 183 + 14 = 197, which leaves 7 units on both
    // sides.
    ApplicationModule().Add(DialogSpec{kFileInfoDialogId,
                                       "Datei-Info",
                                       {"MS Sans Serif", 8},
                                       {375, 204},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kFileInfoDialogId;
}
