// Template of "Datei-Info -- Details".

#include "exchange/fileinfo/file_detail_dialog.h"

#include "platform/messages.h"
#include "platform/resources.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
// Has neither WS_GROUP nor WS_TABSTOP: the first choice adds both, so the ten buttons form one
// group that is entered with Tab and walked with the arrow keys. A WS_GROUP on a later button
// would split the group, and two choices could then be on together.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
constexpr std::uint32_t kValue = SS_LEFT;

// The order of the entries is the tab order, and the choice buttons have consecutive ids from
// kFileDetailChoiceId to + 9. The first six labels agree in order with kinds 0 to 5 of
// FormatDetailDump. The value fields skip id 15752: of the twelve texts of FormatDetailHeader, 0
// to 8 correspond to 15743 to 15751 and 9 to 11 to 15753 to 15755. The hidden default button gives
// the Enter key a command of its own instead of closing the window.
const ControlSpec kControls[] = {
    {ControlKind::Static, kFileDetailLabelId, "", DluRect(7, 8, 250, 9), SS_LEFT},
    {ControlKind::Static, -1, "Datei-Position:", DluRect(7, 26, 56, 9), SS_LEFT},
    {ControlKind::Edit, kFileDetailPositionId, "", DluRect(64, 24, 70, 12),
     ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
    {ControlKind::Button, kFileDetailGroupId, "", DluRect(5, 38, 303, 15), BS_GROUPBOX | kHidden},
    {ControlKind::Button, kFileDetailChoiceId, "(1)", DluRect(7, 41, 26, 10),
     kRadio | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kFileDetailChoiceId + 1, "(2)", DluRect(36, 41, 26, 10), kRadio},
    {ControlKind::Button, kFileDetailChoiceId + 2, "(4)", DluRect(65, 41, 26, 10), kRadio},
    {ControlKind::Button, kFileDetailChoiceId + 3, "(4)", DluRect(94, 41, 26, 10), kRadio},
    {ControlKind::Button, kFileDetailChoiceId + 4, "(8)", DluRect(123, 41, 26, 10), kRadio},
    {ControlKind::Button, kFileDetailChoiceId + 5, "(10)", DluRect(152, 41, 30, 10), kRadio},
    {ControlKind::Button, kFileDetailChoiceId + 6, "64", DluRect(185, 41, 26, 10), kRadio},
    {ControlKind::Button, kFileDetailChoiceId + 7, "256", DluRect(214, 41, 26, 10), kRadio},
    {ControlKind::Button, kFileDetailChoiceId + 8, "1024", DluRect(243, 41, 32, 10), kRadio},
    {ControlKind::Button, kFileDetailChoiceId + 9, "64K", DluRect(278, 41, 28, 10), kRadio},
    {ControlKind::Static, -1, "Byte:", DluRect(7, 58, 50, 9), SS_LEFT},
    {ControlKind::Static, 15743, "", DluRect(60, 58, 56, 9), kValue},
    {ControlKind::Static, 15744, "", DluRect(120, 58, 56, 9), kValue},
    {ControlKind::Static, 15745, "", DluRect(180, 58, 80, 9), kValue},
    {ControlKind::Static, -1, "Wort:", DluRect(7, 69, 50, 9), SS_LEFT},
    {ControlKind::Static, 15746, "", DluRect(60, 69, 56, 9), kValue},
    {ControlKind::Static, 15747, "", DluRect(120, 69, 56, 9), kValue},
    {ControlKind::Static, 15748, "", DluRect(180, 69, 80, 9), kValue},
    {ControlKind::Static, -1, "Long:", DluRect(7, 80, 50, 9), SS_LEFT},
    {ControlKind::Static, 15749, "", DluRect(60, 80, 56, 9), kValue},
    {ControlKind::Static, 15750, "", DluRect(120, 80, 56, 9), kValue},
    {ControlKind::Static, 15751, "", DluRect(180, 80, 80, 9), kValue},
    {ControlKind::Static, -1, "Float:", DluRect(7, 91, 50, 9), SS_LEFT},
    {ControlKind::Static, 15753, "", DluRect(60, 91, 200, 9), kValue},
    {ControlKind::Static, -1, "Double:", DluRect(7, 102, 50, 9), SS_LEFT},
    {ControlKind::Static, 15754, "", DluRect(60, 102, 200, 9), kValue},
    {ControlKind::Static, -1, "Long Double:", DluRect(7, 113, 50, 9), SS_LEFT},
    {ControlKind::Static, 15755, "", DluRect(60, 113, 200, 9), kValue},
    {ControlKind::Edit, kFileDetailDumpId, "", DluRect(7, 126, 396, 104),
     ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL |
         WS_BORDER | WS_TABSTOP},
    {ControlKind::Button, kFileDetailEnterId, "", DluRect(0, 0, 1, 1), BS_DEFPUSHBUTTON | kHidden},
    {ControlKind::Button, kCmdHelp, "Hilfe", DluRect(353, 6, 50, 14), kButton},
    {ControlKind::Button, IDCANCEL, "Schließen", DluRect(353, 23, 50, 14), kButton},
};

} // namespace

// The initializer of a local static runs at the first call and not again, even with several
// threads, so the template is added once however often the dialog is opened. If Add threw, the
// next call would try again.
int RegisterFileDetailResources() {
  static const bool done = [] {
    // kControls has static storage and outlives the registration. The size leaves a margin of 7
    // units beside and below the dump field, which ends at 7 + 396 = 403 and 126 + 104 = 230.
    // WS_THICKFRAME lets the user resize the window.
    ApplicationModule().Add(DialogSpec{kFileDetailDialogId,
                                       "Datei-Info -- Details",
                                       {"MS Sans Serif", 8},
                                       {410, 237},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kFileDetailDialogId;
}
