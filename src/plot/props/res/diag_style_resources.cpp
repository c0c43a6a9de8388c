/*
 * Lays out a small dialog for choosing the type and form of a new diagram, and adds it to the
 * application's module on first request. The layout is a constant table in dialog units; the
 * registration function hands it over together with title, size and window style, and returns the
 * number by which the dialog is opened.
 */
#include "plot/props/res/diag_style_resources.h"

#include "platform/messages.h"
#include "platform/resources.h"
#include "ui/dialog/hdialog.h"

using namespace platform;

namespace {

constexpr std::uint32_t kButton = BS_PUSHBUTTON | WS_TABSTOP;
// WS_GROUP makes this radio open a new group. The radios after it omit the flag and so belong to
// the same group, within which BS_AUTORADIOBUTTON clears the others when one is chosen.
constexpr std::uint32_t kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;

// Table order is also tab and group order. The group opened by "&2D" runs until the next WS_GROUP,
// at "&Standard-Format", so type and form are chosen independently. The contour check box starts
// disabled and can be ticked only after code enables it.
const ControlSpec kControls[] = {
    {ControlKind::Button, kDiagStyleTypeGroupId, "Diagramm-Typ", DluRect(7, 7, 96, 70),
     BS_GROUPBOX},
    {ControlKind::Button, kDiagStyleTypeGroupId + 1, "&2D", DluRect(15, 20, 80, 10), kFirstRadio},
    {ControlKind::Button, kDiagStyleTypeGroupId + 2, "&3D", DluRect(15, 33, 80, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, kDiagStyleTypeGroupId + 3, "3D &Draufsicht", DluRect(15, 46, 80, 10),
     BS_AUTORADIOBUTTON},
    {ControlKind::Button, kDiagStyleContourId, "mit &Konturlinien", DluRect(25, 59, 74, 10),
     BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED},
    {ControlKind::Button, kDiagStyleFormGroupId, "Form", DluRect(110, 7, 148, 70), BS_GROUPBOX},
    {ControlKind::Button, kDiagStyleFormGroupId + 1, "&Standard-Format nach Vorgaben",
     DluRect(118, 26, 136, 10), kFirstRadio},
    {ControlKind::Button, kDiagStyleFormGroupId + 2, "&einfache Form (eine Achsengruppe)",
     DluRect(118, 46, 136, 10), BS_AUTORADIOBUTTON},
    {ControlKind::Button, IDOK, "&Ok", DluRect(7, 84, 55, 14), BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlKind::Button, IDCANCEL, "Abbrechen", DluRect(72, 84, 55, 14), kButton},
    {ControlKind::Button, kDiagStyleLoadId, "&Vorlage laden", DluRect(137, 84, 58, 14), kButton},
    {ControlKind::Button, kCmdHelp, "&Hilfe", DluRect(203, 84, 55, 14), kButton},
};

} // namespace

// The static's initialiser runs on the first call only, so repeated calls do not add the template
// twice. If it throws, the static stays uninitialised and the next call tries again.
int RegisterDiagStyleResources() {
  static const bool done = [] {
    // The size leaves a margin of 7 units: the right group box ends at 110 + 148 = 258, giving
    // 265, and the buttons end at 84 + 14 = 98, giving 105.
    ApplicationModule().Add(DialogSpec{kDiagStyleTemplateId,
                                       "Diagramm erzeugen",
                                       {},
                                       {265, 105},
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                       kControls});
    return true;
  }();
  (void)done;
  return kDiagStyleTemplateId;
}
