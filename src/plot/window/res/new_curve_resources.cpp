/*
 * Describes the controls of the new-curve dialog in a constant table and adds the finished
 * template to the application module. Calling the registration function is enough to obtain the id
 * under which the dialog can be opened, and repeated calls add nothing further.
 */
#include "plot/window/res/new_curve_resources.h"

#include "platform/messages.h"
#include "ui/dialog/hdialog.h"
#include "ui/dialog/list_sel_dialog.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
constexpr std::uint32_t kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
// There is no WS_TABSTOP here because only the first radio button adds it, together with WS_GROUP;
// Tab enters the group there and the arrow keys move within it.
constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON;
constexpr std::uint32_t kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr std::uint32_t kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr std::uint32_t kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;

// The three radio buttons use the group box's id plus 1 to 3, so these ids must stay consecutive.
// Controls end at 267 by 140 units, which leaves a margin of 7 in the 274 by 147 dialog.
const ControlSpec kControls[] = {
    {ControlKind::Static, kListSelPromptId, "Vorhandene &Kurven:", DluRect(7, 7, 130, 9), 0},
    {ControlKind::ListBox, kListSelListId, "", DluRect(7, 18, 130, 90), kList},
    {ControlKind::Static, kKeyLabelStaticId, "", DluRect(7, 110, 130, 9), 0},
    {ControlKind::Button, kListSelRadioGroupId, "Art der neuen Kurve", DluRect(145, 14, 122, 56),
     BS_GROUPBOX},
    {ControlKind::Button, kListSelRadioGroupId + 1, "2D - &Kurve", DluRect(152, 27, 110, 10),
     kRadio | WS_GROUP | WS_TABSTOP},
    {ControlKind::Button, kListSelRadioGroupId + 2, "3D - K&urve", DluRect(152, 41, 110, 10),
     kRadio},
    {ControlKind::Button, kListSelRadioGroupId + 3, "&Vorhandene Kurve kopieren",
     DluRect(152, 55, 112, 10), kRadio},
    {ControlKind::Button, kListSelCheckId, "&Daten nur referenzieren", DluRect(145, 80, 122, 10),
     kCheck},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 126, 50, 14), kDefault},
    {ControlKind::Button, IDCANCEL, "A&bbrechen", DluRect(63, 126, 50, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(217, 126, 50, 14), kButton},
};

} // namespace

int RegisterNewCurveResources() {
  static const bool done = [] {
    ApplicationModule().Add(
        DialogSpec{kNewCurveDialogId, "Neue Kurve erzeugen", {}, {274, 147}, kPopup, kControls});
    return true;
  }();
  (void)done;
  return kNewCurveDialogId;
}
